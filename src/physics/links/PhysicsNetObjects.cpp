/*
 * Serves the network layer's per-entity physics. It creates and deletes an entity's physics
 * object, reads and writes its properties, and copies missile flight and player-controller state
 * into the snapshot records and back. Small helpers lead from an entity to its PhysicsObject, and
 * from that to a Missile or PlayerController, yielding null when a link is missing. The create,
 * missile and player calls check for the object; the plain property accessors do not, so the
 * entity must have one (HasObject tells).
 */
#include "physics/links/PhysicsNetObjects.h"

#include "engine/Engine.h"
#include "net/channel/PlayerInput.h"
#include "net/channel/PlayerMoveSnapshot.h"
#include "physics/objects/Missile.h"
#include "physics/objects/PhysicsObject.h"
#include "physics/world/PhysicsWorld.h"
#include "physics/movement/PlayerController.h"
#include "world/Entity.h"
#include "world/World.h"

namespace {

PhysicsObject* Of(Entity* entity)
{
    return entity ? entity->physicsObject : nullptr;
}

PlayerController* ControllerOf(Entity* entity)
{
    PhysicsObject* object = Of(entity);
    return object ? object->controller : nullptr;
}

Missile* MissileOf(Entity* entity)
{
    PhysicsObject* object = Of(entity);
    return object ? object->missile : nullptr;
}

uint8_t Bit(bool on, int bit)
{
    // Example: Bit(true, 6) is 64 and Bit(false, 6) is 0.
    return static_cast<uint8_t>(on ? 1 << bit : 0);
}

} // namespace

PhysicsNetObjects* PhysicsNetObjects::Get()
{
    static PhysicsNetObjects hooks;
    return &hooks;
}

bool PhysicsNetObjects::HasObject(Entity* entity)
{
    return Of(entity) != nullptr;
}

bool PhysicsNetObjects::CreateObject(Entity* entity, const Vector3& position, const Quaternion& rotation, int type,
                                     float size, int group)
{
    // The record placed the entity there just before.
    (void)position, (void)rotation;
    // The position and rotation arguments are not used; success is judged only by whether an
    // object exists afterwards.
    entity->CreatePhysicsObject(type, size, group, 0);
    return Of(entity) != nullptr;
}

bool PhysicsNetObjects::CreatePlayerObject(Entity* entity)
{
    // Success is judged the same way as in CreateObject.
    entity->CreatePhysicsObject(100, 1.0f, -1, 0);
    return Of(entity) != nullptr;
}

void PhysicsNetObjects::DeleteObject(Entity* entity)
{
    entity->DeletePhysicsObject();
}

int16_t PhysicsNetObjects::GetNetId(Entity* entity)
{
    // -1 when the entity is null or has no object.
    return Of(entity) ? Of(entity)->GetNetId() : -1;
}

Entity* PhysicsNetObjects::FindEntityByObjectId(int16_t id)
{
    World* world = gEngine ? gEngine->world : nullptr;
    // Looks only in the Engine's current world; null when there is no Engine, world or physics
    // world.
    return world && world->physicsWorld ? world->physicsWorld->GetActiveMeshEntity(id) : nullptr;
}

bool PhysicsNetObjects::IsPlayer(Entity* entity)
{
    return Of(entity) && Of(entity)->IsPlayer();
}

