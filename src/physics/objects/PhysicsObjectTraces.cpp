// Rays the object casts into its world: floor tests below it, the grenade's
// bounce off what it crossed in a frame, the player's anti-wall-through
// check, and the repair of a body whose position became invalid.
#include "physics/objects/PhysicsObject.h"

#include "engine/Engine.h"
#include "net/manager/NetManager.h"
#include "physics/world/FloorCheckCollector.h"
#include "physics/world/FlyingCheckCollector.h"
#include "physics/world/GrenadeTraceCollector.h"
#include "physics/world/HavokWorld.h"
#include "physics/kit/KitAction.h"
#include "physics/kit/KitBody.h"
#include "physics/kit/KitWorld.h"
#include "physics/objects/PhysicsObjectWatch.h"
#include "physics/world/WallThroughTraceCollector.h"
#include "script/Script.h"
#include "world/Entity.h"
#include "world/World.h"
#include "world/WorldHost.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {

// Leaves a body out of line traces for one cast, and puts it back after.
class TraceExclusion {
public:
    // Sets NO_TRACE only when the body lacks it, so a body that was already excluded stays
    // excluded afterwards. Restore runs at most once and skips bodies that are no longer live.
    explicit TraceExclusion(KitBody* body_) : body(body_)
    {
        added = body && !body->HasProperty(KIT_PROPERTY_NO_TRACE);
        if (added)
            body->SetProperty(KIT_PROPERTY_NO_TRACE, 1);
    }
    ~TraceExclusion() { Restore(); }
    void Restore()
    {
        if (added && KitBody::IsLive(body))
            body->RemoveProperty(KIT_PROPERTY_NO_TRACE);
        added = false;
    }

private:
    KitBody* body;
    bool added;
};

// Prefers the world that owns the level, otherwise the host world; with neither, it returns 0.
uint32_t FrameCounter(const HavokWorld* level)
{
    World* world = level && level->GetOwnerWorld() ? level->GetOwnerWorld() : GetHostWorld();
    return world ? world->frameCounter : 0;
}

// A draw of the C library's generator in [0, 1].
float RandomUnit()
{
    // Divides by 2147483647, which matches the stated [0, 1] range only when the library's
    // RAND_MAX has that value.
    return static_cast<float>(std::rand()) / 2147483647.0f;
}

} // namespace

// The exclusion covers the cast alone. hitBody is written even on a miss, and then it is null.
// fraction and floorNormal change only on a hit, which is why FindUnderBody saves and restores
// floorNormal.
template <class Collector>
bool PhysicsObject::CastFloorRay(const Vector3& from, const Vector3& to, float* fraction, bool fixedOnly,
                                 KitBody** hitBody)
{
    if (!body || !havokWorld)
        return false;
    KitRayHit hit;
    Collector collector(from, to, hit, fixedOnly);
    {
        TraceExclusion exclusion(body);
        havokWorld->GetKitWorld()->CastRay(from, to, collector);
    }
    if (hitBody)
        *hitBody = collector.GetHitBody();
    if (!collector.GetHitBody())
        return false;
    if (fraction)
        *fraction = hit.fraction;
    floorNormal = hit.normal.Normalized();
    return true;
}

// low and high are in units of r (size x 0.2), and the ray runs downward from high to low. At size
// 5, FloorCheck(-7, 4.5) casts from 4.5 above the body to 7 below it. The controller shortcut
// leaves fraction unwritten.
bool PhysicsObject::FloorCheck(float low, float high, float* fraction, bool fixedOnly, bool useController)
{
    if (useController && playerState && controller)
        return ControllerIsOnGround();
    if (!body)
        return false;
    const float r = size * 0.2f;
    const Vector3 p = body->GetPosition();
    return CastFloorRay<FloorCheckCollector>(p + Vector3(0.0f, high * r, 0.0f), p + Vector3(0.0f, low * r, 0.0f),
                                             fraction, fixedOnly, nullptr);
}

