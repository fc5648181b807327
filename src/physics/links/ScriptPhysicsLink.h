/*
 * Declares the singleton the script bindings call for player tuning, physics objects, level-wide
 * collision switches and a Model's ragdoll. Object members need a non-null PhysicsObject, and
 * World members tolerate a null World or physics world. Ragdoll members take any Entity and act
 * only when it is a Model whose holder has a built ragdoll.
 */
#pragma once

#include "bindings/ScriptPhysicsHooks.h"

// The physics module's answers to the script bindings: the player movement
// tuning of the Engine's physics engine and the entities' physics objects.
class ScriptPhysicsLink : public ScriptPhysicsHooks {
public:
    static ScriptPhysicsLink* Get();

    // false, with both outputs unchanged, when there is no physics engine.
    bool GetPlayerSpeed(float& speed, float& jump) override;
    // Also clears the tuning's ResetPlayerSpeed flag.
    void SetPlayerSpeed(float speed, float jump) override;
    // Takes a const void* so any pointer can be vetted against the live-body registry before it is
    // used as a body.
    bool IsLiveBody(const void* body) override;

    Vector3 GetPosition(PhysicsObject* object) override;
    void SetPosition(PhysicsObject* object, const Vector3& position) override;
    Quaternion GetRotation(PhysicsObject* object) override;
    void SetRotation(PhysicsObject* object, const Quaternion& rotation) override;
    float GetOrientation(PhysicsObject* object) override;
    void SetOrientation(PhysicsObject* object, float angle) override;
    bool IsEnabled(PhysicsObject* object) override;
    // -1 for an object without a physics body.
    int GetType(PhysicsObject* object) override;
    Vector3 GetVelocity(PhysicsObject* object) override;
    void SetVelocity(PhysicsObject* object, const Vector3& velocity) override;
    void SetAngularVelocity(PhysicsObject* object, const Vector3& velocity) override;
    void EnableCollisions(PhysicsObject* object, bool on, float interval, float second, float third) override;
    void EnableLineTraceCollisions(PhysicsObject* object, bool on) override;
    // false for an object without a physics body.
    bool CanLineTraceCollision(PhysicsObject* object) override;
    // The level physics world's objects and mesh groups by mass or by name.
    int EnableCollisionsToAll(World* world, bool on, float interval, float second, float minMass, float maxMass,
                              float chance, int meshGroup) override;
    bool EnableCollisionsToMesh(World* world, bool on, const char* meshName, float interval, float second) override;
    // The level's nearest-hit trace (bodies hidden from traces let it pass).
    bool LineHitsAnything(World* world, const Vector3& from, const Vector3& to) override;

    // Ragdolls (ScriptPhysicsLinkRagdoll.cpp).
    void EnableRagdollCollisions(Entity* model, int joint, float interval, float second) override;
    // From here on a missing ragdoll turns setters into no-ops, bool queries into false and
    // GetRagdollCollisionGroup into 0.
    void EnableRagdollLineTraces(Entity* model, bool on) override;
    void SetRagdollMovedByExplosions(Entity* model, bool on) override;
    void SetRagdollHardDeactivator(Entity* model) override;
    void SetRagdollBreakablesThreshold(Entity* model, float threshold) override;
    void SetRagdollFriction(Entity* model, float friction) override;
    void SetRagdollRestitution(Entity* model, float restitution) override;
    void SetRagdollLinearDamping(Entity* model, float damping) override;
    void SetRagdollAngularDamping(Entity* model, float damping) override;
    void SetRagdollDeactivationHardness(Entity* model, float radius) override;
    void ApplyPointImpulseToRagdoll(Entity* model, const Vector3& point, const Vector3& impulse) override;
    int GetRagdollCollisionGroup(Entity* model) override;
    void SetRagdollCollisionGroup(Entity* model, int group) override;
    bool IsRagdollActive(Entity* model) override;
    // out is written only when the ragdoll exists, so callers should preset it.
    void GetRagdollJointPos(Entity* model, int joint, Vector3& out) override;
    void GetRagdollJointRotation(Entity* model, int joint, Quaternion& out) override;
    // Neither output is written when there is no ragdoll.
    void GetRagdollJointVelocities(Entity* model, int joint, Vector3& linear, Vector3& angular) override;
    void CopyMatrixToRagdollJoint(Entity* model, int joint, const Matrix4& jointMatrix) override;
    void ApplyVelocitiesToAllRagdollJoints(Entity* model, const Vector3& linear, const Vector3& angular) override;
    void MoveAllRagdollJoints(Entity* model, const Vector3& delta) override;
    // linked chooses ApplyVelocitiesToJointLinked over ApplyVelocitiesToJoint.
    void ApplyVelocitiesToRagdollJoint(Entity* model, int joint, const Vector3& linear, const Vector3& angular,
                                       bool linked) override;
    // lowLevel chooses SetJointPositionLowLevel over ApplyPositionToJoint.
    void SetRagdollJointPosition(Entity* model, int joint, const Vector3& position, bool lowLevel) override;
    void SetRagdollJointRotation(Entity* model, int joint, const Quaternion& rotation) override;
    void SetRagdollPinned(Entity* model, bool on) override;
    bool IsRagdollPinned(Entity* model) override;
    void SetRagdollJointPinned(Entity* model, int joint, bool on) override;
    bool IsRagdollJointPinned(Entity* model, int joint) override;
    void EnableRagdollJoint(Entity* model, int joint, bool on) override;
    bool RagdollJointsLinked(Entity* model, int jointA, int jointB) override;
    void BreakRagdollConstraintsForJoint(Entity* model, int joint) override;
    // -1 when there is no ragdoll or the handle yields no KitBody.
    int GetRagdollJointFromBody(Entity* model, void* body) override;
    // hit is filled only when this returns true.
    bool RagdollLineTrace(Entity* model, const Vector3& from, const Vector3& to, ScriptTraceHit& hit) override;
    void EternallyFreezeRagdoll(Entity* model) override;
    // centre, strength and radius are the only values the script controls.
    void RagdollSelfExplosion(Entity* model, const Vector3& centre, float strength, float radius) override;
};
