#pragma once

#include "core/Array.h"
#include "math/Vector3.h"

class PhysicsObject;
class PhysicsWorld;

// What the World's items, gibs and mesh groups do to physics objects, which
// live in the physics module: it installs an implementation with Set. The
// defaults stand for "no physics object": nothing moves, nothing is enabled.
class ItemPhysicsHooks {
public:
    virtual ~ItemPhysicsHooks() = default;

    // The installed hooks, or the defaults when none are.
    static ItemPhysicsHooks& Get();
    // Null restores the defaults.
    static void Set(ItemPhysicsHooks* hooks);

    virtual float GetMass(PhysicsObject* object) { (void)object; return 0.0f; }
    // The mass before any change (1.0 when that was 0).
    virtual float GetOriginalMass(PhysicsObject* object) { (void)object; return 1.0f; }
    virtual void SetMass(PhysicsObject* object, float mass) { (void)object, (void)mass; }
    virtual Vector3 GetVelocity(PhysicsObject* object) { (void)object; return Vector3(0.0f, 0.0f, 0.0f); }
    virtual void SetVelocity(PhysicsObject* object, const Vector3& velocity) { (void)object, (void)velocity; }
    virtual Vector3 GetAngularVelocity(PhysicsObject* object) { (void)object; return Vector3(0.0f, 0.0f, 0.0f); }
    virtual void SetAngularVelocity(PhysicsObject* object, const Vector3& velocity) { (void)object, (void)velocity; }
    virtual Vector3 GetMassCenterPosition(PhysicsObject* object) { (void)object; return Vector3(0.0f, 0.0f, 0.0f); }
    virtual void Activate(PhysicsObject* object, bool active) { (void)object, (void)active; }
    virtual void Enable(PhysicsObject* object, bool enable) { (void)object, (void)enable; }
    // The object's body is in a kit world.
    virtual bool IsEnabled(PhysicsObject* object) { (void)object; return false; }
    virtual void SetFriction(PhysicsObject* object, float friction) { (void)object, (void)friction; }
    virtual void SetHardDeactivator(PhysicsObject* object) { (void)object; }
    virtual void SetPinned(PhysicsObject* object, bool pinned) { (void)object, (void)pinned; }
    virtual void SetCollisionGroup(PhysicsObject* object, int group) { (void)object, (void)group; }
    // Pushes each object away from the centre, falling off to 0 at the radius.
    virtual void ApplyRadialImpulse(PhysicsWorld* physicsWorld, const Vector3& centre, float strength, float radius,
                                    const Array<PhysicsObject*>& objects)
    {
        (void)physicsWorld, (void)centre, (void)strength, (void)radius, (void)objects;
    }
};
