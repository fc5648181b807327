// The PHYSICS library: single kit bodies handed to the scripts as light
// userdata, two tuning values of the physics engine, and the level's groups
// of static and active meshes.
#include "bindings/ScriptBodies.h"
#include "bindings/ScriptBodyHooks.h"
#include "bindings/ScriptFiniteArgs.h"
#include "bindings/ScriptLibraries.h"
#include "bindings/ScriptMath.h"

#include "script/Script.h"
#include "world/Entity.h"

namespace {

// Every entry reaches the physics through the installed ScriptBodyHooks, which this fetches on
// each call rather than caching it.
ScriptBodyHooks& Bodies()
{
    return ScriptBodyHooks::Get();
}

// The mesh-group switches: argument 1 the group (default 0), argument 2 the
// switch; nothing without a World.
template <void (ScriptBodyHooks::*Switch)(World*, int, bool), bool EnableDefault>
int GroupSwitch(lua_State* L)
{
    Script script(L, 0);
    int group = script.GetInt(1, 0);
    // The default of argument 2 comes from the table below: StaticMeshGroupEnable turns its group
    // on when no switch is given, while the three ActiveMeshGroup switches turn theirs off.
    bool enable = script.GetBool(2, EnableDefault);
    if (World* world = EngineWorld())
        (Bodies().*Switch)(world, group, enable);
    return 0;
}

int SetHavokBodyPosition(lua_State* L)
{
    Script script(L, 0);
    FiniteArgs args(script);
    void* body = BodyArg(script, 1);
    // The position is read from argument 2 onward; if any component is not finite, the body is
    // left where it is.
    Vector3 position = args.Vector(2);
    if (body && args.AllFinite())
        Bodies().SetBodyPosition(body, position);
    return 0;
}

int GetHavokBodyPosition(lua_State* L)
{
    Script script(L, 0);
    void* body = BodyArg(script, 1);
    // When argument 1 is no body this is the zero vector, and the count PushVector returns becomes
    // the entry's result count.
    return PushVector(script, body ? Bodies().GetBodyPosition(body) : Vector3(0.0f, 0.0f, 0.0f));
}

int GetHavokBodyRotation(lua_State* L)
{
    Script script(L, 0);
    void* body = BodyArg(script, 1);
    // When there is no body this pushes Quaternion(1, 0, 0, 0) instead of asking the hooks.
    return PushQuaternion(script, body ? Bodies().GetBodyRotation(body) : Quaternion(1.0f, 0.0f, 0.0f, 0.0f));
}

int GetHavokBodyVelocity(lua_State* L)
{
    Script script(L, 0);
    void* body = BodyArg(script, 1);
    // The result is the three components followed by the speed: a velocity of (3, 4, 0) gives 3,
    // 4, 0, 5, and no body gives four zeros.
    Vector3 v = body ? Bodies().GetBodyVelocity(body) : Vector3(0.0f, 0.0f, 0.0f);
    PushVector(script, v);
    script.PushFloat(v.Length());
    return 4;
}

// One to three results: 0 alone, 1 and the owner, or 2, the owner and the joint.
int GetHavokBodyInfo(lua_State* L)
{
    Script script(L, 0);
    void* body = BodyArg(script, 1);
    Entity* owner = nullptr;
    int joint = -1;
    int kind = body ? Bodies().GetBodyInfo(body, owner, joint) : 0;
    // Any kind other than 1 or 2, including the 0 used for a missing body, is reported as a lone 0
    // with no owner or joint.
    if (kind != 1 && kind != 2) {
        script.PushInt(0);
        return 1;
    }
    script.PushInt(kind);
    // The owner is given to the script as its entity index, not as a pointer.
    script.PushInt(Script::EntityIndex(owner));
    if (kind == 1)
        return 2;
    script.PushInt(joint);
    return 3;
}

int GetHavokBodyBarrierInfo(lua_State* L)
{
    Script script(L, 0);
    void* body = BodyArg(script, 1);
    script.PushInt(body ? Bodies().GetBodyBarrierInfo(body) : 0);
    return 1;
}

int SetHavokBodyRotation(lua_State* L)
{
    Script script(L, 0);
    FiniteArgs args(script);
    void* body = BodyArg(script, 1);
    float angle = args.Float(2, 0.0f);
    Vector3 axis = args.Vector(3);
    Quaternion rotation;
    // Argument 2 is the angle and the axis starts at argument 3; the quaternion is built before
    // the finiteness check, but it is applied only when all four numbers are finite.
    rotation.FromAxisAngle(angle, axis);
    if (body && args.AllFinite())
        Bodies().SetBodyRotation(body, rotation);
    return 0;
}

int SetHavokBodyVelocity(lua_State* L)
{
    Script script(L, 0);
    FiniteArgs args(script);
    void* body = BodyArg(script, 1);
    Vector3 velocity = args.Vector(2);
    if (body && args.AllFinite())
        Bodies().SetBodyVelocity(body, velocity);
    return 0;
}

int PinHavokBody(lua_State* L)
{
    Script script(L, 0);
    void* body = BodyArg(script, 1);
    // With no second argument the body is pinned; passing false releases it.
    bool pinned = script.GetBool(2, true);
    if (body)
        Bodies().PinBody(body, pinned);
    return 0;
}

int IsHavokBodyPinned(lua_State* L)
{
    Script script(L, 0);
    void* body = BodyArg(script, 1);
    // A missing body reads as pinned here, whereas IsHavokBodyInWorld reads a missing body as not
    // in the world.
    script.PushBool(!body || Bodies().IsBodyPinned(body));
    return 1;
}

int IsHavokBodyInWorld(lua_State* L)
{
    Script script(L, 0);
    void* body = BodyArg(script, 1);
    script.PushBool(body && Bodies().IsBodyInWorld(body));
    return 1;
}

int RemoveHavokBodyFromIS(lua_State* L)
{
    Script script(L, 0);
    void* body = BodyArg(script, 1);
    // With no second argument the body is excluded; passing false puts it back.
    bool exclude = script.GetBool(2, true);
    if (body)
        Bodies().ExcludeBodyFromTraces(body, exclude);
    return 0;
}

int GetHavokBodyActiveGroup(lua_State* L)
{
    Script script(L, 0);
    void* body = BodyArg(script, 1);
    script.PushInt(body ? Bodies().GetBodyActiveGroup(body) : 0);
    return 1;
}

// One number for every body and every player.
template <void (ScriptBodyHooks::*Set)(float)>
int WorldTuning(lua_State* L)
{
    Script script(L, 0);
    FiniteArgs args(script);
    const float value = args.Float(1, 0.0f);
    // A missing argument 1 counts as 0, so calling the entry with no number sets the value to 0; a
    // non-finite number is ignored.
    if (args.AllFinite())
        (Bodies().*Set)(value);
    return 0;
}

int ActiveMeshGroupActivate(lua_State* L)
{
    Script script(L, 0);
    int group = script.GetInt(1, 0);
    if (World* world = EngineWorld())
        Bodies().ActiveMeshGroupActivate(world, group);
    return 0;
}

int ActiveMeshGroupSetActivationParams(lua_State* L)
{
    // These are the defaults for arguments 3 to 9, one per position.
    static const float kDefaults[7] = {0.6f, 8.0f, 150.0f, 5000.0f, 10.0f, 10.0f, 10.0f};
    Script script(L, 0);
    int group = script.GetInt(1, 0);
    bool flag = script.GetBool(2, false);
    float values[7];
    // Each value falls back on its own default, so a call of (2, true, 0.5) passes group 2, true
    // and {0.5, 8, 150, 5000, 10, 10, 10}.
    for (int i = 0; i < 7; ++i)
        values[i] = script.GetFloat(3 + i, kDefaults[i]);
    if (World* world = EngineWorld())
        Bodies().ActiveMeshGroupSetActivationParams(world, group, flag, values);
    return 0;
}

int StaticMeshEnable(lua_State* L)
{
    Script script(L, 0);
    Entity* mesh = EntityArg(script, 1);
    // Argument 1 may be any entity; with no second argument it is enabled.
    bool enable = script.GetBool(2, true);
    if (mesh)
        Bodies().StaticMeshEnable(EngineWorld(), mesh, enable);
    return 0;
}

int SetMaxRecursiveActivationDistance(lua_State* L)
{
    Script script(L, 0);
    // With no argument the distance is 1000000; without a World nothing happens.
    float distance = script.GetFloat(1, 1000000.0f);
    if (World* world = EngineWorld())
        Bodies().SetMaxRecursiveActivationDistance(world, distance);
    return 0;
}

int WarmUp(lua_State* L)
{
    Script script(L, 0);
    // With no argument the warm-up lasts 2 seconds.
    float seconds = script.GetFloat(1, 2.0f);
    if (World* world = EngineWorld())
        Bodies().WarmUp(world, seconds);
    return 0;
}

} // namespace

