#pragma once

#include "bindings/ScriptWorldPhysicsHooks.h"

// The physics module's answers to the WORLD entries: each works on the
// World's level physics world (its PhysicsWorld and that one's HavokWorld)
// and, without one, answers as the hooks' default does.
class ScriptWorldPhysicsLink : public ScriptWorldPhysicsHooks {
public:
    static ScriptWorldPhysicsLink* Get();

    bool LineTrace(World* world, Trace kind, const Vector3& from, const Vector3& to, ScriptTraceHit& hit) override;
    bool LineTraceFirstHit(World* world, const Vector3& from, const Vector3& to) override;
    void HitPhysicObject(World* world, void* body, const Vector3& point, const Vector3& impulse) override;
    bool CheckStartGlass(World* world, void* body, const Vector3& point, float range, const Vector3& push) override;
    void Explosion2(World* world, const Vector3& position, float strength, float radius, int ownerClient,
                    int userValue, float damage) override;
    void MultiplayerExplosion(World* world, const Vector3& position, float strength, float radius, int ownerClient,
                              int userValue, float damage, float upFactor) override;
    void ExplosionUp(World* world, const Vector3& centre, float strength, float radius, float maxStrength,
                     float randomness) override;
    void ExplosionParabolic(World* world, const Vector3& centre, float flightTime, float radius,
                            const Vector3& target) override;
    bool IsUnderwater(World* world) override;
    void MakeUnderwater(World* world, bool on) override;
};
