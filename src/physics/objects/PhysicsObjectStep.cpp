// The object in time: capped impulses with a queue for the rest, hits and
// spin, the per-frame update and the work after each physics step.
#include "physics/objects/PhysicsObject.h"

#include "engine/Engine.h"
#include "models/Model.h"
#include "net/manager/NetManager.h"
#include "physics/world/FlyingCheckCollector.h"
#include "physics/world/HavokWorld.h"
#include "physics/kit/KitBody.h"
#include "physics/objects/Missile.h"
#include "physics/kit/KitWorld.h"
#include "physics/world/PhysicsEngine.h"
#include "physics/objects/PhysicsObjectWatch.h"
#include "script/Script.h"
#include "world/Entity.h"

#include <cmath>
#include <cstdlib>

namespace {

// Distance from the origin past which Update sends IN_DEATH_ZONE and queues the body's removal.
const float kWorldLimit = 10000.0f;
// Upper bound on the length of the angular velocity that Hit leaves behind.
const float kMaxHitSpin = 30.0f;

// True on the server, or with no network at all.
bool IsServerSide()
{
    return !gEngine || !gEngine->netManager || gEngine->netManager->IsServer();
}

void ApplyTo(KitBody* body, const Vector3& impulse, const PendingImpulse& at)
{
    if (at.hasPoint)
        body->ApplyImpulseAt(impulse, at.point);
    else
        body->ApplyLinearImpulse(impulse);
}

} // namespace

// The cap is 500 up to mass 80 and grows in proportion above it, so mass 160 gives 1000. Without a
// body the mass counts as 0, which gives 500. For players it is divided by a positive time scale,
// so 80 kg at scale 2 gives 250.
float PhysicsObject::GetImpulseCap() const
{
    const float m = body ? body->GetMass() : 0.0f;
    float cap = m <= 80.0f ? 500.0f : 500.0f * m / 80.0f;
    if (playerState && gEngine && gEngine->timeScale > 0.0)
        cap = static_cast<float>(cap / gEngine->timeScale);
    return cap;
}

// Keyframed bodies and non-finite impulses are ignored. An impulse within the cap is applied at
// once. A larger one is clamped to 10 x cap: one cap now and the rest queued. Example with cap
// 500: 2000 applies 500 and queues 1500, while 8000 applies 500 and queues 4500.
void PhysicsObject::ApplyImpulse(const Vector3& impulse, const Vector3* point)
{
    if (!body || body->IsKeyframed())
        return;
    const float cap = GetImpulseCap();
    const float length = impulse.Length();
    if (!std::isfinite(length))
        return;
    PendingImpulse at;
    at.hasPoint = point ? 1 : 0;
    if (point)
        at.point = *point;
    if (length <= cap) {
        ApplyTo(body, impulse, at);
        return;
    }
    const float total = length < 10.0f * cap ? length : 10.0f * cap;
    PendingImpulse* node = new PendingImpulse(at);
    node->direction = impulse * (1.0f / length);
    node->remaining = total - cap;
    // New entries go to the front of the list. The application point is copied into the node.
    node->next = pendingImpulses;
    pendingImpulses = node;
    ApplyTo(body, node->direction * cap, at);
}

// Each queued impulse gets up to one full cap per call; the cap is not shared among entries. A
// body that is gone or keyframed discards the whole queue.
void PhysicsObject::ApplyPendingImpulses()
{
    if (!pendingImpulses)
        return;
    if (!body || body->IsKeyframed()) {
        ClearPendingImpulses();
        return;
    }
    const float cap = GetImpulseCap();
    PendingImpulse** link = &pendingImpulses;
    // The link only advances past a node that stays, so removing a node leaves the link pointing
    // at its successor.
    while (PendingImpulse* node = *link) {
        if (cap >= node->remaining) {
            ApplyTo(body, node->direction * node->remaining, *node);
            *link = node->next;
            delete node;
        } else {
            ApplyTo(body, node->direction * cap, *node);
            node->remaining -= cap;
            link = &node->next;
        }
    }
}

void PhysicsObject::ClearPendingImpulses()
{
    while (PendingImpulse* node = pendingImpulses) {
        pendingImpulses = node->next;
        delete node;
    }
}

void PhysicsObject::Impulse(const Vector3& point, const Vector3& impulse)
{
    if (body)
        ApplyImpulse(impulse, &point);
}

// Players with a controller get knockback as velocity, scaled by KnockbackMultiplier (0 without an
// engine). Other objects get an impulse at the point.
void PhysicsObject::Hit(const Vector3& point, const Vector3& impulse)
{
    if (!body)
        return;
    const Vector3 a0 = body->GetAngularVelocity();
    if (playerState && controller) {
        const float knockback = havokWorld && havokWorld->GetEngine()
                                    ? havokWorld->GetEngine()->tuning.multiPlayerMove.KnockbackMultiplier
                                    : 0.0f;
        ControllerAddVelocity(impulse * knockback);
    } else {
        ApplyImpulse(impulse, &point);
    }
    const Vector3 a1 = body->GetAngularVelocity();
    // Negates the spin change the hit made: a0 (0,1,0) and a1 (0,3,0) give (0,-1,0), which is then
    // capped at kMaxHitSpin.
    Vector3 w = a0 - (a1 - a0);
    const float length = w.Length();
    if (length > kMaxHitSpin)
        w *= kMaxHitSpin / length;
    body->SetAngularVelocity(w);
}

void PhysicsObject::Rotate(const Vector3& angularImpulse)
{
    if (body)
        body->ApplyAngularImpulse(angularImpulse);
}

