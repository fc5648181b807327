#pragma once

#include "physics/world/PhysicsGlassHooks.h"
#include "world/GlassBodyHooks.h"

// Joins the breakable glass and the physics: the level physics reaches the
// panes through PhysicsGlassHooks, the panes reach their bodies and their
// fragments' physics objects through GlassBodyHooks.
class GlassPhysicsLink : public PhysicsGlassHooks, public GlassBodyHooks {
public:
    static GlassPhysicsLink* Get();

    // PhysicsGlassHooks
    WorldMesh* GetMesh(Glass* glass) override;
    float GetExplosionRangeModifier() override;
    void SetCollisionListener(Glass* glass, havokCollisionListener* listener) override;
    void QueueImpact(Glass* glass, const Vector3& position, float range, const Vector3& velocity) override;
    void Break(Glass* glass, const Vector3& position, float range, const Vector3& push) override;
    void ReleaseFragment(Glass* glass, KitBody* fragment, const Vector3& position, const Vector3& push) override;

    // GlassBodyHooks
    KitBody* FindMeshBody(World& world, WorldMesh* mesh) override;
    void RemoveBody(World& world, KitBody* body) override;
    KitBody* GetBody(PhysicsObject* object) override;
    void Enable(PhysicsObject* object, bool on) override;
    void SetPinned(PhysicsObject* object, bool pinned) override;
    void Activate(PhysicsObject* object, bool on) override;
    void SetVelocity(PhysicsObject* object, const Vector3& velocity) override;
    void Hit(PhysicsObject* object, const Vector3& point, const Vector3& impulse) override;
    void SetAngularDamping(PhysicsObject* object, float damping) override;
    Vector3 GetMassCenterPosition(PhysicsObject* object) override;
    void EnableLineTraceCollisions(PhysicsObject* object, bool on) override;
    void SetGlass(PhysicsObject* object, Glass* glass) override;
};

// Installs both roads; null-safe to call again.
void InstallGlassPhysicsLink();
