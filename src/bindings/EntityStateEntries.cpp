// ENTITY entries for collisions, ragdolls, items, queries and network
// synchronisation. Bodies, ragdolls and items are reached through
// ScriptPhysicsHooks; a Model's ragdoll through the Model itself.
#include "bindings/EntityEntries.h"

#include "bindings/ScriptFiniteArgs.h"
#include "bindings/ScriptLibraries.h"
#include "bindings/ScriptMath.h"
#include "bindings/ScriptPhysicsHooks.h"
#include "engine/Engine.h"
#include "models/Model.h"
#include "script/Script.h"
#include "world/Entity.h"
#include "world/World.h"
#include "world/WorldMesh.h"

namespace {

// Each entry reaches the shared physics hooks through this accessor; every body, ragdoll and item
// operation in the entries goes through it.
ScriptPhysicsHooks& Physics()
{
    return ScriptPhysicsHooks::Get();
}

// The Model behind the argument when it holds a ragdoll; null otherwise.
Model* ModelWithRagdoll(Entity* e)
{
    // The type check comes before the static_cast so that a non-Model entity is never read as a
    // Model. A null entity also lands here, so callers can pass EntityArg's result straight in.
    if (!e || e->type != ENTITY_MODEL)
        return nullptr;
    Model* model = static_cast<Model*>(e);
    return model->ragdollHolder ? model : nullptr;
}

// Line traces on or off for the entity's body and its ragdoll.
void SetLineTraces(Entity* e, bool on)
{
    // The body and the ragdoll are switched independently, so a ragdolled Model without a physics
    // body gets only its ragdoll changed.
    if (e->physicsObject)
        Physics().EnableLineTraceCollisions(e->physicsObject, on);
    if (Model* model = ModelWithRagdoll(e))
        Physics().EnableRagdollLineTraces(model, on);
}

// Gives null both for a missing entity and for one that is not a world mesh, so the query entries
// below answer false in either case.
WorldMesh* WorldMeshArg(Script& script, int position)
{
    Entity* e = EntityArg(script, position);
    return e ? e->AsWorldMesh() : nullptr;
}

} // namespace

int EntityTick(lua_State* L)
{
    Script script(L, 0);
    Entity* e = EntityArg(script, 1);
    // An omitted time step gives 0.001 rather than zero, and the entity is ticked only if the
    // argument resolves.
    float dt = script.GetFloat(2, 0.001f);
    if (e)
        e->Tick(dt);
    return 0;
}

int EntityEnableCollisions(lua_State* L)
{
    Script script(L, 0);
    Entity* e = EntityArg(script, 1);
    bool on = script.GetBool(2, true);
    float interval = script.GetFloat(3, 0.4f);
    float second = script.GetFloat(4, 0.6f);
    // The two timing numbers go to the hooks as given, and the fifth argument of EnableCollisions
    // is always zero from this entry.
    if (e && e->physicsObject)
        Physics().EnableCollisions(e->physicsObject, on, interval, second, 0.0f);
    return 0;
}

int EntityEnableCollisionsToAll(lua_State* L)
{
    Script script(L, 0);
    bool on = script.GetBool(1, true);
    float interval = script.GetFloat(2, 0.5f);
    float second = script.GetFloat(3, 1.0f);
    float minMass = script.GetFloat(4, 0.1f);
    float maxMass = script.GetFloat(5, 10.0f);
    float chance = script.GetFloat(6, 10.0f);
    int meshGroup = script.GetInt(7, -1);
    // With no world loaded the hooks are skipped and the script gets 0. Otherwise it gets the
    // count the hooks return, with the mesh group passed through even at its default of -1.
    World* world = EngineWorld();
    int changed = world ? Physics().EnableCollisionsToAll(world, on, interval, second, minMass, maxMass, chance,
                                                          meshGroup)
                        : 0;
    script.PushInt(changed);
    return 1;
}

