/*
 * Declares the singleton through which the world's item code reaches physics objects. Every
 * override accepts a null object.
 */
#pragma once

#include "world/ItemPhysicsHooks.h"

// The World's item, gib and mesh-group operations on real physics objects
// (installed by InstallPhysicsLink).
class ItemPhysicsLink : public ItemPhysicsHooks {
public:
    // Named GetLink rather than Get like the other links; it returns one shared instance.
    static ItemPhysicsLink* GetLink();

    float GetMass(PhysicsObject* object) override;
    float GetOriginalMass(PhysicsObject* object) override;
    void SetMass(PhysicsObject* object, float mass) override;
    Vector3 GetVelocity(PhysicsObject* object) override;
    void SetVelocity(PhysicsObject* object, const Vector3& velocity) override;
    Vector3 GetAngularVelocity(PhysicsObject* object) override;
    void SetAngularVelocity(PhysicsObject* object, const Vector3& velocity) override;
    Vector3 GetMassCenterPosition(PhysicsObject* object) override;
    void Activate(PhysicsObject* object, bool active) override;
    void Enable(PhysicsObject* object, bool enable) override;
    bool IsEnabled(PhysicsObject* object) override;
    void SetFriction(PhysicsObject* object, float friction) override;
    void SetHardDeactivator(PhysicsObject* object) override;
    void SetPinned(PhysicsObject* object, bool pinned) override;
    void SetCollisionGroup(PhysicsObject* object, int group) override;
    // Does nothing when physicsWorld is null, whatever the object list holds.
    void ApplyRadialImpulse(PhysicsWorld* physicsWorld, const Vector3& centre, float strength, float radius,
                            const Array<PhysicsObject*>& objects) override;
};