// These accessors dereference Of(entity) without a check, so they need an entity that has a
// physics object.
uint16_t PhysicsNetObjects::GetFlags(Entity* entity) { return static_cast<uint16_t>(Of(entity)->flags); }
void PhysicsNetObjects::SetFlags(Entity* entity, uint16_t flags) { Of(entity)->flags = flags; }
uint8_t PhysicsNetObjects::GetType(Entity* entity) { return static_cast<uint8_t>(Of(entity)->GetType()); }
float PhysicsNetObjects::GetSize(Entity* entity) { return Of(entity)->GetSize(); }
int8_t PhysicsNetObjects::GetFreedomOfRotation(Entity* entity)
{
    return static_cast<int8_t>(Of(entity)->GetFreedomOfRotation());
}
void PhysicsNetObjects::SetFreedomOfRotation(Entity* entity, int8_t mode, float factor)
{
    Of(entity)->SetFreedomOfRotation(mode, factor);
}
float PhysicsNetObjects::GetMass(Entity* entity) { return Of(entity)->GetMass(); }
void PhysicsNetObjects::SetMass(Entity* entity, float mass) { Of(entity)->SetMass(mass); }
float PhysicsNetObjects::GetFriction(Entity* entity) { return Of(entity)->GetFriction(); }
void PhysicsNetObjects::SetFriction(Entity* entity, float friction) { Of(entity)->SetFriction(friction); }
float PhysicsNetObjects::GetRestitution(Entity* entity) { return Of(entity)->GetRestitution(); }
void PhysicsNetObjects::SetRestitution(Entity* entity, float restitution) { Of(entity)->SetRestitution(restitution); }
float PhysicsNetObjects::GetLinearDamping(Entity* entity) { return Of(entity)->GetLinearDamping(); }
bool PhysicsNetObjects::IsPinned(Entity* entity) { return Of(entity)->IsPinned(); }
void PhysicsNetObjects::SetPinned(Entity* entity, bool pinned) { Of(entity)->SetPinned(pinned); }
uint8_t PhysicsNetObjects::GetCollisionGroup(Entity* entity)
{
    return static_cast<uint8_t>(Of(entity)->GetCollisionGroup());
}
void PhysicsNetObjects::SetCollisionGroup(Entity* entity, uint8_t group) { Of(entity)->SetCollisionGroup(group); }
Vector3 PhysicsNetObjects::GetGravity(Entity* entity) { return Of(entity)->GetGravity(); }
void PhysicsNetObjects::EnableGravity(Entity* entity, bool on) { Of(entity)->EnableGravity(on); }

Vector3 PhysicsNetObjects::GetPosition(Entity* entity) { return Of(entity)->GetPosition(); }
void PhysicsNetObjects::SetPosition(Entity* entity, const Vector3& position) { Of(entity)->SetPosition(position); }
Quaternion PhysicsNetObjects::GetRotation(Entity* entity) { return Of(entity)->GetRotation(); }
void PhysicsNetObjects::SetRotation(Entity* entity, const Quaternion& rotation) { Of(entity)->SetRotation(rotation); }
Vector3 PhysicsNetObjects::GetVelocity(Entity* entity) { return Of(entity)->GetVelocity(); }
void PhysicsNetObjects::SetVelocity(Entity* entity, const Vector3& velocity) { Of(entity)->SetVelocity(velocity); }
Vector3 PhysicsNetObjects::GetAngularVelocity(Entity* entity) { return Of(entity)->GetAngularVelocity(); }
void PhysicsNetObjects::SetAngularVelocity(Entity* entity, const Vector3& velocity)
{
    Of(entity)->SetAngularVelocity(velocity);
}

bool PhysicsNetObjects::GetMissile(Entity* entity, NetMissileState& out)
{
    Missile* m = MissileOf(entity);
    if (!m)
        return false;
    const MissileFlight& flight = m->GetFlight();
    out.position = flight.position;
    for (int i = 0; i < 3; ++i)
        out.velocity[i] = flight.velocity[i];
    out.flags = flight.flags;
    out.flightTime = flight.flightTime;
    // Each output field pairs with the matching setter in SetMissileState, so a state read here
    // and written back restores these four values.
    out.gravityFactor = m->GetElasticity();
    out.friction = m->GetBounceFriction();
    out.linearDamping = m->GetLinearDamping();
    out.angularVelocity = m->GetAngularVelocity();
    return true;
}

void PhysicsNetObjects::SetMissileState(Entity* entity, const NetMissileState& state)
{
    Missile* m = MissileOf(entity);
    if (!m)
        return;
    // The position is taken as it comes: the next step's position fix
    // decides whether it is free.
    MissileFlight& flight = m->GetFlight();
    // flight is bound to the missile's own flight state, so these writes change the missile
    // directly.
    flight.position = state.position;
    for (int i = 0; i < 3; ++i)
        flight.velocity[i] = state.velocity[i];
    flight.flags = state.flags;
    flight.flightTime = state.flightTime;
    m->SetElasticity(state.gravityFactor);
    m->SetBounceFriction(state.friction);
    m->SetLinearDamping(state.linearDamping);
    m->SetAngularVelocity(state.angularVelocity);
}

void PhysicsNetObjects::MakeMissile(Entity* entity, int kind)
{
    if (Of(entity))
        Of(entity)->SetMissile(kind);
}

bool PhysicsNetObjects::StepMissile(Entity* entity, uint32_t milliseconds)
{
    // The catch-up steps of a creation record; a hit handler may delete the
    // missile, which ends them.
    Missile* m = MissileOf(entity);
    // False when the entity has no missile; otherwise Step's own result.
    return m && m->Step(static_cast<int>(milliseconds));
}