int EntityEnableCollisionsToMesh(lua_State* L)
{
    Script script(L, 0);
    bool on = script.GetBool(1, true);
    const char* meshName = script.GetString(2, nullptr);
    float interval = script.GetFloat(3, 0.5f);
    float second = script.GetFloat(4, 5.0f);
    // With no world loaded the answer is also false, and because of the short-circuit order the
    // hooks are never called with a null world or name.
    World* world = EngineWorld();
    // Without a name nothing matches.
    script.PushBool(world && meshName && Physics().EnableCollisionsToMesh(world, on, meshName, interval, second));
    return 1;
}

int EntityEnableCollisionsToRagdoll(lua_State* L)
{
    Script script(L, 0);
    Entity* e = EntityArg(script, 1);
    int joint = script.GetInt(2, -1);
    float interval = script.GetFloat(3, 0.4f);
    float second = script.GetFloat(4, 1.0f);
    Model* model = ModelWithRagdoll(e);
    // The joint index is range-checked against the Model's ragdoll joint list before the hooks see
    // it, so the default -1 does nothing and neither does an index equal to the count.
    if (model && joint >= 0 && joint < model->ragdollJoints.Count())
        Physics().EnableRagdollCollisions(model, joint, interval, second);
    return 0;
}

int EntityEnableLineTraceCollisions(lua_State* L)
{
    Script script(L, 0);
    Entity* e = EntityArg(script, 1);
    // The switch defaults to off here, so a call with only the entity disables line traces. Only
    // the body is affected, unlike RemoveFromIntersectionSolver, which also reaches the ragdoll.
    bool on = script.GetBool(2, false);
    if (e && e->physicsObject)
        Physics().EnableLineTraceCollisions(e->physicsObject, on);
    return 0;
}

int EntityCanLineTraceCollision(lua_State* L)
{
    Script script(L, 0);
    Entity* e = EntityArg(script, 1);
    // Answers false for a missing entity or one without a body; the ragdoll is not consulted.
    script.PushBool(e && e->physicsObject && Physics().CanLineTraceCollision(e->physicsObject));
    return 1;
}

int EntityRemoveFromIntersectionSolver(lua_State* L)
{
    Script script(L, 0);
    // Leaving the intersection solver means turning line traces off for both the body and the
    // ragdoll, through SetLineTraces.
    if (Entity* e = EntityArg(script, 1))
        SetLineTraces(e, false);
    return 0;
}

int EntityAddToIntersectionSolver(lua_State* L)
{
    Script script(L, 0);
    if (Entity* e = EntityArg(script, 1))
        SetLineTraces(e, true);
    return 0;
}

int EntityRemoveRagdollFromIntersectionSolver(lua_State* L)
{
    Script script(L, 0);
    if (Model* model = ModelWithRagdoll(EntityArg(script, 1)))
        Physics().EnableRagdollLineTraces(model, false);
    return 0;
}

int EntityRemoveRagdoll(lua_State* L)
{
    Script script(L, 0);
    // An entity that is not a Model, or that has no ragdoll, is left alone.
    if (Model* model = ModelWithRagdoll(EntityArg(script, 1)))
        model->RemoveRagdoll();
    return 0;
}

int EntityRecreateRagdollIfNone(lua_State* L)
{
    Script script(L, 0);
    Entity* e = EntityArg(script, 1);
    // Unlike the ragdoll entries around it, this one does not require ragdollHolder to be set; any
    // Model is passed on.
    if (e && e->type == ENTITY_MODEL)
        static_cast<Model*>(e)->RecreateRagdollIfNone();
    return 0;
}

int EntityAddRagdollToIntersectionSolver(lua_State* L)
{
    Script script(L, 0);
    if (Model* model = ModelWithRagdoll(EntityArg(script, 1)))
        Physics().EnableRagdollLineTraces(model, true);
    return 0;
}

