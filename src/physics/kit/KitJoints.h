#pragma once

#include <vector>

#include "math/Vector3.h"

class KitBody;
class KitConstraint;

enum KitJointKind {
    KIT_JOINT_BALL_AND_SOCKET,
    KIT_JOINT_STIFF_SPRING,
    KIT_JOINT_HINGE,
    KIT_JOINT_LIMITED_HINGE,
    KIT_JOINT_PRISMATIC,
    KIT_JOINT_RAGDOLL,
    KIT_JOINT_WHEEL,
    KIT_JOINT_GENERIC,
};

// One command of the construction kit; its handle is its index in the
// record's command list.
enum KitJointCommandKind {
    KIT_COMMAND_PIVOT_A,       // 3 values
    KIT_COMMAND_PIVOT_B,       // 3 values
    KIT_COMMAND_LOCK_LINEAR,   // no values
    KIT_COMMAND_BASIS_A,       // 9 values: three columns
    KIT_COMMAND_BASIS_B,       // 9 values: three columns
    KIT_COMMAND_ANGULAR_LIMIT, // axis, minimum, maximum
};

struct KitJointCommand {
    KitJointCommandKind kind;
    int count;
    float values[9];
};

// What a joint was built from, kept with it so that a copy can be built for
// other bodies. Bodies are the kit bodies (null: the world's fixed body);
// points and directions are in each body's own frame (the world's for the
// fixed body). Which fields a kind uses:
// - ball and socket: pivots.
// - stiff spring: pivots, restLength.
// - hinge: pivots, axisB; perpendicularA and thirdA are the two directions
//   in A across the axis (u and w).
// - limited hinge: pivots, axes, reference perpendiculars, thirdA =
//   perpendicularA x axisA, minimum and maximum angle, friction.
// - prismatic: A is the moving body; pivots, slide axes and perpendiculars,
//   minimum and maximum travel, friction.
// - ragdoll: A is the reference body; pivots, twist axes (axis), plane axes
//   (perpendicular), cone = cosine of the cone's half angle, minimum and
//   maximum = sines of the plane limits, twistMinimum and twistMaximum =
//   sines of the twist limits, friction.
// - wheel: A is the wheel, B the chassis; pivots, axles (axis),
//   perpendicularB = steering axis, thirdB = chassis axle x steering axis,
//   suspensionB and suspensionPerpendicularB, minimum and maximum suspension
//   travel, strength and damping.
// - generic: the construction kit's commands.
struct KitJointRecord {
    KitJointKind kind = KIT_JOINT_BALL_AND_SOCKET;
    KitBody* bodyA = nullptr;
    KitBody* bodyB = nullptr;
    Vector3 pivotA{0.0f, 0.0f, 0.0f};
    Vector3 pivotB{0.0f, 0.0f, 0.0f};
    Vector3 axisA{0.0f, 0.0f, 0.0f};
    Vector3 axisB{0.0f, 0.0f, 0.0f};
    Vector3 perpendicularA{0.0f, 0.0f, 0.0f};
    Vector3 perpendicularB{0.0f, 0.0f, 0.0f};
    Vector3 thirdA{0.0f, 0.0f, 0.0f};
    Vector3 thirdB{0.0f, 0.0f, 0.0f};
    Vector3 suspensionB{0.0f, 0.0f, 0.0f};
    Vector3 suspensionPerpendicularB{0.0f, 0.0f, 0.0f};
    float minimum = 0.0f;
    float maximum = 0.0f;
    float twistMinimum = 0.0f;
    float twistMaximum = 0.0f;
    float cone = 1.0f;
    float friction = 0.0f;
    float strength = 0.0f;
    float damping = 0.0f;
    float restLength = 0.0f;
    std::vector<KitJointCommand> commands;

    // The command of a handle, null for one that was never given.
    const KitJointCommand* GetCommand(int handle) const;
};

// Joints of the kit layer built from body-local construction records. Each
// joint keeps its record (KitConstraint::GetRecord). Null without either
// body (one alone is held to the fixed body) or with a non-finite value.
class KitJoints {
public:
    static KitConstraint* Create(const KitJointRecord& record);

    // A wheel record with the kit's defaults: zero vectors, suspension travel
    // -0.5 to 0.5, no strength, no damping.
    static KitJointRecord WheelDefaults();

    // Moves the two pivots (each in its body's frame) of a ball-and-socket,
    // hinge, limited hinge or ragdoll joint (or of the joint a breakable
    // wrapper holds), in the live joint and in its record. False for other
    // kinds, which are left as they are.
    static bool SetPivots(KitConstraint* joint, const Vector3& pivotA, const Vector3& pivotB);
};

// The generic joint put together command by command; every command gives
// a handle through which its values can be read back from the record.
class KitConstructionKit {
public:
    KitConstructionKit(KitBody* a, KitBody* b);

    int SetPivotA(const Vector3& pivot);
    int SetPivotB(const Vector3& pivot);
    // Holds the two pivots together.
    int ConstrainAllLinear();
    // The joint frame's axes in each body.
    int SetAngularBasisA(const Vector3 columns[3]);
    int SetAngularBasisB(const Vector3 columns[3]);
    // Limits the turn of B's frame against A's about one frame axis
    // (0 twist, 1, 2), radians.
    int SetAngularLimit(int axis, float minimum, float maximum);
    // The joint (one reference for the caller), null when it cannot be built.
    KitConstraint* End();

private:
    int Add(KitJointCommandKind kind, int count, const float* values);

    KitJointRecord record;
};
