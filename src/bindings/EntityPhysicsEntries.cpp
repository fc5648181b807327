// ENTITY entries for an entity's physics object: creation, tuning, pushes and
// queries. Each looks up the entity, reads its arguments with their defaults
// and hands one operation to ScriptPhysicsObjectHooks; without the entity or its
// object a setter does nothing and a getter gives the absent object's answer.
#include "bindings/EntityEntries.h"

#include "bindings/ScriptPhysicsObjectHooks.h"
#include "bindings/ScriptBodies.h"
#include "bindings/ScriptFiniteArgs.h"
#include "bindings/ScriptLibraries.h"
#include "bindings/ScriptMath.h"
#include "bindings/ScriptPhysicsHooks.h"
#include "engine/Engine.h"
#include "models/Model.h"
#include "script/Script.h"
#include "world/Entity.h"
#include "world/WorldMesh.h"

#include <cstdint>

namespace {

constexpr float kPi = 3.1415927f;

ScriptPhysicsObjectHooks& Objects()
{
    return ScriptPhysicsObjectHooks::Get();
}

// The physics object of the entity at the argument position, or null.
PhysicsObject* ObjectArg(Script& script, int position)
{
    Entity* e = EntityArg(script, position);
    return e ? e->physicsObject : nullptr;
}

// Pushes whose strength is 0.01 or less or 10000 or more are dropped: they
// come from broken maths in the scripts, not from the game.
bool IsSensiblePush(const Vector3& v)
{
    float length = v.Length();
    return length > 0.01f && length < 10000.0f;
}

// Sets or clears flag bits of the object.
void SwitchFlags(PhysicsObject* object, uint32_t bits, bool on)
{
    uint32_t flags = Objects().GetFlags(object);
    Objects().SetFlags(object, on ? (flags | bits) : (flags & ~bits));
}

int PushBool(Script& script, bool value)
{
    script.PushBool(value);
    return 1;
}

int PushFloat(Script& script, float value)
{
    script.PushFloat(value);
    return 1;
}

// Entries taking the entity and one bool.
template <void (ScriptPhysicsObjectHooks::*Call)(PhysicsObject*, bool), bool Default>
int BoolSetter(lua_State* L)
{
    Script script(L, 0);
    PhysicsObject* object = ObjectArg(script, 1);
    bool on = script.GetBool(2, Default);
    if (object)
        (Objects().*Call)(object, on);
    return 0;
}

// Entries taking the entity and one float.
// (The defaults are arguments: float template parameters need a newer clang.)
template <void (ScriptPhysicsObjectHooks::*Call)(PhysicsObject*, float)>
int FloatSetter(lua_State* L, float defaultValue)
{
    Script script(L, 0);
    FiniteArgs args(script);
    PhysicsObject* object = ObjectArg(script, 1);
    float value = args.Float(2, defaultValue);
    if (object && args.AllFinite())
        (Objects().*Call)(object, value);
    return 0;
}

// Entries taking the entity and a vector.
template <void (ScriptPhysicsObjectHooks::*Call)(PhysicsObject*, const Vector3&)>
int VectorSetter(lua_State* L)
{
    Script script(L, 0);
    FiniteArgs args(script);
    PhysicsObject* object = ObjectArg(script, 1);
    Vector3 v = args.Vector(2);
    if (object && args.AllFinite())
        (Objects().*Call)(object, v);
    return 0;
}

// Entries taking the entity only.
template <void (ScriptPhysicsObjectHooks::*Call)(PhysicsObject*)>
int Command(lua_State* L)
{
    Script script(L, 0);
    if (PhysicsObject* object = ObjectArg(script, 1))
        (Objects().*Call)(object);
    return 0;
}

// Queries giving a bool, with the answer for an absent object.
template <bool (ScriptPhysicsObjectHooks::*Call)(PhysicsObject*), bool Absent>
int BoolQuery(lua_State* L)
{
    Script script(L, 0);
    PhysicsObject* object = ObjectArg(script, 1);
    return PushBool(script, object ? (Objects().*Call)(object) : Absent);
}

// Queries giving a float; 0 for an absent object.
template <float (ScriptPhysicsObjectHooks::*Call)(PhysicsObject*)>
int FloatQuery(lua_State* L)
{
    Script script(L, 0);
    PhysicsObject* object = ObjectArg(script, 1);
    return PushFloat(script, object ? (Objects().*Call)(object) : 0.0f);
}

// A point and a push, applied only when the push is sensible.
template <void (ScriptPhysicsObjectHooks::*Call)(PhysicsObject*, const Vector3&, const Vector3&)>
int PushEntry(lua_State* L)
{
    Script script(L, 0);
    FiniteArgs args(script);
    PhysicsObject* object = ObjectArg(script, 1);
    Vector3 first = args.Vector(2);
    Vector3 push = args.Vector(5);
    if (object && args.AllFinite() && IsSensiblePush(push))
        (Objects().*Call)(object, first, push);
    return 0;
}

// on, a target vector and a strength.
template <void (ScriptPhysicsObjectHooks::*Call)(PhysicsObject*, bool, const Vector3&, float)>
int MaintainEntry(lua_State* L, float defaultStrength)
{
    Script script(L, 0);
    FiniteArgs args(script);
    PhysicsObject* object = ObjectArg(script, 1);
    bool on = script.GetBool(2, true);
    Vector3 target = args.Vector(3);
    float strength = args.Float(6, defaultStrength);
    if (object && args.AllFinite())
        (Objects().*Call)(object, on, target, strength);
    return 0;
}

// Entries switching one flag bit: set with on, cleared without (or the
// reverse when Inverted).
template <uint32_t Bits, bool Default, bool Inverted>
int FlagEntry(lua_State* L)
{
    Script script(L, 0);
    PhysicsObject* object = ObjectArg(script, 1);
    bool on = script.GetBool(2, Default);
    if (object)
        SwitchFlags(object, Bits, on != Inverted);
    return 0;
}

// Creation and removal ----------------------------------------------------------

int Exist(lua_State* L)
{
    Script script(L, 0);
    return PushBool(script, ObjectArg(script, 1) != nullptr);
}

// Replaces any body the entity has; a new body starts active and sees 22
// units in every direction (half-angles of pi/2 and more switch the angular
// tests off) until the scripts set its sight.
int Create(lua_State* L)
{
    Script script(L, 0);
    int type = script.GetInt(2, 0);
    float size = script.GetFloat(3, -1.0f);
    int group = script.GetInt(4, -1);
    bool notAdded = script.GetBool(5, false);
    Entity* e = EntityArg(script, 1);
    if (!e)
        return 0;
    e->CreatePhysicsObject(type, size, group, notAdded ? 1 : 0);
    if (e->physicsObject) {
        Objects().SetSightParams(e->physicsObject, 22.0f, 1.5707964f, 6.0f, 1.5707964f);
        Objects().Activate(e->physicsObject, true);
    }
    // Without a body the failure goes to the log, which the server drops.
    return 0;
}

int Remove(lua_State* L)
{
    Script script(L, 0);
    if (Entity* e = EntityArg(script, 1))
        e->DeletePhysicsObject();
    return 0;
}

// Only a change of state reaches the physics world.
int Enable(lua_State* L)
{
    Script script(L, 0);
    PhysicsObject* object = ObjectArg(script, 1);
    bool enable = script.GetBool(2, true);
    if (object && ScriptPhysicsHooks::Get().IsEnabled(object) != enable)
        Objects().Enable(object, enable);
    return 0;
}

int IsEnabled(lua_State* L)
{
    Script script(L, 0);
    PhysicsObject* object = ObjectArg(script, 1);
    return PushBool(script, object && ScriptPhysicsHooks::Get().IsEnabled(object));
}

// Movement and sight -----------------------------------------------------------

int SetMonsterMovementConst(lua_State* L)
{
    Script script(L, 0);
    FiniteArgs args(script);
    PhysicsObject* object = ObjectArg(script, 1);
    float value = args.Float(2, 0.5f);
    bool flag = script.GetBool(3, false);
    if (object && args.AllFinite())
        Objects().SetMonsterMovementConst(object, value, flag);
    return 0;
}

// The field of view and the vertical limit come in degrees: the field is
// halved into the horizontal half-angle.
int SetSightParams(lua_State* L)
{
    Script script(L, 0);
    PhysicsObject* object = ObjectArg(script, 1);
    float range = script.GetFloat(2, 20.0f);
    float nearDistance = script.GetFloat(3, 2.0f);
    float fov = script.GetFloat(4, 180.0f);
    float vertical = script.GetFloat(5, 180.0f);
    if (object)
        Objects().SetSightParams(object, range, nearDistance, fov * kPi / 360.0f, vertical * kPi / 180.0f);
    return 0;
}

// An entity without a body stands on its own position.
int GetPawnFloorPos(lua_State* L)
{
    Script script(L, 0);
    Entity* e = EntityArg(script, 1);
    Vector3 p(0.0f, 0.0f, 0.0f);
    if (e)
        p = e->physicsObject ? Objects().GetPawnFloorPos(e->physicsObject) : e->position;
    return PushVector(script, p);
}

int GetPawnHeadPos(lua_State* L)
{
    Script script(L, 0);
    PhysicsObject* object = ObjectArg(script, 1);
    return PushVector(script, object ? Objects().GetPawnHeadPos(object) : Vector3(0.0f, 0.0f, 0.0f));
}

// Forces and body tuning ----------------------------------------------------------

int EnableSpeedDamping(lua_State* L)
{
    Script script(L, 0);
    FiniteArgs args(script);
    PhysicsObject* object = ObjectArg(script, 1);
    bool on = script.GetBool(2, true);
    float maxSpeed = args.Float(3, 70.0f);
    float dampAbove = args.Float(4, 50.0f);
    float damping = args.Float(5, 0.01f);
    if (object && args.AllFinite())
        Objects().EnableSpeedDamping(object, on, maxSpeed, dampAbove, damping);
    return 0;
}

int MaintainLinearMovement(lua_State* L)
{
    Script script(L, 0);
    FiniteArgs args(script);
    PhysicsObject* object = ObjectArg(script, 1);
    bool on = script.GetBool(2, true);
    const float x = args.Float(3, 0.0f);
    const float y = args.Float(4, 1.0f);
    const float z = args.Float(5, 0.0f);
    bool byVelocity = script.GetBool(6, false);
    const Vector3 direction(x, y, z);
    if (object && args.AllFinite())
        Objects().MaintainLinearMovement(object, on, direction, byVelocity);
    return 0;
}

int SetFreedomOfRotation(lua_State* L)
{
    Script script(L, 0);
    FiniteArgs args(script);
    PhysicsObject* object = ObjectArg(script, 1);
    int mode = script.GetInt(2, 0);
    float factor = args.Float(3, 1.0f);
    if (object && args.AllFinite())
        Objects().SetFreedomOfRotation(object, mode, factor);
    return 0;
}

// Mass and inertia reach a Model's ragdoll even without a body.
template <void (ScriptPhysicsObjectHooks::*OnObject)(PhysicsObject*, float),
          void (ScriptPhysicsObjectHooks::*OnRagdoll)(Entity*, float)>
int BodyAndRagdollSetter(lua_State* L)
{
    Script script(L, 0);
    FiniteArgs args(script);
    Entity* e = EntityArg(script, 1);
    float value = args.Float(2, 0.0f);
    if (!e || !args.AllFinite())
        return 0;
    if (e->physicsObject)
        (Objects().*OnObject)(e->physicsObject, value);
    if (e->type == ENTITY_MODEL && static_cast<Model*>(e)->ragdollHolder)
        (Objects().*OnRagdoll)(e, value);
    return 0;
}

int GetCollisionGroup(lua_State* L)
{
    Script script(L, 0);
    PhysicsObject* object = ObjectArg(script, 1);
    script.PushInt(object ? Objects().GetCollisionGroup(object) : 0);
    return 1;
}

// Group 0 would take the body out of every collision: refused (logged as
// "ERROR: PO_SetCollisionGroup 0", which the server drops).
int SetCollisionGroup(lua_State* L)
{
    Script script(L, 0);
    PhysicsObject* object = ObjectArg(script, 1);
    int group = script.GetInt(2, 0);
    if (object && group != 0)
        Objects().SetCollisionGroup(object, group);
    return 0;
}

// Floor, flight and actions -----------------------------------------------------

// Flying is the downward probe finding no ground.
int IsFlying(lua_State* L)
{
    Script script(L, 0);
    PhysicsObject* object = ObjectArg(script, 1);
    return PushBool(script, object && !Objects().IsFlying(object, -7.0f, 4.5f));
}

int IsOnFloor(lua_State* L)
{
    Script script(L, 0);
    PhysicsObject* object = ObjectArg(script, 1);
    Vector3 normal(0.0f, 1.0f, 0.0f);
    bool onFloor = object && Objects().IsOnFloor(object, normal);
    script.PushBool(onFloor);
    return 1 + PushVector(script, normal);
}

uint32_t BitsArg(Script& script, int position)
{
    return static_cast<uint32_t>(script.GetInt(position, 0));
}

int AddAction(lua_State* L)
{
    Script script(L, 0);
    PhysicsObject* object = ObjectArg(script, 1);
    uint32_t bits = BitsArg(script, 2);
    if (object)
        Objects().SetActionBits(object, Objects().GetActionBits(object) | bits);
    return 0;
}

int RemoveAction(lua_State* L)
{
    Script script(L, 0);
    PhysicsObject* object = ObjectArg(script, 1);
    uint32_t bits = BitsArg(script, 2);
    if (object)
        Objects().SetActionBits(object, Objects().GetActionBits(object) & ~bits);
    return 0;
}

int GetAction(lua_State* L)
{
    Script script(L, 0);
    PhysicsObject* object = ObjectArg(script, 1);
    script.PushInt(object ? static_cast<int>(Objects().GetActionBits(object)) : 0);
    return 1;
}

int SetAction(lua_State* L)
{
    Script script(L, 0);
    PhysicsObject* object = ObjectArg(script, 1);
    uint32_t bits = BitsArg(script, 2);
    if (object)
        Objects().SetActionBits(object, bits);
    return 0;
}

int IsActionState(lua_State* L)
{
    Script script(L, 0);
    PhysicsObject* object = ObjectArg(script, 1);
    uint32_t bits = BitsArg(script, 2);
    return PushBool(script, object && (Objects().GetActionBits(object) & bits) != 0);
}

// Bodies, traces and the rest ----------------------------------------------------

int GetPhysicsBody(lua_State* L)
{
    Script script(L, 0);
    PhysicsObject* object = ObjectArg(script, 1);
    PushBody(script, object ? Objects().GetPhysicsBody(object) : nullptr);
    return 1;
}

// A ray against the entity's own body; a mesh of the level's fixed physics
// without an enabled body of its own is traced through the level.
int LineTrace(lua_State* L)
{
    Script script(L, 0);
    Entity* e = EntityArg(script, 1);
    Vector3 from = ReadVectorArgs(script, 2);
    Vector3 to = ReadVectorArgs(script, 5);
    ScriptTraceHit hit;
    bool found = false;
    if (e) {
        WorldMesh* mesh = e->AsWorldMesh();
        bool ownBodyEnabled = e->physicsObject && ScriptPhysicsHooks::Get().IsEnabled(e->physicsObject);
        if (mesh && mesh->mapId != 0xFFFF && !ownBodyEnabled)
            found = EngineWorld() && Objects().LineTraceLevelMesh(EngineWorld(), mesh, from, to, hit);
        else if (e->physicsObject)
            found = Objects().LineTrace(e->physicsObject, from, to, hit);
    }
    script.PushBool(found);
    return found ? 1 + PushTraceHit(script, hit) : 1;
}

int GetType(lua_State* L)
{
    Script script(L, 0);
    PhysicsObject* object = ObjectArg(script, 1);
    script.PushInt(object ? ScriptPhysicsHooks::Get().GetType(object) : -1);
    return 1;
}

// Missiles are predicted for the network only.
int SetMissile(lua_State* L)
{
    Script script(L, 0);
    PhysicsObject* object = ObjectArg(script, 1);
    int kind = script.GetInt(2, 0);
    if (object && gEngine && gEngine->netManager)
        Objects().SetMissile(object, kind);
    return 0;
}

// Marks the body as a monster's; no entry takes the mark away.
int SetMonsterType(lua_State* L)
{
    Script script(L, 0);
    if (PhysicsObject* object = ObjectArg(script, 1))
        SwitchFlags(object, PO_FLAG_MONSTER, true);
    return 0;
}

using H = ScriptPhysicsObjectHooks;

} // namespace