// Breaks the item into the parts of a package; the part named by the report
// name comes back (0 when none has it), nil when nothing could break.
int EntityExplodeItem(lua_State* L)
{
    Script script(L, 0);
    // FiniteArgs reads strength, radius, scale and the offset, so a non-finite value among them
    // stops the explosion and gives nil. Lifetime is read plainly and is not checked.
    FiniteArgs args(script);
    Entity* e = EntityArg(script, 1);
    // An omitted package name becomes an empty string, not null.
    const char* package = script.GetString(2, "");
    float strength = args.Float(3, 0.0f);
    float radius = args.Float(4, 0.0f);
    float lifetime = script.GetFloat(5, 30.0f);
    float scale = args.Float(6, 1.0f);
    const char* reportName = script.GetString(7, nullptr);
    bool ownGroup = script.GetBool(8, false);
    Vector3 offset = args.Vector(9);
    World* world = EngineWorld();
    if (world && e && e->physicsObject && args.AllFinite())
        script.PushInt(world->ExplodeItem(e, package, strength, radius, lifetime, scale, ownGroup, reportName, offset));
    else
        script.PushNil();
    return 1;
}

int EntityDamageItem(lua_State* L)
{
    Script script(L, 0);
    Entity* e = EntityArg(script, 1);
    const char* package = script.GetString(2, nullptr);
    const char* meshName = script.GetString(3, nullptr);
    World* world = EngineWorld();
    // The item must have a physics body. Without one, or with no world, the replacement is null
    // and the script gets whatever index Script::EntityIndex gives for null.
    Entity* replacement = (world && e && e->physicsObject) ? world->DamageItem(e, package, meshName) : nullptr;
    script.PushInt(Script::EntityIndex(replacement));
    return 1;
}

int EntityIsWater(lua_State* L)
{
    Script script(L, 0);
    WorldMesh* mesh = WorldMeshArg(script, 1);
    // Only the water bit of the mesh flags is tested; any other entity kind answers false.
    script.PushBool(mesh && (mesh->flags & MESH_FLAG_WATER));
    return 1;
}

// Part of the level's fixed physics: the mesh has an id there.
int EntityIsFixedMesh(lua_State* L)
{
    Script script(L, 0);
    WorldMesh* mesh = WorldMeshArg(script, 1);
    script.PushBool(mesh && mesh->mapId != 0xFFFF);
    return 1;
}

// Arms (or disarms) the one-shot death-zone report.
int EntityEnableDeathZoneTest(lua_State* L)
{
    Script script(L, 0);
    Entity* e = EntityArg(script, 1);
    bool on = script.GetBool(2, true);
    // Stored as 1 or 0; a missing entity is ignored.
    if (e)
        e->deathZoneTest = on ? 1 : 0;
    return 0;
}

// Mode 1, or 9 with the bones of a Model; the three trailing numbers are read
// and have no effect.
int EntityEnableNetworkSynchronization(lua_State* L)
{
    Script script(L, 0);
    Entity* e = EntityArg(script, 1);
    bool on = script.GetBool(2, true);
    bool withBones = script.GetBool(3, false);
    script.GetInt(4, 0);
    script.GetInt(5, 255);
    script.GetInt(6, 0);
    if (e)
        e->EnableNetworkSynchronization(on ? (withBones ? 9 : 1) : 0);
    return 0;
}

int EntitySetSynchroString(lua_State* L)
{
    Script script(L, 0);
    Entity* e = EntityArg(script, 1);
    const char* text = script.GetString(2, nullptr);
    // A missing text arrives as null and is passed on as null.
    if (e)
        e->SetSynchroString(text);
    return 0;
}

int EntityGetSynchroString(lua_State* L)
{
    Script script(L, 0);
    Entity* e = EntityArg(script, 1);
    const char* text = e ? e->GetSynchroString() : nullptr;
    // A missing entity, or one without a string, answers an empty string rather than nil.
    script.PushString(text ? text : "");
    return 1;
}
