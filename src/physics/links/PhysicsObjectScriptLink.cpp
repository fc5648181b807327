/*
 * Implements the script-facing operations on one physics object, almost all of them direct
 * forwards to PhysicsObject or raw reads and writes of its fields. Unlike the level world's link,
 * nothing here checks the object for null, so a script caller must pass a live object. A few
 * methods add logic of their own. The traces copy a hit into the script's result only on success,
 * and the level-mesh trace first finds the mesh's body in the world's physics world. The checks
 * that need a body treat a missing body as fixed or not flying.
 */
#include "physics/links/PhysicsObjectScriptLink.h"

#include "physics/kit/KitBody.h"
#include "physics/objects/PhysicsObject.h"
#include "physics/world/PhysicsWorld.h"
#include "physics/links/ScriptTraceCopy.h"
#include "world/World.h"
#include "world/WorldMesh.h"

// This follows the same pattern as the other links: a function-local static built on the first
// call and shared by every caller.
PhysicsObjectScriptLink* PhysicsObjectScriptLink::Get()
{
    static PhysicsObjectScriptLink link;
    return &link;
}

float PhysicsObjectScriptLink::GetMaxSphereRay(PhysicsObject* o)
{
    return o->GetMaxSphereRay();
}

void PhysicsObjectScriptLink::Activate(PhysicsObject* o, bool on)
{
    o->Activate(on);
}

bool PhysicsObjectScriptLink::IsActive(PhysicsObject* o)
{
    return o->IsActive();
}

void PhysicsObjectScriptLink::Enable(PhysicsObject* o, bool on)
{
    o->Enable(on);
}

void PhysicsObjectScriptLink::SetMonsterMovement(PhysicsObject* o, const Vector3& v)
{
    // The velocity is only stored, and nothing in this method applies it to the body.
    o->monsterMoveVelocity = v;
}

void PhysicsObjectScriptLink::SetMonsterMovementConst(PhysicsObject* o, float value, bool alwaysOnFloor)
{
    o->monsterMovementConst = value;
    // The flag is kept as 0 or 1 rather than as a bool.
    o->monsterAlwaysOnFloor = alwaysOnFloor ? 1 : 0;
}

void PhysicsObjectScriptLink::Rotate(PhysicsObject* o, const Vector3& v)
{
    o->Rotate(v);
}

void PhysicsObjectScriptLink::SetSightParams(PhysicsObject* o, float range, float nearDistance, float horizontal,
                                             float vertical)
{
    // These are the same fields that PhysicsObjectLink::GetSightParams hands out, together with
    // the object's size.
    o->sightRange = range;
    o->sightNearDistance = nearDistance;
    o->sightHorizontalHalfAngle = horizontal;
    o->sightVerticalAngle = vertical;
}

Vector3 PhysicsObjectScriptLink::GetPawnFloorPos(PhysicsObject* o)
{
    return o->GetPawnFloorPos();
}

Vector3 PhysicsObjectScriptLink::GetPawnHeadPos(PhysicsObject* o)
{
    return o->GetPawnHeadPos();
}

void PhysicsObjectScriptLink::SetPawnHeadPos(PhysicsObject* o, const Vector3& head)
{
    o->SetPawnHeadPos(head);
}

void PhysicsObjectScriptLink::Hit(PhysicsObject* o, const Vector3& point, const Vector3& impulse)
{
    o->Hit(point, impulse);
}

void PhysicsObjectScriptLink::AccumulateRotation(PhysicsObject* o, const Vector3& point, const Vector3& direction)
{
    o->AccumulateRotation(point, direction);
}

void PhysicsObjectScriptLink::Impulse(PhysicsObject* o, const Vector3& point, const Vector3& impulse)
{
    o->Impulse(point, impulse);
}

void PhysicsObjectScriptLink::EnableGravity(PhysicsObject* o, bool on)
{
    o->EnableGravity(on);
}