int EntityPO_Exist(lua_State* L)
{
    return Exist(L);
}

int EntityPO_Create(lua_State* L)
{
    return Create(L);
}

int EntityPO_GetMaxSphereRay(lua_State* L)
{
    return FloatQuery<&H::GetMaxSphereRay>(L);
}

int EntityPO_Remove(lua_State* L)
{
    return Remove(L);
}

int EntityPO_Activate(lua_State* L)
{
    return BoolSetter<&H::Activate, false>(L);
}

int EntityPO_IsActive(lua_State* L)
{
    return BoolQuery<&H::IsActive, false>(L);
}

int EntityPO_Enable(lua_State* L)
{
    return Enable(L);
}

int EntityPO_IsEnabled(lua_State* L)
{
    return IsEnabled(L);
}

int EntityPO_Move(lua_State* L)
{
    return VectorSetter<&H::SetMonsterMovement>(L);
}

int EntityPO_SetMonsterMovementConst(lua_State* L)
{
    return SetMonsterMovementConst(L);
}

int EntityPO_Rotate(lua_State* L)
{
    return VectorSetter<&H::Rotate>(L);
}

int EntityPO_SetSightParams(lua_State* L)
{
    return SetSightParams(L);
}

int EntityPO_GetPawnFloorPos(lua_State* L)
{
    return GetPawnFloorPos(L);
}

