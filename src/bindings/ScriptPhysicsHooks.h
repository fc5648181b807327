#pragma once

#include "math/Quaternion.h"
#include "math/Vector3.h"

class Entity;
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

    // True when a line of the level's physics world from a point to a point
    // hits anything; nothing is hit without a physics world.
    virtual bool LineHitsAnything(World* world, const Vector3& from, const Vector3& to)
    {
        (void)world, (void)from, (void)to;
        return false;
    }
    // Whether line traces see a Model's ragdoll bodies (nothing without one).
    virtual void EnableRagdollLineTraces(Entity* model, bool on) { (void)model, (void)on; }
};