// Same geometry as FloorCheck but with the flying collector and without the controller shortcut.
bool PhysicsObject::FlyingCheck(float low, float high, float* fraction, bool fixedOnly)
{
    if (!body)
        return false;
    const float r = size * 0.2f;
    const Vector3 p = body->GetPosition();
    return CastFloorRay<FlyingCheckCollector>(p + Vector3(0.0f, high * r, 0.0f), p + Vector3(0.0f, low * r, 0.0f),
                                              fraction, fixedOnly, nullptr);
}

// extra is an absolute distance, not scaled by r. The ray runs from 4.5 r below the body to 7 r +
// extra below it, and the result is the body it hits, or null.
KitBody* PhysicsObject::FindUnderBody(float extra)
{
    if (!body)
        return nullptr;
    const float r = size * 0.2f;
    const Vector3 p = body->GetPosition();
    // The floor normal is the caller's to keep.
    const Vector3 keptNormal = floorNormal;
    KitBody* under = nullptr;
    CastFloorRay<FloorCheckCollector>(p - Vector3(0.0f, 4.5f * r, 0.0f), p - Vector3(0.0f, 7.0f * r + extra, 0.0f),
                                      nullptr, false, &under);
    floorNormal = keptNormal;
    return under;
}

bool PhysicsObject::JitterFloorCheck(float low, float high)
{
    if (!body)
        return false;
    // (A Model's ragdoll would be left out too; no model has one yet.)
    const float x = (RandomUnit() - 0.5f) * 4.0f;
    const float z = (RandomUnit() - 0.5f) * 4.0f;
    const float r = size * 0.2f;
    const Vector3 p = body->GetPosition();
    return CastFloorRay<FloorCheckCollector>(p + Vector3(x, high, z) * r, p + Vector3(x, low, z) * r, nullptr, false,
                                             nullptr);
}

void PhysicsObject::GrenadeTrace(Entity* owner)
{
    if (!owner || !body || !body->IsInWorld() || !havokWorld)
        return;
    const Vector3 a = owner->GetPosition();
    Vector3 to = GetPosition();
    if (a == to)
        return;
    Vector3 from = a;
    Vector3 v = body->GetLinearVelocity();
    const bool client = gEngine && gEngine->netManager && !gEngine->netManager->IsServer();
    PhysicsObjectWatch watch(owner, this);
    TraceExclusion exclusion(body);
    for (int i = 0; i < 10; ++i) {
        KitRayHit hit;
        GrenadeTraceCollector collector(from, to, hit, client);
        havokWorld->GetKitWorld()->CastRay(from, to, collector);
        KitBody* hitBody = collector.GetHitBody();
        if (!hitBody) {
            exclusion.Restore();
            SetPosition(to);
            if (i > 0)
                v *= 1.6f - body->GetFriction();
            body->SetLinearVelocity(v);
            return;
        }
        const Vector3 h = from + (to - from) * hit.fraction;
        const Vector3 n = hit.normal.Normalized();
        if (flags & FLAG_COLLISIONS) {
            Entity* other = hitBody->GetPropertyPointer<Entity>(KIT_PROPERTY_OWNER);
            gScript.SendGameMessage("COLLISION_WITH_OTHER_ENTITY", "%e,%f,%f,%f,%f,%f,%f,%e,%p,%p", owner,
                                    static_cast<double>(h.x), static_cast<double>(h.y), static_cast<double>(h.z),
                                    static_cast<double>(n.x), static_cast<double>(n.y), static_cast<double>(n.z),
                                    other, static_cast<void*>(body), static_cast<void*>(hitBody));
            // The handler may have deleted the grenade or its body.
            if (!watch.ObjectAlive())
                return;
        }
        // Mirror reflection: (0,-10,0) against the normal (0,1,0) becomes (0,10,0).
        v -= n * (2.0f * v.Dot(n));
        Vector3 rest = to - h;
        const float d = rest.Dot(n);
        to -= n * (2.0f * d);
        rest -= n * (2.0f * d);
        // The next segment starts at most 0.002 from the hit point, along the reflected rest of
        // the path.
        if (rest.Length() > 0.002f)
            rest *= 0.002f / rest.Length();
        from = h + rest;
    }
    exclusion.Restore();
    SetPosition(to);
    body->SetLinearVelocity(Vector3(0.0f, 0.0f, 0.0f));
}