int EntityPO_GetPawnHeadPos(lua_State* L)
{
    return GetPawnHeadPos(L);
}

int EntityPO_SetPawnHeadPos(lua_State* L)
{
    return VectorSetter<&H::SetPawnHeadPos>(L);
}

int EntityPO_Hit(lua_State* L)
{
    return PushEntry<&H::Hit>(L);
}

int EntityPO_AccumulateRotation(lua_State* L)
{
    return PushEntry<&H::AccumulateRotation>(L);
}

int EntityPO_Impulse(lua_State* L)
{
    return PushEntry<&H::Impulse>(L);
}

int EntityPO_EnableGravity(lua_State* L)
{
    return BoolSetter<&H::EnableGravity, true>(L);
}

int EntityPO_SetGravity(lua_State* L)
{
    return VectorSetter<&H::SetGravity>(L);
}

int EntityPO_EnableSpeedDamping(lua_State* L)
{
    return EnableSpeedDamping(L);
}

int EntityPO_MaintainLinearMovement(lua_State* L)
{
    return MaintainLinearMovement(L);
}

int EntityPO_MaintainPosition(lua_State* L)
{
    return MaintainEntry<&H::MaintainPosition>(L, 1.0f);
}

int EntityPO_MaintainVelocity(lua_State* L)
{
    return MaintainEntry<&H::MaintainVelocity>(L, 1.0f);
}

