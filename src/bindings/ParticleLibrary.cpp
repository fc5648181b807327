// The PARTICLE library: emitters, placement and life of particle-effect
// entities. Particle effects are made only with a renderer, by the effects
// library, which installs the code that works on them (gEffectScriptHooks).
// On the server no entity is a particle effect: each entry still reads its
// arguments (a wrong type raises the argument error) and gives its answer
// for no effect.
#include "bindings/ScriptFiniteArgs.h"
#include "bindings/ScriptLibraries.h"

#include "bindings/ScriptMath.h"
#include "engine/Engine.h"
#include "math/Quaternion.h"
#include "math/Vector3.h"
#include "models/Model.h"
#include "render/EffectScriptHooks.h"
#include "script/Script.h"
#include "world/Entity.h"

namespace {

// The particle effect named by argument 1 while the effects library serves
// particle effects; null otherwise.
Entity* ParticleFXArg(Script& script, int position)
{
    Entity* e = EntityArgOfType(script, position, ENTITY_PARTICLEFX);
    return gEffectScriptHooks ? e : nullptr;
}

int AddEmitter(lua_State* L)
{
    Script script(L, 0);
    Entity* effect = ParticleFXArg(script, 1);
    const char* definition = script.GetString(2, "");
    Renderer* renderer = gEngine ? gEngine->renderer : nullptr;
    script.PushInt(effect && renderer ? gEffectScriptHooks->AddEmitter(*renderer, *effect, definition) : 0);
    return 1;
}

int SetupEmitter(lua_State* L)
{
    Script script(L, 0);
    FiniteArgs args(script);
    Entity* effect = ParticleFXArg(script, 1);
    int slot = script.GetInt(2, 0);
    float scale = args.Float(3, 0.0f);
    const Vector3 offset = args.Vector(4);
    const Vector3 rotation = args.Vector(7);
    if (effect && args.AllFinite())
        gEffectScriptHooks->SetupEmitter(*effect, slot, scale, offset, rotation);
    return 0;
}

// An on/off entry: argument 2 with its default handed to the hook.
int SwitchEntry(lua_State* L, void (EffectScriptHooks::*set)(Entity&, bool), bool defaultOn)
{
    Script script(L, 0);
    Entity* effect = ParticleFXArg(script, 1);
    bool on = script.GetBool(2, defaultOn);
    if (effect)
        (gEffectScriptHooks->*set)(*effect, on);
    return 0;
}

int SetEvolve(lua_State* L) { return SwitchEntry(L, &EffectScriptHooks::SetEvolve, true); }
int SetImmortal(lua_State* L) { return SwitchEntry(L, &EffectScriptHooks::SetImmortal, true); }
int SetFixedTransform(lua_State* L) { return SwitchEntry(L, &EffectScriptHooks::SetFixedTransform, false); }

// The effect leaves its parent and its emitters wind down; it deletes
// itself once they have finished.
int Die(lua_State* L)
{
    Script script(L, 0);
    Entity* effect = ParticleFXArg(script, 1);
    if (!effect)
        return 0;
    if (effect->parent)
        effect->parent->UnregisterChild(effect);
    gEffectScriptHooks->Die(*effect);
    return 0;
}

int Restart(lua_State* L)
{
    Script script(L, 0);
    if (Entity* effect = ParticleFXArg(script, 1))
        gEffectScriptHooks->Restart(*effect);
    return 0;
}

// The joint argument: a number is the joint index; a text names a joint of
// the effect's Model parent (none for any other parent).
int JointOfArg(Script& script, int position, const Entity* effect)
{
    if (script.GetType(position) == LUA_TNUMBER)
        return script.GetInt(position, -1);
    const char* name = script.GetString(position, "");
    const Entity* parent = effect ? effect->parent : nullptr;
    return parent && parent->type == ENTITY_MODEL ? static_cast<const Model*>(parent)->GetJointIndex(name) : -1;
}

int SetParentOffset(lua_State* L)
{
    Script script(L, 0);
    FiniteArgs args(script);
    Entity* effect = ParticleFXArg(script, 1);
    const Vector3 offset = args.Vector(2);
    const int joint = script.IsNil(5) ? -1 : JointOfArg(script, 5, effect);
    const Vector3 cameraOffset = args.Vector(6);
    const Vector3 angles = args.Vector(9);
    // Without the last angle the rotation offset stays as it was.
    const bool rotate = !script.IsNil(11);
    const Quaternion rotation = EulerToQuaternion(angles);
    if (effect && args.AllFinite())
        gEffectScriptHooks->SetParentOffset(*effect, offset, joint, cameraOffset, rotate ? &rotation : nullptr);
    return 0;
}

} // namespace

const luaL_Reg gLibPARTICLE[] = {
    {"AddEmitter", AddEmitter},
    {"SetupEmitter", SetupEmitter},
    {"SetEvolve", SetEvolve},
    {"Die", Die},
    {"SetParentOffset", SetParentOffset},
    {"SetImmortal", SetImmortal},
    {"Restart", Restart},
    {"SetFixedTransform", SetFixedTransform},
    {nullptr, nullptr},
};
