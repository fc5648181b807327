// WORLD entries over the level's physics world (traces, single-body hits,
// blasts, panes, the underwater switch) and the World's switches by name or
// group number (portals, anti-portals, mesh groups).
#include "bindings/WorldEntries.h"

#include "bindings/ScriptBodies.h"
#include "bindings/ScriptFiniteArgs.h"
#include "bindings/ScriptLibraries.h"
#include "bindings/ScriptMath.h"
#include "bindings/ScriptPhysicsObjectHooks.h"
#include "bindings/ScriptWorldPhysicsHooks.h"
#include "script/Script.h"
#include "world/World.h"

#include <cstdint>

namespace {

ScriptWorldPhysicsHooks& Physics()
{
    // Every entry below goes through this one shared hook object.
    return ScriptWorldPhysicsHooks::Get();
}

// true and the nine values of the hit, or false alone.
int TraceEntry(lua_State* L, ScriptWorldPhysicsHooks::Trace kind)
{
    // The start point is read from arguments 1 to 3 and the end point from 4 to 6. A miss returns
    // only false. A hit returns true followed by however many values PushTraceHit pushed.
    Script script(L, 0);
    const Vector3 from = ReadVectorArgs(script, 1);
    const Vector3 to = ReadVectorArgs(script, 4);
    ScriptTraceHit hit;
    if (!Physics().LineTrace(EngineWorld(), kind, from, to, hit)) {
        script.PushBool(false);
        return 1;
    }
    script.PushBool(true);
    return 1 + PushTraceHit(script, hit);
}

// A name argument; the empty name stands for no portal at all.
bool NameArg(Script& script, int position, String& name)
{
    name = String(script.GetString(position, ""));
    // The string is always copied into name; only the return value tells whether it is usable.
    return name.Length() > 0;
}

// A group number: the low byte of the integer, as the meshes store it.
uint8_t GroupArg(Script& script, int position)
{
    // Truncates to the low byte, so 257 gives group 1 and -1 gives group 255.
    return static_cast<uint8_t>(script.GetInt(position, 0));
}

} // namespace

// Traces ---------------------------------------------------------------------

int WorldLineTrace(lua_State* L)
{
    return TraceEntry(L, ScriptWorldPhysicsHooks::Trace::Nearest);
}

int WorldLineTraceHitPlayerBalls(lua_State* L)
{
    return TraceEntry(L, ScriptWorldPhysicsHooks::Trace::PlayerBalls);
}

int WorldLineTraceFixedGeom(lua_State* L)
{
    return TraceEntry(L, ScriptWorldPhysicsHooks::Trace::FixedGeometry);
}

int WorldLineTraceFirstHit(lua_State* L)
{
    Script script(L, 0);
    const Vector3 from = ReadVectorArgs(script, 1);
    const Vector3 to = ReadVectorArgs(script, 4);
    // Only the yes or no answer is returned; no hit details are pushed.
    script.PushBool(Physics().LineTraceFirstHit(EngineWorld(), from, to));
    return 1;
}

// Single bodies and panes ------------------------------------------------------

int WorldHitPhysicObject(lua_State* L)
{
    Script script(L, 0);
    // Values read through args are tracked for finiteness. args.Vector(n) reads arguments n to
    // n+2, so the point is 2 to 4 and the impulse 5 to 7.
    FiniteArgs args(script);
    void* body = BodyArg(script, 1);
    const Vector3 point = args.Vector(2);
    const Vector3 impulse = args.Vector(5);
    // A missing body or any non-finite number makes the call do nothing, with no error raised.
    if (body && args.AllFinite())
        Physics().HitPhysicObject(EngineWorld(), body, point, impulse);
    return 0;
}

int WorldCheckStartGlass(lua_State* L)
{
    Script script(L, 0);
    FiniteArgs args(script);
    void* body = BodyArg(script, 1);
    const Vector3 point = args.Vector(2);
    const float range = args.Float(5, 0.5f);
    const Vector3 push = args.Vector(6);
    // Short-circuiting means CheckStartGlass runs only for a body with all-finite arguments. Every
    // other case returns false.
    script.PushBool(body && args.AllFinite() && Physics().CheckStartGlass(EngineWorld(), body, point, range, push));
    return 1;
}

// Blasts: the arguments go on unchanged ----------------------------------------

namespace {

// Arguments 1 to 8 of both spherical blasts. The damage only goes into
// messages and is not checked.
struct BlastArgs {
    Vector3 position;
    float strength;
    float radius;
    // Defaults to -1 when argument 6 is absent.
    int ownerClient;
    int userValue;
    float damage;
};

BlastArgs ReadBlastArgs(Script& script, FiniteArgs& args)
{
    // The position, strength and radius go through args and are checked for finiteness. The owner,
    // user value and damage are read straight from the script.
    BlastArgs b;
    b.position = args.Vector(1);
    b.strength = args.Float(4, 0.0f);
    b.radius = args.Float(5, 0.0f);
    b.ownerClient = script.GetInt(6, -1);
    b.userValue = script.GetInt(7, 0);
    b.damage = script.GetFloat(8, 0.0f);
    return b;
}

} // namespace

int WorldExplosion2(lua_State* L)
{
    Script script(L, 0);
    FiniteArgs args(script);
    const BlastArgs b = ReadBlastArgs(script, args);
    if (args.AllFinite())
        Physics().Explosion2(EngineWorld(), b.position, b.strength, b.radius, b.ownerClient, b.userValue, b.damage);
    return 0;
}

