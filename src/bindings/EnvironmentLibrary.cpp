// The ENVIRONMENT library, the ENTITY entries that keep an entity's
// lighting (both act on the bookkeeping that drawing reads), and the typed
// entity arguments of the lighting libraries.
#include "bindings/ScriptLibraries.h"

#include "bindings/EntityEntries.h"
#include "bindings/LightingEntityArgs.h"

#include "engine/Engine.h"
#include "math/ColorARGB.h"
#include "script/Script.h"
#include "world/Entity.h"
#include "world/Environment.h"
#include "world/FogVolume.h"
#include "world/Light.h"
#include "world/World.h"
#include "world/WorldMesh.h"

// Typed through EntityArgOfType with ENTITY_LIGHT; each entry below tests the result for null
// before using it, as it does for the Environment and FogVolume arguments.
Light* LightArg(Script& script, int position)
{
    return static_cast<Light*>(EntityArgOfType(script, position, ENTITY_LIGHT));
}

Environment* EnvironmentArg(Script& script, int position)
{
    return static_cast<Environment*>(EntityArgOfType(script, position, ENTITY_ENVIRONMENT));
}

FogVolume* FogVolumeArg(Script& script, int position)
{
    return static_cast<FogVolume*>(EntityArgOfType(script, position, ENTITY_FOGVOLUME));
}

namespace {

// Sets or clears one bit and leaves the rest: flags 0x5 with bit 0x4 turned off becomes 0x1.
void SetFlag(uint32_t& flags, uint32_t bit, bool on)
{
    if (on)
        flags |= bit;
    else
        flags &= ~bit;
}

// Reads three consecutive arguments starting at first, so ColourArgs(script, 7) takes 7, 8 and 9.
// Each component is quantised, and an omitted one starts from 0.
Vector3 ColourArgs(Script& script, int first)
{
    return Vector3(QuantisedColourComponent(script.GetFloat(first, 0.0f)),
                   QuantisedColourComponent(script.GetFloat(first + 1, 0.0f)),
                   QuantisedColourComponent(script.GetFloat(first + 2, 0.0f)));
}

int SetAmbient(lua_State* L)
{
    Script script(L, 0);
    Environment* env = EnvironmentArg(script, 1);
    bool own = script.GetBool(2, false);
    // The colour arrives as one packed integer and is converted to unsigned, so a negative Lua
    // value keeps its bit pattern.
    int colour = script.GetInt(3, 0);
    if (env) {
        // The colour is stored even when the own-ambient flag is cleared.
        SetFlag(env->environmentFlags, ENVIRONMENT_OWN_AMBIENT, own);
        env->ambient.SetPacked(static_cast<uint32_t>(colour));
    }
    return 0;
}

int SetFog(lua_State* L)
{
    Script script(L, 0);
    Environment* env = EnvironmentArg(script, 1);
    bool own = script.GetBool(2, false);
    float start = script.GetFloat(3, 0.0f);
    float end = script.GetFloat(4, 0.0f);
    float density = script.GetFloat(5, 0.0f);
    int colour = script.GetInt(6, 0);
    if (env) {
        // All four fog values are written whether or not the own-fog flag is set.
        SetFlag(env->environmentFlags, ENVIRONMENT_OWN_FOG, own);
        env->fog.start = start;
        env->fog.end = end;
        env->fog.density = density;
        env->fog.colour = static_cast<uint32_t>(colour);
    }
    return 0;
}

int SetWater(lua_State* L)
{
    Script script(L, 0);
    Environment* env = EnvironmentArg(script, 1);
    // This setter returns before reading any further arguments when there is no environment.
    if (!env)
        return 0;
    WaterParams& w = env->water;
    w.scalar0 = script.GetFloat(2, 0.0f);
    w.scalar1 = script.GetFloat(3, 0.0f);
    w.scalar2 = script.GetFloat(4, 0.0f);
    w.scalar3 = script.GetFloat(5, 0.0f);
    w.scalar4 = script.GetFloat(6, 0.0f);
    w.colour0 = ColourArgs(script, 7);
    w.colour1 = ColourArgs(script, 10);
    w.scalar5 = script.GetFloat(13, 0.0f);
    w.scalar6 = script.GetFloat(14, 0.0f);
    w.scalar7 = script.GetFloat(15, 0.0f);
    w.scalar8 = script.GetFloat(16, 0.0f);
    // The flags are cleared first, so each call sets them wholly from arguments 17 and 18 instead
    // of merging them with earlier values.
    w.waterFlags = 0;
    SetFlag(w.waterFlags, 0x1, script.GetBool(17, false));
    SetFlag(w.waterFlags, 0x4, script.GetBool(18, false));
    w.scalar9 = script.GetFloat(19, 0.0f);
    w.scalar10 = script.GetFloat(20, 0.0f);
    w.scalar11 = script.GetFloat(21, 0.0f);
    w.scalar12 = script.GetFloat(22, 0.0f);
    w.scalar13 = script.GetFloat(23, 0.0f);
    w.switch0 = script.GetBool(24, false) ? 1 : 0;
    // Each pass reads four arguments, the x and y of one A and one B vector: i=0 takes 25 to 28,
    // and i=1 takes 29 to 32.
    for (int i = 0; i < 2; i++) {
        w.vectorsA[i].x = script.GetFloat(25 + 4 * i, 0.0f);
        w.vectorsA[i].y = script.GetFloat(26 + 4 * i, 0.0f);
        w.vectorsB[i].x = script.GetFloat(27 + 4 * i, 0.0f);
        w.vectorsB[i].y = script.GetFloat(28 + 4 * i, 0.0f);
    }
    return 0;
}

int SetDirLight(lua_State* L)
{
    Script script(L, 0);
    Environment* env = EnvironmentArg(script, 1);
    bool own = script.GetBool(2, false);
    Vector3 direction{script.GetFloat(3, 0.0f), script.GetFloat(4, 0.0f), script.GetFloat(5, 0.0f)};
    int colour = script.GetInt(6, 0);
    float intensity = script.GetFloat(7, 0.0f);
    float fadeTime = script.GetFloat(8, 0.0f);
    if (env) {
        SetFlag(env->environmentFlags, ENVIRONMENT_OWN_LIGHT, own);
        // The direction goes through SetDirection rather than a plain store, and fadeTime is kept
        // on the environment itself, not on its light.
        env->light.SetDirection(direction);
        env->light.colour.SetPacked(static_cast<uint32_t>(colour));
        env->light.intensity = intensity;
        env->fadeTime = fadeTime;
    }
    return 0;
}

int AddLight(lua_State* L)
{
    Script script(L, 0);
    Environment* env = EnvironmentArg(script, 1);
    Light* light = LightArg(script, 2);
    // Both arguments must resolve to their types, otherwise nothing changes.
    if (env && light)
        env->AddLight(light);
    return 0;
}

int RemoveLight(lua_State* L)
{
    Script script(L, 0);
    Environment* env = EnvironmentArg(script, 1);
    Light* light = LightArg(script, 2);
    if (env && light)
        env->RemoveLight(light);
    return 0;
}

int RemoveLights(lua_State* L)
{
    Script script(L, 0);
    if (Environment* env = EnvironmentArg(script, 1))
        env->RemoveLights();
    return 0;
}

int ResetReflectList(lua_State* L)
{
    Script script(L, 0);
    // Reset(0) empties the list, and AddReflectMesh then appends one mesh per call.
    if (Environment* env = EnvironmentArg(script, 1))
        env->water.reflectMeshes.Reset(0);
    return 0;
}

int AddReflectMesh(lua_State* L)
{
    Script script(L, 0);
    Environment* env = EnvironmentArg(script, 1);
    const char* name = script.GetString(2, "");
    if (!env)
        return 0;
    // An unknown name is reported to the log, which drops it.
    Entity* e = gEngine->world->FindEntityByName(String(name));
    // Only world meshes are added and a named entity of another kind is ignored. There is no
    // duplicate check, so the same mesh can be pushed more than once.
    if (WorldMesh* mesh = e ? e->AsWorldMesh() : nullptr)
        env->water.reflectMeshes.Push(mesh);
    return 0;
}

} // namespace