void PhysicsObjectScriptLink::SetGravity(PhysicsObject* o, const Vector3& g)
{
    o->SetGravity(g);
}

void PhysicsObjectScriptLink::EnableSpeedDamping(PhysicsObject* o, bool on, float maxSpeed, float dampAbove,
                                                 float damping)
{
    // All four values go straight to the object, and they are passed even when on is false.
    o->EnableSpeedDamping(on, maxSpeed, dampAbove, damping);
}

void PhysicsObjectScriptLink::MaintainLinearMovement(PhysicsObject* o, bool on, const Vector3& direction,
                                                     bool byImpulses)
{
    o->MaintainLinearMovement(on, direction, byImpulses);
}

void PhysicsObjectScriptLink::MaintainPosition(PhysicsObject* o, bool on, const Vector3& target, float strength)
{
    o->MaintainPosition(on, target, strength);
}

void PhysicsObjectScriptLink::MaintainVelocity(PhysicsObject* o, bool on, const Vector3& target, float strength)
{
    o->MaintainVelocity(on, target, strength);
}

void PhysicsObjectScriptLink::MaintainAngularVelocity(PhysicsObject* o, bool on, const Vector3& target,
                                                      float strength)
{
    o->MaintainAngularVelocity(on, target, strength);
}

void PhysicsObjectScriptLink::SetAsTransporter(PhysicsObject* o, bool on, const Vector3& velocity, float strength)
{
    o->SetAsTransporter(on, velocity, strength);
}

void PhysicsObjectScriptLink::SetFreedomOfRotation(PhysicsObject* o, int mode, float factor)
{
    o->SetFreedomOfRotation(mode, factor);
}

void PhysicsObjectScriptLink::SetFriction(PhysicsObject* o, float value)
{
    o->SetFriction(value);
}

void PhysicsObjectScriptLink::SetRestitution(PhysicsObject* o, float value)
{
    o->SetRestitution(value);
}

void PhysicsObjectScriptLink::SetMass(PhysicsObject* o, float value)
{
    o->SetMass(value);
}

float PhysicsObjectScriptLink::GetMass(PhysicsObject* o)
{
    return o->GetMass();
}

void PhysicsObjectScriptLink::ScaleInertiaTensor(PhysicsObject* o, float factor)
{
    o->ScaleInertiaTensor(factor);
}

void PhysicsObjectScriptLink::SetHardDeactivator(PhysicsObject* o)
{
    o->SetHardDeactivator();
}

uint32_t PhysicsObjectScriptLink::GetFlags(PhysicsObject* o)
{
    return o->flags;
}

void PhysicsObjectScriptLink::SetFlags(PhysicsObject* o, uint32_t flags)
{
    // This replaces every bit at once, so changing one bit means reading with GetFlags, altering
    // it and writing it back.
    o->flags = flags;
}

int PhysicsObjectScriptLink::GetCollisionGroup(PhysicsObject* o)
{
    return static_cast<int>(o->GetCollisionGroup());
}

void PhysicsObjectScriptLink::SetCollisionGroup(PhysicsObject* o, int group)
{
    // The int converts to uint32_t by wrapping, so -1 becomes 4294967295, and GetCollisionGroup
    // casts it back to int.
    o->SetCollisionGroup(static_cast<uint32_t>(group));
}

void PhysicsObjectScriptLink::SetLinearDamping(PhysicsObject* o, float value)
{
    o->SetLinearDamping(value);
}

void PhysicsObjectScriptLink::SetAngularDamping(PhysicsObject* o, float value)
{
    o->SetAngularDamping(value);
}

float PhysicsObjectScriptLink::GetLinearDamping(PhysicsObject* o)
{
    return o->GetLinearDamping();
}

float PhysicsObjectScriptLink::GetAngularDamping(PhysicsObject* o)
{
    return o->GetAngularDamping();
}

void PhysicsObjectScriptLink::SetPlayerFlying(PhysicsObject* o, float value)
{
    o->SetPlayerFlying(value);
}