bool PhysicsNetObjects::GetPlayerMove(Entity* entity, PlayerMoveSnapshot& out)
{
    PlayerController* c = ControllerOf(entity);
    if (!c)
        return false;
    for (int i = 0; i < 3; ++i)
        out.velocity[i] = c->quantizedVelocity[i];
    out.lastStepHeight = c->state.stepHeight;
    out.position = c->state.position;
    out.speed = c->speed;
    out.msSinceLanded = c->sinceLanded;
    out.msSinceJumped = c->sinceJumped;
    out.msSinceExplosion = c->sinceExplosion;
    // The low five bits hold jumpAction, with onGround at bit 5, hasJumpVector at bit 6 and
    // canBunnyHop at bit 7. Example: jumpAction 3 with onGround and canBunnyHop set packs to
    // 3+32+128 = 163. A jumpAction above 31 loses its high bits.
    out.flags1 = static_cast<uint8_t>((c->jumpAction & 31) | Bit(c->onGround, 5) | Bit(c->hasJumpVector, 6) |
                                      Bit(c->canBunnyHop, 7));
    // Same layout, with lastNonZeroAction in the low five bits, falling at bit 5 and
    // jumpInvalidation at bit 6; bit 7 stays 0.
    out.flags2 = static_cast<uint8_t>((c->lastNonZeroAction & 31) | Bit(c->falling, 5) | Bit(c->jumpInvalidation, 6));
    out.mpByte = c->mpByte;
    out.influenceCount = c->externalInfluence;
    return true;
}

// fields picks how much is applied. MPByte sets only mpByte, Remote adds velocity and position,
// and any other mode sets everything.
void PhysicsNetObjects::SetPlayerMove(Entity* entity, const PlayerMoveSnapshot& move, PlayerMoveFields fields)
{
    PlayerController* c = ControllerOf(entity);
    if (!c)
        return;
    // Written before any early return, so every mode applies it.
    c->mpByte = move.mpByte;
    if (fields == PlayerMoveFields::MPByte)
        return;
    for (int i = 0; i < 3; ++i)
        c->quantizedVelocity[i] = move.velocity[i];
    // Runs after the quantized velocity is copied, so the live velocity comes from the new values.
    c->state.velocity = c->DequantizeVelocity();
    c->state.position = move.position;
    if (fields == PlayerMoveFields::Remote)
        return;
    c->state.stepHeight = move.lastStepHeight;
    c->speed = move.speed;
    c->sinceLanded = move.msSinceLanded;
    c->sinceJumped = move.msSinceJumped;
    c->sinceExplosion = move.msSinceExplosion;
    // Unpacks what GetPlayerMove packed: 163 gives jumpAction 3, onGround 1, hasJumpVector 0 and
    // canBunnyHop 1.
    c->jumpAction = move.flags1 & 31;
    c->onGround = (move.flags1 >> 5) & 1;
    c->hasJumpVector = (move.flags1 >> 6) & 1;
    c->canBunnyHop = (move.flags1 >> 7) & 1;
    c->lastNonZeroAction = move.flags2 & 31;
    c->falling = (move.flags2 >> 5) & 1;
    c->jumpInvalidation = (move.flags2 >> 6) & 1;
}

bool PhysicsNetObjects::GetPlayerInput(Entity* entity, PlayerInput& out)
{
    PlayerController* c = ControllerOf(entity);
    if (!c)
        return false;
    out = c->liveInput;
    return true;
}

void PhysicsNetObjects::SetPlayerInput(Entity* entity, const PlayerInput& input)
{
    PlayerController* c = ControllerOf(entity);
    if (!c)
        return;
    c->liveInput = input;
    // The object's action bits are set from the input as well as the controller's copy, and only
    // for entities that have a controller.
    Of(entity)->actionBits = input.actions;
}

void PhysicsNetObjects::RunPlayerInput(Entity* entity, const PlayerInput& input, bool resetYaw, bool stampTime)
{
    if (Of(entity))
        Of(entity)->RunNetPlayerInput(&input, resetYaw, stampTime);
}

void PhysicsNetObjects::SyncPlayerController(Entity* entity)
{
    if (Of(entity))
        Of(entity)->SyncPlayerController();
}

void PhysicsNetObjects::SetPlayerInputTime(Entity* entity, uint32_t time)
{
    if (Of(entity))
        Of(entity)->SetPlayerInputTime(time);
}

void PhysicsNetObjects::MarkPlayerInfluenced(Entity* entity)
{
    if (Of(entity))
        Of(entity)->MarkPlayerInfluenced();
}
