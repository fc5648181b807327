#pragma once

#include <memory>
#include <vector>

#include "math/Quaternion.h"
#include "math/Vector3.h"
#include "physics/kit/KitAction.h"
#include "physics/import/HkeObject.h"

class HkeTokenizer;
class HkeErrorContext;
class HkeSubspace;
class HkeRigidBody;
class HkeConstraint;
class KitBody;

// What an action was built from, kept for those who copy it (ragdolls).
// Body B null is the world's fixed ground; points are in the bodies' local
// frames (a world point for the ground).
struct HkeActionRecord {
    KitBody* bodyA = nullptr;
    KitBody* bodyB = nullptr;
    Vector3 pivotA{0.0f, 0.0f, 0.0f};
    Vector3 pivotB{0.0f, 0.0f, 0.0f};
    Vector3 axis{0.0f, 0.0f, 0.0f};
    Quaternion rotation{1.0f, 0.0f, 0.0f, 0.0f}; // engine order
    float strength = 0.0f;
    float damping = 0.0f;
    float restLength = 0.0f;
    float angularSpeed = 0.0f;
    float gain = 0.0f;
    bool onCompression = true;
    bool onExtension = true;
};

// An action block of the subspace: a force element between bodies, or the
// FastConstraintSolver, which holds the joints. The kit action is owned
// here and taken out of its world when the record goes.
class HkeAction : public HkeObject {
public:
    explicit HkeAction(HkeSubspace* parent) : parent(parent) {}
    ~HkeAction() override;

    // The action for a type keyword, or null (older types are reported).
    static std::unique_ptr<HkeAction> Create(const HkeToken& type, HkeSubspace* parent, HkeErrorContext& context);

    virtual void Import(HkeTokenizer& tokenizer, HkeErrorContext& context) = 0;
    // Null for the solver and after a failed read.
    KitAction* GetKitAction() const { return kitAction.get(); }
    const HkeActionRecord& GetRecord() const { return record; }
    HkeRigidBody* GetBodyA() const { return bodyA; }
    HkeRigidBody* GetBodyB() const { return bodyB; }
    HkeSubspace* GetSubspace() const { return parent; }

protected:
    // Reads the action's name and opens its context level; gives the count
    // of non-finite values read so far.
    int BeginImport(HkeTokenizer& tokenizer, HkeErrorContext& context, const char* kind);
    // END_ACTION and the context level closed.
    void EndImport(HkeTokenizer& tokenizer, HkeErrorContext& context);
    // COLLECTION, STRENGTH, DAMPING and TWO_BODIES of the two dashpots;
    // gives TWO_BODIES.
    bool ReadDashpotHead(HkeTokenizer& tokenizer);
    // Looks a body up; on an unknown name reports (when asked), skips to
    // END_ACTION and closes the context level, returning null.
    HkeRigidBody* LookUpBody(HkeTokenizer& tokenizer, HkeErrorContext& context, const char* format,
                             bool reportFirst);

    HkeSubspace* parent;
    HkeRigidBody* bodyA = nullptr;
    HkeRigidBody* bodyB = nullptr;
    HkeActionRecord record;
    std::unique_ptr<KitAction> kitAction;
};

class HkeSpring : public HkeAction {
public:
    using HkeAction::HkeAction;
    const char* GetTypeName() const override { return "Spring"; }
    void Import(HkeTokenizer& tokenizer, HkeErrorContext& context) override;
};

class HkeDashpot : public HkeAction {
public:
    using HkeAction::HkeAction;
    const char* GetTypeName() const override { return "Dashpot"; }
    void Import(HkeTokenizer& tokenizer, HkeErrorContext& context) override;
};

class HkeAngularDashpot : public HkeAction {
public:
    using HkeAction::HkeAction;
    const char* GetTypeName() const override { return "AngularDashpot"; }
    void Import(HkeTokenizer& tokenizer, HkeErrorContext& context) override;
};

class HkeMotor : public HkeAction {
public:
    using HkeAction::HkeAction;
    const char* GetTypeName() const override { return "Motor"; }
    void Import(HkeTokenizer& tokenizer, HkeErrorContext& context) override;
};

// The container of the scene's joints.
class HkeFastConstraintSolver : public HkeAction {
public:
    explicit HkeFastConstraintSolver(HkeSubspace* parent);
    ~HkeFastConstraintSolver() override;
    const char* GetTypeName() const override { return "FastConstraintSolver"; }
    void Import(HkeTokenizer& tokenizer, HkeErrorContext& context) override;

    int GetConstraintCount() const { return static_cast<int>(constraints.size()); }
    HkeConstraint* GetConstraint(int i) const { return constraints[i].get(); }

private:
    std::vector<std::unique_ptr<HkeConstraint>> constraints;
};