void PhysicsObjectScriptLink::SetPinned(PhysicsObject* o, bool pinned)
{
    o->SetPinned(pinned);
}

bool PhysicsObjectScriptLink::IsPinned(PhysicsObject* o)
{
    return o->IsPinned();
}

bool PhysicsObjectScriptLink::IsFlying(PhysicsObject* o, float low, float high)
{
    // An object without a body reports not flying, and FlyingCheck is never called for it.
    return o->GetPhysicsBody() && o->FlyingCheck(low, high, nullptr, false);
}

bool PhysicsObjectScriptLink::IsOnFloor(PhysicsObject* o, Vector3& normal)
{
    // The normal is written even when the object is not on the floor, and then it holds whatever
    // floorNormal contains.
    normal = o->floorNormal;
    return o->monsterOnFloor != 0;
}

bool PhysicsObjectScriptLink::IsOnLadder(PhysicsObject* o)
{
    return o->onLadder != 0;
}

uint32_t PhysicsObjectScriptLink::GetActionBits(PhysicsObject* o)
{
    return o->actionBits;
}

void PhysicsObjectScriptLink::SetActionBits(PhysicsObject* o, uint32_t bits)
{
    // This is the same field that RunPlayerInput in the player entries overwrites before each run.
    o->actionBits = bits;
}

void PhysicsObjectScriptLink::MoveCenterOfMass(PhysicsObject* o, const Vector3& offset)
{
    o->MoveCenterOfMass(offset);
}

// The body comes back as an untyped pointer, and IsFlying and IsFixed test it for null.
void* PhysicsObjectScriptLink::GetPhysicsBody(PhysicsObject* o)
{
    return o->GetPhysicsBody();
}

bool PhysicsObjectScriptLink::LineTrace(PhysicsObject* o, const Vector3& from, const Vector3& to, ScriptTraceHit& hit)
{
    // The result is zero-initialized so fields the trace does not fill hold no leftover values.
    // The hit is written only when the trace succeeds.
    TraceResult result{};
    if (!o->LineTrace(from, to, result))
        return false;
    CopyTraceHit(result, hit);
    return true;
}

bool PhysicsObjectScriptLink::LineTraceLevelMesh(World* world, WorldMesh* mesh, const Vector3& from, const Vector3& to,
                                                 ScriptTraceHit& hit)
{
    // A null world, a world without a physics world, or a mesh with no body gives false and leaves
    // hit untouched.
    KitBody* body = world && world->physicsWorld ? world->physicsWorld->FindMeshBody(mesh) : nullptr;
    if (!body)
        return false;
    TraceResult result{};
    if (!PhysicsObject::LineTraceBody(body, from, to, result))
        return false;
    CopyTraceHit(result, hit);
    return true;
}

void PhysicsObjectScriptLink::SetPlayerShocked(PhysicsObject* o)
{
    o->SetPlayerShocked();
}

bool PhysicsObjectScriptLink::JumpedInLastAction(PhysicsObject* o)
{
    return o->JumpedInLastAction();
}

bool PhysicsObjectScriptLink::IsFixed(PhysicsObject* o)
{
    // An object without a body counts as fixed, and IsFixed is asked only when a body exists.
    return !o->GetPhysicsBody() || o->IsFixed();
}

void PhysicsObjectScriptLink::SetMissile(PhysicsObject* o, int kind)
{
    o->SetMissile(kind);
}

void PhysicsObjectScriptLink::HideFromPrediction(PhysicsObject* o)
{
    o->HideFromPrediction();
}

void PhysicsObjectScriptLink::ExecAction(PhysicsObject* o, const Vector3& first, const Vector3& second)
{
    o->ExecAction(first, second);
}

void PhysicsObjectScriptLink::AttachToUnderBody(PhysicsObject* o)
{
    o->AttachToUnderBody();
}

void PhysicsObjectScriptLink::DetachFromUnderBody(PhysicsObject* o)
{
    o->DetachFromUnderBody();
}
