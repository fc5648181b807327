#pragma once

#include "core/Array.h"
#include "math/Matrix4.h"
#include "math/Quaternion.h"
#include "math/Vector3.h"

#include <cstdint>

class GravityAction;
class HavokWorld;
class KitAction;
class KitBody;
class KitConstraint;
class Model;
class RagdollHolder;
class Stream;
class havokCollisionListener;
struct RagdollJoint;
struct TraceResult;

// Ragdoll flags.
enum : uint32_t {
    RAGDOLL_ENABLED = 1,              // bodies are dynamic and drive the joints
    RAGDOLL_BODY_COLLISIONS_OFF = 2,  // every body is in collision group 7
    RAGDOLL_FROZEN = 4,               // disabled and pinned for good
    RAGDOLL_HARD_DEACTIVATOR = 8,     // bodies registered with the world's deactivator
    RAGDOLL_MOVED_BY_EXPLOSIONS = 16, // RagdollSelfExplosion pushes the bodies
};

// Collision groups of ragdoll bodies.
enum : int {
    RAGDOLL_GROUP_DEFAULT = 6,    // a body's group after construction
    RAGDOLL_GROUP_NO_BODIES = 7,  // the group without body collisions
    RAGDOLL_GROUP_ROTATING_FIRST = 10,
    RAGDOLL_GROUP_ROTATING_COUNT = 10, // 10..19 are handed out in turn
};

// Constraint kinds (plus RAGDOLL_CONSTRAINT_WRAPPED when inside a breakable
// wrapper) and action kinds; the templates and the save stream use them too.
enum : uint8_t {
    RAGDOLL_CONSTRAINT_RAGDOLL = 0,
    RAGDOLL_CONSTRAINT_LIMITED_HINGE = 1,
    RAGDOLL_CONSTRAINT_HINGE = 2,
    RAGDOLL_CONSTRAINT_LIMITED_POINT_TO_POINT = 3,
    RAGDOLL_CONSTRAINT_POINT_TO_POINT = 4,
    RAGDOLL_CONSTRAINT_STIFF_SPRING = 5,
    RAGDOLL_CONSTRAINT_PRISMATIC = 6,
    RAGDOLL_CONSTRAINT_WHEEL = 7,
    RAGDOLL_CONSTRAINT_WRAPPED = 10,
    RAGDOLL_KIND_UNKNOWN = 255,

    RAGDOLL_ACTION_DASHPOT = 0,
    RAGDOLL_ACTION_ANGULAR_DASHPOT = 1,
    RAGDOLL_ACTION_SPRING = 2,
};

// The joint-to-body map holds body indices as signed bytes: 255 is none.
enum : uint8_t { RAGDOLL_NO_BODY = 255 };
constexpr int kMaxRagdollBodies = 127;

// Record flags of a body: bit 0 pinned, bits 1..7 the body's own group.
enum : uint8_t { RAGDOLL_BODY_PINNED = 1 };

// The module-wide turn of the rotating groups (0..9).
extern int gNextRagdollGroup;

struct RagdollBody {
    KitBody* body = nullptr; // owned by the ragdoll
    // Joint matrix = offset * body matrix; body matrix = inverseOffset * joint matrix.
    Matrix4 offset;
    Matrix4 inverseOffset;
    int32_t joint = -1;
    uint8_t flags = RAGDOLL_GROUP_DEFAULT << 1;
    GravityAction* gravity = nullptr;          // owned; null while the world's gravity applies
    havokCollisionListener* listener = nullptr; // owned
    Vector3 previousPosition{0.0f, 0.0f, 0.0f};

    bool IsPinned() const { return (flags & RAGDOLL_BODY_PINNED) != 0; }
    int Group() const { return flags >> 1; }
    void SetGroup(int group) { flags = static_cast<uint8_t>((flags & RAGDOLL_BODY_PINNED) | (group << 1)); }
};

// A constraint of the ragdoll (or the breakable wrapper around it); the
// ragdoll holds one reference.
struct RagdollConstraint {
    KitConstraint* constraint = nullptr;
    uint8_t kind = RAGDOLL_KIND_UNKNOWN;

    bool IsWrapped() const { return kind >= RAGDOLL_CONSTRAINT_WRAPPED && kind != RAGDOLL_KIND_UNKNOWN; }
    uint8_t BaseKind() const { return IsWrapped() ? static_cast<uint8_t>(kind - RAGDOLL_CONSTRAINT_WRAPPED) : kind; }
};

// An action of the ragdoll (owned).
struct RagdollAction {
    KitAction* action = nullptr;
    uint8_t kind = RAGDOLL_KIND_UNKNOWN;
};

