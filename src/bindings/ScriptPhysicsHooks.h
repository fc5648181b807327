#pragma once

#include "math/Matrix4.h"
#include "math/Quaternion.h"
#include "math/Vector3.h"

class Entity;
struct ScriptTraceHit;
class PhysicsObject;
class World;

// What the script bindings need of the physics engine and of the entities'
// physics objects. The physics module installs its implementation with Set;
// the default answers as when there is no physics engine and no object: the
// getters give the values of an absent object and the setters do nothing.
class ScriptPhysicsHooks {
public:
    virtual ~ScriptPhysicsHooks() = default;

    static ScriptPhysicsHooks& Get();
    // Null restores the default.
    static void Set(ScriptPhysicsHooks* hooks);

    // Player movement tuning of the physics engine: false (outputs untouched)
    // without one.
    virtual bool GetPlayerSpeed(float& speed, float& jump)
    {
        (void)speed, (void)jump;
        return false;
    }
    // Sets speed and jump strength and drops a pending reset of the speed in
    // use, so that the next tick keeps it.
    virtual void SetPlayerSpeed(float speed, float jump) { (void)speed, (void)jump; }

    // Physics-object operations; only reached with an entity's own object.
    virtual Vector3 GetPosition(PhysicsObject* object)
    {
        (void)object;
        return Vector3(0.0f, 0.0f, 0.0f);
    }
    virtual void SetPosition(PhysicsObject* object, const Vector3& position) { (void)object, (void)position; }
    virtual Quaternion GetRotation(PhysicsObject* object)
    {
        (void)object;
        return Quaternion(1.0f, 0.0f, 0.0f, 0.0f);
    }
    virtual void SetRotation(PhysicsObject* object, const Quaternion& rotation) { (void)object, (void)rotation; }
    // The yaw angle of the body.
    virtual float GetOrientation(PhysicsObject* object)
    {
        (void)object;
        return 0.0f;
    }
    virtual void SetOrientation(PhysicsObject* object, float angle) { (void)object, (void)angle; }
    // Whether the body is in a physics world.
    virtual bool IsEnabled(PhysicsObject* object)
    {
        (void)object;
        return false;
    }
    virtual int GetType(PhysicsObject* object)
    {
        (void)object;
        return -1;
    }
    virtual Vector3 GetVelocity(PhysicsObject* object)
    {
        (void)object;
        return Vector3(0.0f, 0.0f, 0.0f);
    }
    virtual void SetVelocity(PhysicsObject* object, const Vector3& velocity) { (void)object, (void)velocity; }
    virtual void SetAngularVelocity(PhysicsObject* object, const Vector3& velocity) { (void)object, (void)velocity; }

    // The body's collision listener (reports COLLISION_WITH_OTHER_ENTITY at
    // most once per interval): created with on, removed without.
    virtual void EnableCollisions(PhysicsObject* object, bool on, float interval, float second, float third)
    {
        (void)object, (void)on, (void)interval, (void)second, (void)third;
    }
    // Whether line traces see the body.
    virtual void EnableLineTraceCollisions(PhysicsObject* object, bool on) { (void)object, (void)on; }
    virtual bool CanLineTraceCollision(PhysicsObject* object)
    {
        (void)object;
        return false;
    }

    // Ragdolls: only reached with a Model that holds one. A joint without a
    // body (or outside the model's joints) changes nothing.
    virtual void EnableRagdollCollisions(Entity* model, int joint, float interval, float second)
    {
        (void)model, (void)joint, (void)interval, (void)second;
    }

    // Collision reports of the level's physics world. Without the physics
    // code no body is found: the reports give 0 and false.
    // The number of bodies changed.
    virtual int EnableCollisionsToAll(World* world, bool on, float interval, float second, float minMass,
                                      float maxMass, float chance, int meshGroup)
    {
        (void)world, (void)on, (void)interval, (void)second, (void)minMass, (void)maxMass, (void)chance;
        (void)meshGroup;
        return 0;
    }
    // Whether a body or mesh group of that name was found.
    virtual bool EnableCollisionsToMesh(World* world, bool on, const char* meshName, float interval, float second)
    {
        (void)world, (void)on, (void)meshName, (void)interval, (void)second;
        return false;
    }

    // True when a line of the level's physics world from a point to a point
    // hits anything; nothing is hit without a physics world.
    virtual bool LineHitsAnything(World* world, const Vector3& from, const Vector3& to)
    {
        (void)world, (void)from, (void)to;
        return false;
    }
    // Whether line traces see a Model's ragdoll bodies; only reached with a
    // Model that holds a ragdoll.
    virtual void EnableRagdollLineTraces(Entity* model, bool on) { (void)model, (void)on; }

    // Whether the address is a kit body that still lives (the live-body
    // registry); without a physics engine no body lives.
    virtual bool IsLiveBody(const void* body)
    {
        (void)body;
        return false;
    }