// ENTITY: an entity's own lighting ----------------------------------------

int EntitySetAmbient(lua_State* L)
{
    Script script(L, 0);
    Entity* e = EntityArg(script, 1);
    bool fixed = script.GetBool(2, false);
    float r = script.GetFloat(3, 0.0f);
    float g = script.GetFloat(4, 0.0f);
    float b = script.GetFloat(5, 0.0f);
    if (e)
        e->SetAmbient(fixed, ColorARGB(r / 255.0f, g / 255.0f, b / 255.0f, 1.0f));
    return 0;
}

int EntityAddLight(lua_State* L)
{
    Script script(L, 0);
    Entity* e = EntityArg(script, 1);
    Light* light = LightArg(script, 2);
    if (e && light)
        e->AddLight(light);
    return 0;
}

int EntityResetLights(lua_State* L)
{
    Script script(L, 0);
    if (Entity* e = EntityArg(script, 1))
        e->ResetLights();
    return 0;
}

// These are the entry names scripts call under ENVIRONMENT; the null pair ends the list, as
// luaL_Reg arrays require.
const luaL_Reg gLibENVIRONMENT[] = {
    {"SetAmbient", SetAmbient},
    {"SetFog", SetFog},
    {"SetWater", SetWater},
    {"SetDirLight", SetDirLight},
    {"AddLight", AddLight},
    {"RemoveLight", RemoveLight},
    {"RemoveLights", RemoveLights},
    {"ResetReflectList", ResetReflectList},
    {"AddReflectMesh", AddReflectMesh},
    {nullptr, nullptr},
};
