#pragma once

#include "physics/kit/KitTransform.h"
#include "physics/import/HkeConstraint.h"
#include "physics/import/HkeFieldReaders.h"

class KitBody;
struct KitJointRecord;

// A vector across v (not unit length): the component of smallest magnitude
// becomes 0 and the other two swap places, one of them negated.
Vector3 HkePerpendicular(const Vector3& v);

// What the seven joint readers share: the kit joint they build (one
// reference), the body lookups that end a block early, the breakable tail
// and the carrying of body-frame values into the kit bodies' frames.
class HkeKitConstraint : public HkeConstraint {
public:
    HkeKitConstraint(HkeFastConstraintSolver* owner, bool limited) : HkeConstraint(owner, limited) {}
    ~HkeKitConstraint() override;

    KitConstraint* GetKitConstraint() const override { return joint; }
    // The record's own joint field (a hinge's plain joint).
    KitConstraint* GetKitData() const { return joint; }

protected:
    // Reads the name and opens the error-context level; remembers how many
    // non-finite floats the tokenizer had met.
    void Begin(HkeTokenizer& tokenizer, HkeErrorContext& context, const char* kind);
    // "TWO_BODIED" and its value after version 1329 (always when forced).
    bool ReadTwoBodied(HkeTokenizer& tokenizer, bool always = false);
    // The keyword and a body name looked up in the subspace. A body that is
    // missing or has no kit body ends the block: the message (format with
    // the record's name) is reported while skipping past END_CONSTRAINT and
    // the level is closed; false then.
    bool LookUp(HkeTokenizer& tokenizer, HkeErrorContext& context, const char* keyword, const char* format,
                HkeRigidBody*& slot);
    // TWO_BODIED, the bodies and their points of the point joints, into
    // the record; false when a body lookup ended the block.
    bool ReadPointPair(HkeTokenizer& tokenizer, HkeErrorContext& context, const char* unknown, KitJointRecord& r);
    // The breakable tail of version 1370 and later.
    void ReadBreakableTail(HkeTokenizer& tokenizer);
    // Keeps the joint (one reference taken over from the caller).
    void Keep(KitConstraint* built);
    // Wraps the kept joint when the tail asked for it, reads END_CONSTRAINT
    // and closes the level. A block that held a NaN or an infinity keeps no
    // joint.
    void Finish(HkeTokenizer& tokenizer, HkeErrorContext& context);

    static KitBody* Kit(const HkeRigidBody* body);
    // A point or direction of the body's file frame in its kit frame; as
    // read for the fixed body (null).
    static Vector3 PointIn(const HkeRigidBody* body, const Vector3& p);
    static Vector3 DirectionIn(const HkeRigidBody* body, const Vector3& d);
    // A world point or direction in a kit body's frame where it stands now
    // (the world's own frame for the fixed body).
    static Vector3 WorldPointIn(const KitBody* body, const Vector3& p);
    static Vector3 WorldDirectionIn(const KitBody* body, const Vector3& d);

    KitConstraint* joint = nullptr;
    // The joint that a breakable wrapper wraps (a limited hinge's own).
    virtual KitConstraint* Wrappable() const { return joint; }
    // Gives up the joints built so far.
    virtual void Drop() { Keep(nullptr); }

private:
    int nonFiniteBefore = 0;
    bool wantsBreakable = false;
    float linearStrength = 0.0f;
};

class HkePointToPointConstraint : public HkeKitConstraint {
public:
    explicit HkePointToPointConstraint(HkeFastConstraintSolver* owner) : HkeKitConstraint(owner, false) {}
    const char* GetTypeName() const override { return "PointToPoint"; }
    void Import(HkeTokenizer& tokenizer, HkeErrorContext& context) override;
};

class HkeStiffSpringConstraint : public HkeKitConstraint {
public:
    explicit HkeStiffSpringConstraint(HkeFastConstraintSolver* owner) : HkeKitConstraint(owner, false) {}
    const char* GetTypeName() const override { return "StiffSpring"; }
    void Import(HkeTokenizer& tokenizer, HkeErrorContext& context) override;
};

class HkeHingeConstraint : public HkeKitConstraint {
public:
    explicit HkeHingeConstraint(HkeFastConstraintSolver* owner) : HkeKitConstraint(owner, false) {}
    ~HkeHingeConstraint() override;
    const char* GetTypeName() const override { return "Hinge"; }
    void Import(HkeTokenizer& tokenizer, HkeErrorContext& context) override;
    KitConstraint* GetKitConstraint() const override { return isLimited ? limitedJoint : joint; }

    bool IsLimited() const { return isLimited; }
    KitConstraint* GetLimitedData() const { return limitedJoint; }

protected:
    KitConstraint* Wrappable() const override { return GetKitConstraint(); }
    void Drop() override;

private:
    void Build(const Vector3 values[6], bool worldValues, float minimum, float maximum);

    KitConstraint* limitedJoint = nullptr;
    bool isLimited = false;
};

class HkePrismaticConstraint : public HkeKitConstraint {
public:
    explicit HkePrismaticConstraint(HkeFastConstraintSolver* owner) : HkeKitConstraint(owner, false) {}
    const char* GetTypeName() const override { return "Prismatic"; }
    void Import(HkeTokenizer& tokenizer, HkeErrorContext& context) override;
};

class HkeWheelConstraint : public HkeKitConstraint {
public:
    explicit HkeWheelConstraint(HkeFastConstraintSolver* owner) : HkeKitConstraint(owner, false) {}
    const char* GetTypeName() const override { return "Wheel"; }
    void Import(HkeTokenizer& tokenizer, HkeErrorContext& context) override;
};

class HkeRagdollConstraint : public HkeKitConstraint {
public:
    explicit HkeRagdollConstraint(HkeFastConstraintSolver* owner) : HkeKitConstraint(owner, false) {}
    const char* GetTypeName() const override { return "Ragdoll"; }
    void Import(HkeTokenizer& tokenizer, HkeErrorContext& context) override;
};

// Reports the type name "PointToPoint" with the limited mark; its joint is
// a generic joint whose seven construction commands keep their handles.
class HkeLimitedPointToPointConstraint : public HkeKitConstraint {
public:
    explicit HkeLimitedPointToPointConstraint(HkeFastConstraintSolver* owner) : HkeKitConstraint(owner, true) {}
    const char* GetTypeName() const override { return "PointToPoint"; }
    void Import(HkeTokenizer& tokenizer, HkeErrorContext& context) override;

    KitConstraint* GetGenericData() const { return joint; }
    // Pivot A, pivot B, basis A, basis B, twist, parallel and perpendicular
    // limits; -1 until the joint is built.
    int GetParameterHandle(int i) const { return i >= 0 && i < 7 ? handles[i] : -1; }
    int GetParameterHandle0() const { return handles[0]; }
    int GetParameterHandle1() const { return handles[1]; }
    int GetParameterHandle2() const { return handles[2]; }
    int GetParameterHandle3() const { return handles[3]; }
    int GetParameterHandle4() const { return handles[4]; }
    int GetParameterHandle5() const { return handles[5]; }
    int GetParameterHandle6() const { return handles[6]; }

private:
    int handles[7] = {-1, -1, -1, -1, -1, -1, -1};
};
