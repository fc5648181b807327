/*
 * Routes the script WORLD physics entries to a World's level physics. Each method resolves the
 * World through LevelPhysics, and through LevelWorld when it needs the HavokWorld level. When
 * either is missing, a method returns false or does nothing. Trace results reach the script hit
 * only when something was found. Explosion2 and MultiplayerExplosion check their arguments with
 * FiniteBlast before reaching the level. Body handles go through KitBody::FromHandle, and a null
 * body makes the call answer false or do nothing.
 */
#include "physics/links/ScriptWorldPhysicsLink.h"

#include "physics/world/HavokWorld.h"
#include "physics/kit/KitBody.h"
#include "physics/world/PhysicsWorld.h"
#include "physics/links/ScriptTraceCopy.h"
#include "world/World.h"

#include <cmath>

namespace {

// A blast refuses any argument the physics would turn into NaN. Damage only
// goes into messages and is left alone.
bool FiniteBlast(const Vector3& p, float strength, float radius, float upFactor)
{
    // std::isfinite rejects infinities as well as NaN, so one bad component in the position drops
    // the whole blast.
    return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z) && std::isfinite(strength) &&
           std::isfinite(radius) && std::isfinite(upFactor);
}

PhysicsWorld* LevelPhysics(World* world)
{
    // A null world and a world without a physics world both yield null, and every caller treats
    // that as absent.
    return world ? world->physicsWorld : nullptr;
}

HavokWorld* LevelWorld(World* world)
{
    PhysicsWorld* physics = LevelPhysics(world);
    // The level can be missing even when the physics world exists, so HavokWorld callers check
    // this result on its own.
    return physics ? physics->GetLevel() : nullptr;
}

} // namespace

ScriptWorldPhysicsLink* ScriptWorldPhysicsLink::Get()
{
    // A function-local static is built once on the first call, and its address stays valid for the
    // rest of the program.
    static ScriptWorldPhysicsLink link;
    return &link;
}

bool ScriptWorldPhysicsLink::LineTrace(World* world, Trace kind, const Vector3& from, const Vector3& to,
                                       ScriptTraceHit& hit)
{
    PhysicsWorld* physics = LevelPhysics(world);
    if (!physics)
        return false;
    TraceResult result{};
    bool found = false;
    // A Trace value outside these three cases leaves found false, so the call returns false.
    switch (kind) {
    case Trace::Nearest:
        found = physics->LineTrace(from, to, result);
        break;
    case Trace::PlayerBalls:
        found = physics->LineTraceHitPlayerBalls(from, to, result);
        break;
    case Trace::FixedGeometry:
        found = physics->LineTraceFixedGeom(from, to, result);
        break;
    }
    // On a miss the caller's hit is left exactly as passed in.
    if (!found)
        return false;
    CopyTraceHit(result, hit);
    return true;
}

bool ScriptWorldPhysicsLink::LineTraceFirstHit(World* world, const Vector3& from, const Vector3& to)
{
    PhysicsWorld* physics = LevelPhysics(world);
    return physics && physics->LineTraceFirstHit(from, to);
}

void ScriptWorldPhysicsLink::HitPhysicObject(World* world, void* body, const Vector3& point, const Vector3& impulse)
{
    PhysicsWorld* physics = LevelPhysics(world);
    // Both the physics world and a body resolved from the handle are required, and a null handle
    // result skips the hit.
    if (KitBody* kitBody = KitBody::FromHandle(body); physics && kitBody)
        physics->HitPhysicObject(kitBody, point, impulse);
}

bool ScriptWorldPhysicsLink::CheckStartGlass(World* world, void* body, const Vector3& point, float range,
                                             const Vector3& push)
{
    HavokWorld* level = LevelWorld(world);
    KitBody* kitBody = KitBody::FromHandle(body);
    // Short-circuiting returns false, meaning no glass was started, before the level is asked.
    return level && kitBody && level->CheckStartGlass(kitBody, point, range, push);
}

void ScriptWorldPhysicsLink::Explosion2(World* world, const Vector3& position, float strength, float radius,
                                        int ownerClient, int userValue, float damage)
{
    // Explosion2 takes no up factor, so 1.0f only fills that slot of the finiteness check.
    if (!FiniteBlast(position, strength, radius, 1.0f))
        return;
    if (HavokWorld* level = LevelWorld(world))
        level->Explosion2(position, strength, radius, ownerClient, userValue, damage);
}

void ScriptWorldPhysicsLink::MultiplayerExplosion(World* world, const Vector3& position, float strength,
                                                  float radius, int ownerClient, int userValue, float damage,
                                                  float upFactor)
{
    if (!FiniteBlast(position, strength, radius, upFactor))
        return;
    if (HavokWorld* level = LevelWorld(world))
        level->MultiplayerExplosion(position, strength, radius, ownerClient, userValue, damage, upFactor);
}

void ScriptWorldPhysicsLink::ExplosionUp(World* world, const Vector3& centre, float strength, float radius,
                                         float maxStrength, float randomness)
{
    // This and ExplosionParabolic go to the PhysicsWorld rather than the HavokWorld level.
    if (PhysicsWorld* physics = LevelPhysics(world))
        physics->ExplosionUp(centre, strength, radius, maxStrength, randomness);
}

void ScriptWorldPhysicsLink::ExplosionParabolic(World* world, const Vector3& centre, float flightTime, float radius,
                                                const Vector3& target)
{
    if (PhysicsWorld* physics = LevelPhysics(world))
        physics->ExplosionParabolic(centre, flightTime, radius, target);
}

bool ScriptWorldPhysicsLink::IsUnderwater(World* world)
{
    HavokWorld* level = LevelWorld(world);
    // Without a level the answer is false, never underwater.
    return level && level->IsUnderwater();
}

void ScriptWorldPhysicsLink::MakeUnderwater(World* world, bool on)
{
    if (HavokWorld* level = LevelWorld(world))
        level->MakeUnderwater(on);
}