int EntityPO_MaintainAngularVelocity(lua_State* L)
{
    return MaintainEntry<&H::MaintainAngularVelocity>(L, 1.0f);
}

int EntityPO_SetAsTransporter(lua_State* L)
{
    return MaintainEntry<&H::SetAsTransporter>(L, 0.1f);
}

int EntityPO_SetFreedomOfRotation(lua_State* L)
{
    return SetFreedomOfRotation(L);
}

int EntityPO_SetFriction(lua_State* L)
{
    return FloatSetter<&H::SetFriction>(L, 0.0f);
}

int EntityPO_SetMass(lua_State* L)
{
    return BodyAndRagdollSetter<&H::SetMass, &H::SetRagdollMass>(L);
}

int EntityPO_GetMass(lua_State* L)
{
    return FloatQuery<&H::GetMass>(L);
}

int EntityPO_ScaleInertiaTensor(lua_State* L)
{
    return BodyAndRagdollSetter<&H::ScaleInertiaTensor, &H::ScaleRagdollInertia>(L);
}

int EntityPO_SetHardDeactivator(lua_State* L)
{
    return Command<&H::SetHardDeactivator>(L);
}

int EntityPO_SetRestitution(lua_State* L)
{
    return FloatSetter<&H::SetRestitution>(L, 0.0f);
}