void PhysicsObject::PreventWallPassing(Entity* owner)
{
    if (!owner || !playerState || !body || !body->IsInWorld() || !havokWorld)
        return;
    const uint32_t frame = FrameCounter(havokWorld);
    // The check only runs on directly consecutive frames. The unsigned subtraction means frame 0
    // compares against the largest value.
    const bool consecutive = playerState->lastWallCheckFrame == frame - 1;
    playerState->lastWallCheckFrame = frame;
    if (!consecutive)
        return;
    const Vector3 cur = body->GetPosition();
    if (!cur.IsValid())
        return;
    // lastPosition is kept in entity space, so the pivot offset is removed before it is compared
    // with the body.
    const Vector3 prev = playerState->lastPosition - GetPivotOffset();
    if (!prev.IsValid())
        return;
    const Vector3 d = cur - prev;
    // A move of 0.001 or less on every axis is not traced.
    if (!(std::fabs(d.x) > 0.001f || std::fabs(d.y) > 0.001f || std::fabs(d.z) > 0.001f))
        return;
    KitRayHit hit;
    WallThroughTraceCollector collector(prev, cur, hit);
    {
        TraceExclusion exclusion(body);
        havokWorld->GetKitWorld()->CastRay(prev, cur, collector);
    }
    // Any hit on the segment from the last position to the current one puts the body back and
    // stops it.
    if (!collector.GetHitBody())
        return;
    // Back where the body was (not one pivot offset away from it).
    body->SetPosition(prev);
    playerState->lastPosition = prev + GetPivotOffset();
    body->SetLinearVelocity(Vector3(0.0f, 0.0f, 0.0f));
}

bool PhysicsObject::CheckPosition()
{
    if (!body)
        return false;
    const float x = body->GetPosition().x;
    uint32_t bits;
    std::memcpy(&bits, &x, sizeof bits);
    // Only x is tested. Clearing the sign bit compares the magnitude's bit pattern, so infinities
    // and NaNs, as well as very large values, fall on the repair side.
    if ((bits & 0x7FFFFFFFu) < 0x7F000001u)
        return false;
    FixPositionByBruteForce();
    return true;
}

void PhysicsObject::FixPositionByBruteForce()
{
    Entity* owner = GetEntity();
    if (!body || !owner)
        return;
    Vector3 e = owner->GetPosition();
    // Moves each axis by up to ±0.05 around the entity's position before the body is put there.
    for (int k = 0; k < 3; ++k)
        e[k] += (2.0f * static_cast<float>(std::rand()) / 2147483648.0f - 1.0f) * 0.05f;
    PutBodyAtRest(e, owner->GetRotation());
}

// Expects a non-null body. The time-scale gravity action is added back only when it is not already
// in a world.
void PhysicsObject::PutBodyAtRest(const Vector3& e, const Quaternion& q)
{
    // The body is put right in place: out of the world (its actions leave
    // with it), a fresh pose at rest, and back with its actions.
    KitWorld* world = body->GetWorld();
    if (world)
        world->RemoveBody(body);
    body->SetRotation(q);
    body->SetPosition(e - GetPivotOffset());
    body->SetLinearVelocity(Vector3(0.0f, 0.0f, 0.0f));
    body->SetAngularVelocity(Vector3(0.0f, 0.0f, 0.0f));
    if (world) {
        world->AddBody(body);
        AddActionsToWorld();
        if (playerState && playerState->timeScaleGravity && !playerState->timeScaleGravity->GetWorld())
            world->AddAction(playerState->timeScaleGravity);
    }
}