// Adds 0.03 x the vertical part of the cross product of the horizontal lever arm (from the centre
// of mass) and the horizontal direction. PostStepUpdate zeroes the sum after each step.
void PhysicsObject::AccumulateRotation(const Vector3& point, const Vector3& direction)
{
    if (!body)
        return;
    const Vector3 c = body->GetCenterOfMass();
    const Vector3 a(point.x - c.x, 0.0f, point.z - c.z);
    const Vector3 b(direction.x, 0.0f, direction.z);
    spin += 0.03f * a.Cross(b).y;
}

void PhysicsObject::ApplyAccumulatedRotation()
{
    if (!body)
        return;
    // A spin under 10 in size is multiplied by ten on roughly one call in eight. Everything is
    // then clamped to ±50 and set as pure vertical spin, which drops any x and z rotation.
    if (std::fabs(spin) < 10.0f && std::rand() % 8 == 0)
        spin *= 10.0f;
    if (spin > 50.0f)
        spin = 50.0f;
    else if (spin < -50.0f)
        spin = -50.0f;
    body->SetAngularVelocity(Vector3(0.0f, spin, 0.0f));
}

// Missiles, grenades and players run their own work first. Steered objects then copy the entity
// pose onto the body. All others copy the body pose onto the entity, but only when jointIndex is
// 255 and the body is in a world.
void PhysicsObject::Update()
{
    if (!body)
        return;
    Entity* owner = GetEntity();
    if (!owner)
        return;
    if (missile) {
        missile->Update();
    } else if (flags & FLAG_GRENADE) {
        GrenadeTrace(owner);
    } else if (flags & FLAG_PLAYER) {
        if (controller) {
            // The prediction may land the player (a message to the scripts).
            PhysicsObjectWatch watch(owner, this);
            const PhysicsEngine* engine = havokWorld ? havokWorld->GetEngine() : nullptr;
            ControllerPredictMove(engine && engine->tuning.cfg.NetcodeEnemyPredictionInterpolation);
            if (!watch.ObjectAlive())
                return;
        } else if (IsServerSide() && body->GetFilterInfo() != 7) {
            PreventWallPassing(owner);
        }
    }
    if (flags & FLAG_ENTITY_STEERED) {
        if (!body->IsInWorld())
            return;
        RestoreFiniteBody(owner);
        const Vector3 e = owner->GetWorldPosition();
        const Quaternion q = owner->GetMatrixRotation();
        body->SetPosition(e - GetPivotOffset());
        body->SetRotation(q);
        if (playerState)
            playerState->lastPosition = e;
        return;
    }
    if (!body->IsInWorld() || static_cast<uint8_t>(owner->jointIndex) != 255)
        return;
    RestoreFiniteBody(owner);
    const Vector3 p = body->GetPosition();
    // The message handler runs before removal; if the object survives, its body is queued for
    // removal and the entity still takes the body pose below.
    if (p.Length() > kWorldLimit) {
        const Vector3 at = GetPosition();
        PhysicsObjectWatch watch(owner, this);
        gScript.SendGameMessage("IN_DEATH_ZONE", "%e,%f,%f,%f,%s", owner, static_cast<double>(at.x),
                                static_cast<double>(at.y), static_cast<double>(at.z), "havok");
        // The handler may have deleted the entity, the object or its body.
        if (!watch.ObjectAlive())
            return;
        KitBody* leaving = body;
        HavokWorld* world = havokWorld;
        owner->deathZoneTest = 0;
        if (world)
            world->QueueRemoval(leaving);
    }
    owner->SetPosRot(body->GetPosition() + GetPivotOffset(), body->GetRotation());
}

// The time is accumulated before the body checks, so a player's step time grows even while its
// body is outside the world.
void PhysicsObject::PostStepUpdate(float dt)
{
    if (playerState)
        playerState->stepTimeAccumulator += dt;
    if (!body || !body->IsInWorld())
        return;
    spin = 0.0f;
    if (pendingImpulses)
        ApplyPendingImpulses();
    // An inactive body with filter info 8 stops here. Filter info 4 or 23 is woken up.
    if (!body->IsActive()) {
        const uint32_t info = body->GetFilterInfo();
        if (info == 8)
            return;
        if (info == 4 || info == 23)
            body->Activate();
    }
    if (!(flags & FLAG_MONSTER) || (flags & FLAG_ENTITY_STEERED))
        return;
    Entity* owner = GetEntity();
    if (!owner)
        return;
    if (Model* model = owner->AsModel())
        if (model->IsRagdoll())
            return;
    monsterOnFloor = 0;
    const Vector3 v = body->GetLinearVelocity();
    // The ray runs from 4.5 r above the body down to (5.5 + 1.5/r) r below it. Missing the floor
    // while sinking faster than 0.01 clears the monster's move velocity.
    if (monsterAlwaysOnFloor) {
        monsterOnFloor = 1;
    } else {
        const float r = size * 0.2f;
        if (FlyingCheck(-5.5f - 1.5f / r, 4.5f, nullptr, false))
            monsterOnFloor = 1;
        else if (v.y < -0.01f)
            monsterMoveVelocity = Vector3(0.0f, 0.0f, 0.0f);
    }
    if (flags & FLAG_FLYING)
        return;
    // Keeps k times whatever the body gained beyond the last move velocity. Vertically this only
    // applies when rising or without gravity, so a fall keeps full speed. Example with k 0.5, x
    // velocity 6, previous move 4 and new move 5: d.x is 1, giving 6.
    const float k = monsterMovementConst;
    Vector3 d = v - previousMonsterMoveVelocity;
    d.x *= k;
    d.z *= k;
    if (d.y > 0.0f || GetGravity().y == 0.0f)
        d.y *= k;
    previousMonsterMoveVelocity = monsterMoveVelocity;
    body->SetLinearVelocity(monsterMoveVelocity + d);
}