// A ragdoll's live state as the save stream carries it.
struct RagdollState {
    Array<Vector3> positions;
    Array<Quaternion> rotations; // engine convention
    Array<Vector3> linearVelocities;
    Array<Vector3> angularVelocities;
    Array<uint8_t> pinned;
    float linearDamping = 0.0f;
    float angularDamping = 0.0f;
    float mass = 0.0f;
    int32_t collisionGroup = 0;
};

// A model's ragdoll: bodies that follow the animated joints while keyframed
// and drive them once enabled. Made only by HavokWorld::CreateRagdollInstance,
// which lists it in the world; released through HavokWorld::ReleaseRagdoll.
//
// Lifecycle (construction, joint map, groups, enabling, step hooks, gravity,
// destruction) lives in HavokRagdoll.cpp and its siblings; the joint and body
// operations in HavokRagdollOperations*.cpp; the save stream in
// HavokRagdollSave.cpp.
class HavokRagdoll {
public:
    HavokRagdoll(Model* model, Array<RagdollJoint>* joints, HavokWorld* world);
    ~HavokRagdoll();
    HavokRagdoll(const HavokRagdoll&) = delete;
    HavokRagdoll& operator=(const HavokRagdoll&) = delete;

    // --- Lifecycle ---------------------------------------------------------
    // Appends a body record; its inverse offset, group and previous position
    // follow from the body and the offset.
    void AddBody(KitBody* body, int joint, const Matrix4& offset, bool pinned);
    void BuildJointIndexMap(int jointCount);
    // Lets go of everything the ragdoll has in the kit world (gravity
    // actions, deactivator entries, listeners, bodies, constraints, actions)
    // and leaves the world's list; the destructor and the world's end run it.
    void DetachFromWorld();
    // The body record driving a model joint; null for none (negative joint,
    // joint out of the map, no map).
    RagdollBody* FindBody(int joint);
    const RagdollBody* FindBody(int joint) const;
    int GetJointCount() const { return jointCount; }

    void SetCollisionGroup(int group);
    int GetCollisionGroup() const;
    void EnableRagdoll(const Array<Matrix4>& jointMatrices, int group);
    void SetPoseFromJoints(const Array<Matrix4>& jointMatrices);
    void DisableRagdoll();
    bool IsActive() const;
    void ActivateAll();
    void SetHardDeactivator();

    // Step hooks.
    void StorePreviousPositions();
    void InterpolateBodiesToJoints(float fraction);
    void CopyBodiesToJoints();
    void DisableBodyCollisions();
    void RestoreBodyCollisions();

    // Gravity: the world's unless a gravity action per body offsets it.
    void SetRagdollGravity(const Vector3& gravity);
    Vector3 GetRagdollGravity() const;
    void ResetGravity(bool worldGravity);

    // --- Joint and body operations -----------------------------------------
    float GetMass() const;
    void SetMass(float total);
    void ScaleInertiaTensor(float s);
    void BreakConstraintsForJoint(int joint);
    void ApplyVelocitiesToAllJoints(const Vector3& linear, const Vector3& angular);
    void MoveAllJoints(const Vector3& delta);
    void ApplyVelocitiesToJoint(int joint, const Vector3& linear, const Vector3& angular);
    Vector3 GetJointLinearVelocity(int joint) const;
    Vector3 GetJointAngularVelocity(int joint) const;
    void ApplyVelocitiesToJointLinked(int joint, const Vector3& linear, const Vector3& angular);
    bool JointsLinked(int jointA, int jointB) const;
    void SetJointPositionLowLevel(int joint, const Vector3& position);
    void ApplyPositionToJoint(int joint, const Vector3& position);
    void CopyMatrixFromJointToJoint(int joint, const Matrix4& jointMatrix);
    void GetRagdollJointPos(int joint, Vector3& out) const;
    void GetRagdollJointRotation(int joint, Quaternion& out) const;
    void ApplyRotationToJoint(int joint, const Quaternion& q);
    void ApplyPointImpulseToRagdoll(const Vector3& point, const Vector3& impulse);
    void SetPinned(bool pinned);
    bool IsPinned() const;
    void SetPinnedJoint(int joint, bool pinned);
    bool IsPinnedJoint(int joint) const;
    void EnableJoint(int joint, bool on);
    void EnableLineTraceCollisions(bool on);
    bool CanLineTraceCollision() const;
    void MakeUnderwater(bool on, float linearFactor, float angularFactor);
    void SetRagdollLinearDamping(float d);
    void SetRagdollAngularDamping(float d);
    void EnableCollisionsToRagdoll(int joint, float t1, float t2, float t3);
    int GetJointFromBody(const KitBody* body) const;
    bool LineTrace(const Vector3& from, const Vector3& to, TraceResult& out) const;
    void SetRagdollFriction(float friction);
    void SetRagdollRestitution(float restitution);
    void SetRagdollBreakablesThreshold(float threshold);
    int FindConstraint(const KitConstraint* constraint) const;
    bool GetConstraintJoints(const KitConstraint* constraint, int& jointA, int& jointB) const;
    void SetRagdollDeactivationHardness(float radius);
    void EternallyFreeze();
    // Pushes the enabled bodies away from centre; raises EXPLOSION when any
    // body took damage. Without a probe body a temporary one stands in.
    void RagdollSelfExplosion(const Vector3& centre, float strength, float radius, int a, int b, float damage,
                              int serial, KitBody* probe);