int WorldMultiplayerExplosion(lua_State* L)
{
    Script script(L, 0);
    FiniteArgs args(script);
    const BlastArgs b = ReadBlastArgs(script, args);
    // Argument 9 is read through args after the shared arguments, so AllFinite checks it too.
    const float upFactor = args.Float(9, 1.0f);
    if (args.AllFinite())
        Physics().MultiplayerExplosion(EngineWorld(), b.position, b.strength, b.radius, b.ownerClient,
                                       b.userValue, b.damage, upFactor);
    return 0;
}

int WorldExplosionUp(lua_State* L)
{
    Script script(L, 0);
    FiniteArgs args(script);
    // All five values are read through args, so any non-finite one cancels the blast.
    const Vector3 centre = args.Vector(1);
    const float strength = args.Float(4, 0.0f);
    const float radius = args.Float(5, 0.0f);
    const float maxStrength = args.Float(6, 0.0f);
    const float randomness = args.Float(7, 0.0f);
    if (args.AllFinite())
        Physics().ExplosionUp(EngineWorld(), centre, strength, radius, maxStrength, randomness);
    return 0;
}

int WorldExplosionParabolic(lua_State* L)
{
    Script script(L, 0);
    FiniteArgs args(script);
    const Vector3 centre = args.Vector(1);
    const float flightTime = args.Float(4, 0.0f);
    const float radius = args.Float(5, 0.0f);
    // The target takes arguments 6 to 8, after the flight time and radius.
    const Vector3 target = args.Vector(6);
    if (args.AllFinite())
        Physics().ExplosionParabolic(EngineWorld(), centre, flightTime, radius, target);
    return 0;
}

// Underwater -------------------------------------------------------------------

int WorldIsUnderwater(lua_State* L)
{
    Script script(L, 0);
    script.PushBool(Physics().IsUnderwater(EngineWorld()));
    return 1;
}

int WorldMakeUnderwater(lua_State* L)
{
    Script script(L, 0);
    // With no argument the underwater state is switched off.
    const bool on = script.GetBool(1, false);
    Physics().MakeUnderwater(EngineWorld(), on);
    return 0;
}

// Portals and anti-portals by name -----------------------------------------------

namespace {

// A query by name: false for the empty name and without a World.
int NameQuery(lua_State* L, bool (World::*query)(const String&) const)
{
    Script script(L, 0);
    String name;
    const bool named = NameArg(script, 1, name);
    World* world = EngineWorld();
    // The World's query runs only when the name is not empty and a World exists; otherwise the
    // result is false.
    script.PushBool(named && world && (world->*query)(name));
    return 1;
}

// A switch by name (argument 2, default off); nothing for the empty name.
int NameSwitch(lua_State* L, void (World::*change)(const String&, bool))
{
    Script script(L, 0);
    String name;
    const bool named = NameArg(script, 1, name);
    // The flag is read even for an empty name, which then changes nothing.
    const bool enable = script.GetBool(2, false);
    if (World* world = EngineWorld(); world && named)
        (world->*change)(name, enable);
    return 0;
}

} // namespace

int WorldIsPortalEnabled(lua_State* L)
{
    return NameQuery(L, &World::IsPortalEnabled);
}

int WorldEnablePortal(lua_State* L)
{
    return NameSwitch(L, &World::EnablePortal);
}

int WorldIsAntiPortalEnabled(lua_State* L)
{
    return NameQuery(L, &World::IsAntiPortalEnabled);
}

int WorldEnableAntiPortal(lua_State* L)
{
    return NameSwitch(L, &World::EnableAntiPortal);
}

int WorldDeleteAntiPortal(lua_State* L)
{
    Script script(L, 0);
    String name;
    const bool named = NameArg(script, 1, name);
    // An empty name or a missing World deletes nothing.
    if (World* world = EngineWorld(); world && named)
        world->DeleteAntiPortal(name);
    return 0;
}

// Mesh groups ------------------------------------------------------------------

int WorldEnableDrawMeshGroup(lua_State* L)
{
    Script script(L, 0);
    const uint8_t group = GroupArg(script, 1);
    // Drawing defaults to on, unlike the name switches, which default to off.
    const bool draw = script.GetBool(2, true);
    if (World* world = EngineWorld())
        world->EnableDrawMeshGroup(group, draw);
    return 0;
}

// A time of 0 takes the group out at once.
int WorldSetTimeToDeleteMeshGroup(lua_State* L)
{
    Script script(L, 0);
    const uint8_t group = GroupArg(script, 1);
    const float time = script.GetFloat(2, 0.0f);
    const float spread = script.GetFloat(3, 0.0f);
    World* world = EngineWorld();
    if (!world)
        return 0;
    // Any non-zero time, negative ones included, schedules the deletion with its spread. A time of
    // exactly 0 removes the group at once, and the spread is then unused.
    if (time != 0.0f)
        world->SetTimeToDeleteMeshGroup(group, time, spread);
    else
        world->RemoveMeshGroup(group);
    return 0;
}

int WorldSetCollisionGroupMeshGroup(lua_State* L)
{
    Script script(L, 0);
    const uint8_t group = GroupArg(script, 1);
    // The collision group stays a full integer; only the mesh group is cut to a byte.
    const int collisionGroup = script.GetInt(2, 0);
    if (World* world = EngineWorld())
        world->SetCollisionGroupMeshGroup(group, collisionGroup);
    return 0;
}