// SetGravity and SetBunnyHopAcceleration share WorldTuning, and the four mesh-group switches share
// GroupSwitch, each instance with its own hook and its own default for argument 2.
const luaL_Reg gLibPHYSICS[] = {
    {"SetHavokBodyPosition", SetHavokBodyPosition},
    {"GetHavokBodyPosition", GetHavokBodyPosition},
    {"GetHavokBodyRotation", GetHavokBodyRotation},
    {"GetHavokBodyVelocity", GetHavokBodyVelocity},
    {"GetHavokBodyInfo", GetHavokBodyInfo},
    {"GetHavokBodyBarrierInfo", GetHavokBodyBarrierInfo},
    {"SetHavokBodyRotation", SetHavokBodyRotation},
    {"SetHavokBodyVelocity", SetHavokBodyVelocity},
    {"PinHavokBody", PinHavokBody},
    {"IsHavokBodyPinned", IsHavokBodyPinned},
    {"IsHavokBodyInWorld", IsHavokBodyInWorld},
    {"RemoveHavokBodyFromIS", RemoveHavokBodyFromIS},
    {"GetHavokBodyActiveGroup", GetHavokBodyActiveGroup},
    {"SetGravity", WorldTuning<&ScriptBodyHooks::SetGravity>},
    {"SetBunnyHopAcceleration", WorldTuning<&ScriptBodyHooks::SetBunnyHopAcceleration>},
    {"ActiveMeshGroupEnable", GroupSwitch<&ScriptBodyHooks::ActiveMeshGroupEnable, false>},
    {"StaticMeshGroupEnable", GroupSwitch<&ScriptBodyHooks::StaticMeshGroupEnable, true>},
    {"ActiveMeshGroupStaticMeshEnable", GroupSwitch<&ScriptBodyHooks::ActiveMeshGroupStaticMeshEnable, false>},
    {"ActiveMeshGroupRecurrentActivationEnable",
     GroupSwitch<&ScriptBodyHooks::ActiveMeshGroupRecurrentActivationEnable, false>},
    {"ActiveMeshGroupActivate", ActiveMeshGroupActivate},
    {"ActiveMeshGroupSetActivationParams", ActiveMeshGroupSetActivationParams},
    {"StaticMeshEnable", StaticMeshEnable},
    {"SetMaxRecursiveActivationDistance", SetMaxRecursiveActivationDistance},
    {"WarmUp", WarmUp},
    {nullptr, nullptr},
};