    // --- Save stream -------------------------------------------------------
    bool SaveRagdoll(Stream& stream);
    bool LoadRagdoll(Stream& stream);
    bool SaveRagdollCollisionGroups(Stream& stream);
    bool LoadRagdollCollisionGroups(Stream& stream);
    void GetState(RagdollState& state) const;
    void ApplyState(const RagdollState& state, bool addToWorld);
    void GetBodyPoses(Array<Vector3>& positions, Array<Quaternion>& rotations) const;
    void SetBodyPoses(const Array<Vector3>& positions, const Array<Quaternion>& rotations);
    bool SaveConstraint(Stream& stream, const RagdollConstraint& record) const;
    bool LoadConstraint(Stream& stream, RagdollConstraint& record);
    bool SaveAction(Stream& stream, const RagdollAction& record) const;
    bool LoadAction(Stream& stream, RagdollAction& record);
    bool IsConstraintInWorld(const RagdollConstraint& record) const;
    bool IsActionInWorld(const RagdollAction& record) const;

    // --- Fields ------------------------------------------------------------
    uint32_t flags = RAGDOLL_MOVED_BY_EXPLOSIONS;
    Array<RagdollBody> bodies;
    uint8_t* jointToBody = nullptr; // one byte per model joint; null without joints
    Array<RagdollConstraint> constraints;
    Array<RagdollAction> actions;
    float linearDamping = 0.05f;
    float angularDamping = 0.003f;
    float inertiaScale = 1.0f;
    Model* model;
    Array<RagdollJoint>* joints;
    HavokWorld* world;
    RagdollHolder* holder = nullptr;

private:
    int jointCount = 0;
};

// What a Model holds: its ragdoll, owned.
class RagdollHolder {
public:
    RagdollHolder() = default;
    ~RagdollHolder();
    RagdollHolder(const RagdollHolder&) = delete;
    RagdollHolder& operator=(const RagdollHolder&) = delete;

    // Builds the ragdoll from the scene file (replacing any held one) and
    // maps it to the model's joints. False when no ragdoll exists afterwards.
    bool Create(Model* model, Array<RagdollJoint>& joints, const char* hkePath, float scale, int group);

    void EnableRagdoll(const Array<Matrix4>& jointMatrices, int group)
    {
        if (ragdoll)
            ragdoll->EnableRagdoll(jointMatrices, group);
    }
    void SetPoseFromJoints(const Array<Matrix4>& jointMatrices)
    {
        if (ragdoll)
            ragdoll->SetPoseFromJoints(jointMatrices);
    }
    void DisableRagdoll()
    {
        if (ragdoll)
            ragdoll->DisableRagdoll();
    }
    bool IsActive() const { return ragdoll && ragdoll->IsActive(); }
    void ApplyVelocitiesToAllJoints(const Vector3& linear, const Vector3& angular)
    {
        if (ragdoll)
            ragdoll->ApplyVelocitiesToAllJoints(linear, angular);
    }
    Vector3 GetJointLinearVelocity(int joint) const
    {
        return ragdoll ? ragdoll->GetJointLinearVelocity(joint) : Vector3(0.0f, 0.0f, 0.0f);
    }
    Vector3 GetJointAngularVelocity(int joint) const
    {
        return ragdoll ? ragdoll->GetJointAngularVelocity(joint) : Vector3(0.0f, 0.0f, 0.0f);
    }
    void EnableLineTraceCollisions(bool on)
    {
        if (ragdoll)
            ragdoll->EnableLineTraceCollisions(on);
    }
    bool CanLineTraceCollision() const { return ragdoll && ragdoll->CanLineTraceCollision(); }
    bool SaveRagdoll(Stream& stream) { return ragdoll && ragdoll->SaveRagdoll(stream); }
    bool LoadRagdoll(Stream& stream) { return ragdoll && ragdoll->LoadRagdoll(stream); }
    bool SaveRagdollCollisionGroups(Stream& stream) { return ragdoll && ragdoll->SaveRagdollCollisionGroups(stream); }
    bool LoadRagdollCollisionGroups(Stream& stream) { return ragdoll && ragdoll->LoadRagdollCollisionGroups(stream); }

    HavokRagdoll* ragdoll = nullptr;
};
