#pragma once

#include <cstdint>
#include <memory>

#include "math/Vector3.h"

class btTypedConstraint;
class KitBody;
class KitWorld;
struct KitJointRecord;

// A joint between two bodies of the kit layer (the second may be null: the
// joint then holds the first body to the world). Pivots and axes are given in
// world space at creation. A breakable joint gives way above an impulse
// threshold; its world then tells its constraint listener.
class KitConstraint {
public:
    ~KitConstraint();
    KitConstraint(const KitConstraint&) = delete;
    KitConstraint& operator=(const KitConstraint&) = delete;

    static KitConstraint* CreateBallAndSocket(KitBody* a, KitBody* b, const Vector3& pivot);
    // Keeps the distance between two points (one on each body) fixed; both
    // bodies turn freely about them.
    static KitConstraint* CreateStiffSpring(KitBody* a, KitBody* b, const Vector3& pivotA, const Vector3& pivotB,
                                            float length);
    // Rotation about one axis; limits in radians (min > max: no limit).
    static KitConstraint* CreateHinge(KitBody* a, KitBody* b, const Vector3& pivot, const Vector3& axis,
                                      float minAngle = 1.0f, float maxAngle = -1.0f);
    // Sliding along one axis between the limits (min > max: free).
    static KitConstraint* CreatePrismatic(KitBody* a, KitBody* b, const Vector3& pivot, const Vector3& axis,
                                          float minDistance = 1.0f, float maxDistance = -1.0f);
    // A cone about the twist axis with a twist limit (radians).
    static KitConstraint* CreateRagdoll(KitBody* a, KitBody* b, const Vector3& pivot, const Vector3& twistAxis,
                                        float coneAngle, float twistAngle);

    // The breakable wrapper around a joint: the joint as the world sees it,
    // giving way above the wrapper's threshold. It holds a reference on the
    // joint and shares the joint's solver rows.
    static KitConstraint* CreateBreakable(KitConstraint* joint);

    // Gives way above this impulse (per step); 0 or less: never. A breakable
    // wrapper keeps the value as given (the square of the impulse it stands
    // for) and gives way above its square root.
    void SetBreakingThreshold(float impulse);
    float GetBreakingThreshold() const { return threshold; }
    bool IsBroken() const;
    // A broken joint no longer acts; a loaded save can mend it or break it.
    void SetBroken(bool broken);

    // A value the owner keeps with the joint (the game: the owning entity).
    void SetUserValue(uintptr_t value) { userValue = value; }
    uintptr_t GetUserValue() const { return userValue; }

    // Reference counting: the creator holds the first reference; the last
    // release deletes the joint.
    void AddReference() { ++references; }
    void RemoveReference();

    // The joint a breakable wrapper holds, null for any other joint.
    KitConstraint* GetWrapped() const { return wrapped; }
    // The construction record of a joint built by KitJoints (for a wrapper,
    // its joint's); null for the others.
    const KitJointRecord* GetRecord() const;

    KitBody* GetBodyA() const { return bodyA; }
    KitBody* GetBodyB() const { return bodyB; }
    KitWorld* GetWorld() const { return world; }
    btTypedConstraint* GetNative() const { return constraint; }

private:
    friend class KitWorld;
    friend class KitJoints;
    KitConstraint(btTypedConstraint* c, KitBody* a, KitBody* b);

    btTypedConstraint* constraint;
    KitBody* bodyA;
    KitBody* bodyB;
    KitWorld* world = nullptr;
    float threshold = 0.0f;
    uintptr_t userValue = 0;
    bool reportedBroken = false;
    int references = 1;
    KitConstraint* wrapped = nullptr;
    std::unique_ptr<KitJointRecord> record;
};

// Told when a breakable joint gives way.
class KitConstraintListener {
public:
    virtual ~KitConstraintListener() = default;
    virtual void ConstraintBroken(KitConstraint* constraint) = 0;
};
