// The PARTICLE library: emitters, placement and life of particle-effect
// entities. Particle effects are made only with a renderer, so on the
// server no entity is ever a particle effect: each entry takes its arguments
// (a wrong type still raises the argument error) and gives its answer for
// no effect.
#include "bindings/ScriptLibraries.h"

#include "script/Script.h"
#include "world/Entity.h"

namespace {

// The particle effect named by argument 1; none while no effect class is
// linked in.
Entity* ParticleFXArg(Script& script, int position)
{
    Entity* e = EntityArg(script, position);
    (void)e;
    return nullptr;
}

int AddEmitter(lua_State* L)
{
    Script script(L, 0);
    Entity* effect = ParticleFXArg(script, 1);
    script.GetString(2, "");
    script.PushInt(effect ? -1 : 0);
    return 1;
}

// Reads the arguments [first, last] as floats, for their type check.
void FloatArgs(Script& script, int first, int last)
{
    for (int i = first; i <= last; i++)
        script.GetFloat(i, 0.0f);
}

int SetupEmitter(lua_State* L)
{
    Script script(L, 0);
    ParticleFXArg(script, 1);
    script.GetInt(2, 0);
    FloatArgs(script, 3, 9);
    return 0;
}

int BoolEntry(lua_State* L, bool defaultValue)
{
    Script script(L, 0);
    ParticleFXArg(script, 1);
    script.GetBool(2, defaultValue);
    return 0;
}

int SetEvolve(lua_State* L) { return BoolEntry(L, true); }
int SetImmortal(lua_State* L) { return BoolEntry(L, true); }
int SetFixedTransform(lua_State* L) { return BoolEntry(L, false); }

int EffectOnly(lua_State* L)
{
    Script script(L, 0);
    ParticleFXArg(script, 1);
    return 0;
}

int SetParentOffset(lua_State* L)
{
    Script script(L, 0);
    ParticleFXArg(script, 1);
    FloatArgs(script, 2, 4);
    // The joint: an index or a joint name.
    if (!script.IsNil(5) && script.GetType(5) != LUA_TNUMBER)
        script.GetString(5, "");
    FloatArgs(script, 6, 11);
    return 0;
}

} // namespace

const luaL_Reg gLibPARTICLE[] = {
    {"AddEmitter", AddEmitter},
    {"SetupEmitter", SetupEmitter},
    {"SetEvolve", SetEvolve},
    {"Die", EffectOnly},
    {"SetParentOffset", SetParentOffset},
    {"SetImmortal", SetImmortal},
    {"Restart", EffectOnly},
    {"SetFixedTransform", SetFixedTransform},
    {nullptr, nullptr},
};