    // Ragdoll operations of the MDL library. Reached only with a Model that
    // holds a ragdoll (model is that Model). A joint without a body, negative
    // or past the model's joints, changes nothing; getters then give the
    // value shown (outputs left as they are).
    virtual void SetRagdollMovedByExplosions(Entity* model, bool on) { (void)model, (void)on; }
    virtual void SetRagdollHardDeactivator(Entity* model) { (void)model; }
    virtual void SetRagdollBreakablesThreshold(Entity* model, float threshold) { (void)model, (void)threshold; }
    virtual void SetRagdollFriction(Entity* model, float friction) { (void)model, (void)friction; }
    virtual void SetRagdollRestitution(Entity* model, float restitution) { (void)model, (void)restitution; }
    virtual void SetRagdollLinearDamping(Entity* model, float damping) { (void)model, (void)damping; }
    virtual void SetRagdollAngularDamping(Entity* model, float damping) { (void)model, (void)damping; }
    virtual void SetRagdollDeactivationHardness(Entity* model, float radius) { (void)model, (void)radius; }
    virtual void ApplyPointImpulseToRagdoll(Entity* model, const Vector3& point, const Vector3& impulse)
    {
        (void)model, (void)point, (void)impulse;
    }
    virtual int GetRagdollCollisionGroup(Entity* model)
    {
        (void)model;
        return 0;
    }
    virtual void SetRagdollCollisionGroup(Entity* model, int group) { (void)model, (void)group; }
    // Whether any body of the ragdoll is awake.
    virtual bool IsRagdollActive(Entity* model)
    {
        (void)model;
        return false;
    }
    virtual void GetRagdollJointPos(Entity* model, int joint, Vector3& out) { (void)model, (void)joint, (void)out; }
    virtual void GetRagdollJointRotation(Entity* model, int joint, Quaternion& out)
    {
        (void)model, (void)joint, (void)out;
    }
    virtual void GetRagdollJointVelocities(Entity* model, int joint, Vector3& linear, Vector3& angular)
    {
        (void)model, (void)joint, (void)linear, (void)angular;
    }
    // The joint's body is placed at its rest transform times the matrix.
    virtual void CopyMatrixToRagdollJoint(Entity* model, int joint, const Matrix4& jointMatrix)
    {
        (void)model, (void)joint, (void)jointMatrix;
    }
    virtual void ApplyVelocitiesToAllRagdollJoints(Entity* model, const Vector3& linear, const Vector3& angular)
    {
        (void)model, (void)linear, (void)angular;
    }
    virtual void MoveAllRagdollJoints(Entity* model, const Vector3& delta) { (void)model, (void)delta; }
    // linked: every body reached from the joint's body through the
    // ragdoll's constraints and two-body actions gets them too.
    virtual void ApplyVelocitiesToRagdollJoint(Entity* model, int joint, const Vector3& linear,
                                               const Vector3& angular, bool linked)
    {
        (void)model, (void)joint, (void)linear, (void)angular, (void)linked;
    }
    // lowLevel: the position only; otherwise the rest transform followed by
    // the translation.
    virtual void SetRagdollJointPosition(Entity* model, int joint, const Vector3& position, bool lowLevel)
    {
        (void)model, (void)joint, (void)position, (void)lowLevel;
    }
    virtual void SetRagdollJointRotation(Entity* model, int joint, const Quaternion& rotation)
    {
        (void)model, (void)joint, (void)rotation;
    }
    virtual void SetRagdollPinned(Entity* model, bool on) { (void)model, (void)on; }
    virtual bool IsRagdollPinned(Entity* model)
    {
        (void)model;
        return false;
    }
    virtual void SetRagdollJointPinned(Entity* model, int joint, bool on) { (void)model, (void)joint, (void)on; }
    virtual bool IsRagdollJointPinned(Entity* model, int joint)
    {
        (void)model, (void)joint;
        return false;
    }
    virtual void EnableRagdollJoint(Entity* model, int joint, bool on) { (void)model, (void)joint, (void)on; }
    virtual bool RagdollJointsLinked(Entity* model, int jointA, int jointB)
    {
        (void)model, (void)jointA, (void)jointB;
        return false;
    }
    virtual void BreakRagdollConstraintsForJoint(Entity* model, int joint) { (void)model, (void)joint; }
    // The joint of a live kit body of the ragdoll; -1 for any other.
    virtual int GetRagdollJointFromBody(Entity* model, void* body)
    {
        (void)model, (void)body;
        return -1;
    }
    // The nearest hit of the segment on the ragdoll's bodies.
    virtual bool RagdollLineTrace(Entity* model, const Vector3& from, const Vector3& to, ScriptTraceHit& hit)
    {
        (void)model, (void)from, (void)to, (void)hit;
        return false;
    }
    virtual void EternallyFreezeRagdoll(Entity* model) { (void)model; }
    virtual void RagdollSelfExplosion(Entity* model, const Vector3& centre, float strength, float radius)
    {
        (void)model, (void)centre, (void)strength, (void)radius;
    }
};