int EntityPO_SetMonsterType(lua_State* L)
{
    return SetMonsterType(L);
}

int EntityPO_GetCollisionGroup(lua_State* L)
{
    return GetCollisionGroup(L);
}

int EntityPO_SetCollisionGroup(lua_State* L)
{
    return SetCollisionGroup(L);
}

int EntityPO_SetLinearDamping(lua_State* L)
{
    return FloatSetter<&H::SetLinearDamping>(L, 0.001f);
}

int EntityPO_SetAngularDamping(lua_State* L)
{
    return FloatSetter<&H::SetAngularDamping>(L, 0.001f);
}

int EntityPO_GetLinearDamping(lua_State* L)
{
    return FloatQuery<&H::GetLinearDamping>(L);
}

int EntityPO_GetAngularDamping(lua_State* L)
{
    return FloatQuery<&H::GetAngularDamping>(L);
}

int EntityPO_SetFlying(lua_State* L)
{
    return FlagEntry<PO_FLAG_FLYING, false, false>(L);
}

int EntityPO_SetPlayerFlying(lua_State* L)
{
    return FloatSetter<&H::SetPlayerFlying>(L, 0.0f);
}

int EntityPO_SetEntitySteered(lua_State* L)
{
    return FlagEntry<PO_FLAG_ENTITY_STEERED, true, false>(L);
}

