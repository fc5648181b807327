#pragma once

#include "math/Vector3.h"

struct ScriptTraceHit;
class World;

// What the WORLD library's traces, blasts and underwater switch need of the
// level's physics world (the World's physicsWorld, made by WORLD.Init). The
// physics module installs its implementation with Set; the default answers
// as a World without a physics world: traces hit nothing, blasts and pushes
// do nothing, the level is not underwater and no body is a pane's. Bodies
// arrive as live kit bodies (ScriptBodies.h) or null.
class ScriptWorldPhysicsHooks {
public:
    virtual ~ScriptWorldPhysicsHooks() = default;

    static ScriptWorldPhysicsHooks& Get();
    // Null restores the default.
    static void Set(ScriptWorldPhysicsHooks* hooks);

    enum class Trace {
        Nearest,        // every body
        PlayerBalls,    // every body and the players' collision spheres
        FixedGeometry,  // the level's fixed geometry only
    };
    // The nearest hit from a point to a point.
    virtual bool LineTrace(World* world, Trace kind, const Vector3& from, const Vector3& to, ScriptTraceHit& hit)
    {
        (void)world, (void)kind, (void)from, (void)to, (void)hit;
        return false;
    }
    // Whether anything lies between the points.
    virtual bool LineTraceFirstHit(World* world, const Vector3& from, const Vector3& to)
    {
        (void)world, (void)from, (void)to;
        return false;
    }

    virtual void HitPhysicObject(World* world, void* body, const Vector3& point, const Vector3& impulse)
    {
        (void)world, (void)body, (void)point, (void)impulse;
    }
    // Breaks the pane the body belongs to; false for a body of no pane.
    virtual bool CheckStartGlass(World* world, void* body, const Vector3& point, float range, const Vector3& push)
    {
        (void)world, (void)body, (void)point, (void)range, (void)push;
        return false;
    }

    virtual void Explosion2(World* world, const Vector3& position, float strength, float radius, int ownerClient,
                            int userValue, float damage)
    {
        (void)world, (void)position, (void)strength, (void)radius, (void)ownerClient, (void)userValue, (void)damage;
    }
    virtual void MultiplayerExplosion(World* world, const Vector3& position, float strength, float radius,
                                      int ownerClient, int userValue, float damage, float upFactor)
    {
        (void)world, (void)position, (void)strength, (void)radius, (void)ownerClient, (void)userValue;
        (void)damage, (void)upFactor;
    }
    virtual void ExplosionUp(World* world, const Vector3& centre, float strength, float radius, float maxStrength,
                             float randomness)
    {
        (void)world, (void)centre, (void)strength, (void)radius, (void)maxStrength, (void)randomness;
    }
    virtual void ExplosionParabolic(World* world, const Vector3& centre, float flightTime, float radius,
                                    const Vector3& target)
    {
        (void)world, (void)centre, (void)flightTime, (void)radius, (void)target;
    }

    virtual bool IsUnderwater(World* world)
    {
        (void)world;
        return false;
    }
    virtual void MakeUnderwater(World* world, bool on) { (void)world, (void)on; }
};
