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

    // Items and collision reports of the level's physics world. Without the
    // item code nothing breaks and no body is found: ExplodeItem gives false
    // (the scripts get nil), DamageItem no replacement, the reports 0 and false.
    virtual bool ExplodeItem(World* world, Entity* item, const char* package, float strength, float radius,
                             float lifetime, float scale, bool ownGroup, const char* reportName,
                             const Vector3& offset, Entity*& reported)
    {
        (void)world, (void)item, (void)package, (void)strength, (void)radius, (void)lifetime, (void)scale;
        (void)ownGroup, (void)reportName, (void)offset, (void)reported;
        return false;
    }
    virtual Entity* DamageItem(World* world, Entity* item, const char* package, const char* meshName)
    {
        (void)world, (void)item, (void)package, (void)meshName;
        return nullptr;
    }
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
};