int EntityPO_SetMovedByExplosions(lua_State* L)
{
    return FlagEntry<PO_FLAG_NOT_MOVED_BY_EXPLOSIONS, false, true>(L);
}

int EntityPO_SetPinned(lua_State* L)
{
    return BoolSetter<&H::SetPinned, false>(L);
}

int EntityPO_IsPinned(lua_State* L)
{
    return BoolQuery<&H::IsPinned, false>(L);
}

int EntityPO_IsFlying(lua_State* L)
{
    return IsFlying(L);
}

int EntityPO_IsOnFloor(lua_State* L)
{
    return IsOnFloor(L);
}

int EntityPO_AddAction(lua_State* L)
{
    return AddAction(L);
}

int EntityPO_RemoveAction(lua_State* L)
{
    return RemoveAction(L);
}

int EntityPO_GetAction(lua_State* L)
{
    return GetAction(L);
}

int EntityPO_SetAction(lua_State* L)
{
    return SetAction(L);
}

int EntityPO_IsActionState(lua_State* L)
{
    return IsActionState(L);
}

int EntityPO_MoveCenterOfMass(lua_State* L)
{
    return VectorSetter<&H::MoveCenterOfMass>(L);
}

int EntityPO_GetPhysicsBody(lua_State* L)
{
    return GetPhysicsBody(L);
}

int EntityPO_LineTrace(lua_State* L)
{
    return LineTrace(L);
}

int EntityPO_SetPlayerShocked(lua_State* L)
{
    return Command<&H::SetPlayerShocked>(L);
}

int EntityPO_GetType(lua_State* L)
{
    return GetType(L);
}

int EntityPO_JumpedInLastAction(lua_State* L)
{
    return BoolQuery<&H::JumpedInLastAction, false>(L);
}

int EntityPO_IsFixed(lua_State* L)
{
    return BoolQuery<&H::IsFixed, true>(L);
}

int EntityPO_SetGrenade(lua_State* L)
{
    return FlagEntry<PO_FLAG_GRENADE, true, false>(L);
}

int EntityPO_SetMissile(lua_State* L)
{
    return SetMissile(L);
}

int EntityPO_IsOnLadder(lua_State* L)
{
    return BoolQuery<&H::IsOnLadder, false>(L);
}

int EntityPO_HideFromPrediction(lua_State* L)
{
    return Command<&H::HideFromPrediction>(L);
}
