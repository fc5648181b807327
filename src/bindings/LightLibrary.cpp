// The LIGHT library: settings of the World's light entities. Lights exist
// only with a renderer, so on the server every entry finds nothing.
#include "bindings/ScriptLibraries.h"

#include "bindings/LightingEntityArgs.h"
#include "bindings/ScriptFiniteArgs.h"

#include "core/String.h"
#include "math/Vector3.h"
#include "script/Script.h"
#include "world/Entity.h"
#include "world/Light.h"

#include <cmath>

namespace {

// Multiplier from degrees to radians; SetFalloff's cone angle arrives in degrees.
constexpr float kDegreesToRadians = 0.017453292f;

int Setup(lua_State* L)
{
    Script script(L, 0);
    FiniteArgs args(script);
    // Arguments are the light, type, packed colour, direction at 4 to 6 and intensity at 7;
    // nothing changes unless the light is found and args.AllFinite() holds.
    Light* light = LightArg(script, 1);
    int type = script.GetInt(2, 0);
    int colour = script.GetInt(3, 0);
    const Vector3 direction = args.Vector(4);
    float intensity = args.Float(7, 0.0f);
    if (light && args.AllFinite()) {
        light->SetType(type);
        // The cast keeps the 32-bit pattern of a negative script integer.
        light->colour.SetPacked(static_cast<uint32_t>(colour));
        // The direction is set before UpdateProjector, which then runs with the new direction.
        light->SetDirection(direction);
        light->UpdateProjector();
        light->intensity = intensity;
    }
    return 0;
}

// The cone angle gives the outer falloff; the inner cone is 80% of it.
int SetFalloff(lua_State* L)
{
    Script script(L, 0);
    Light* light = LightArg(script, 1);
    float start = script.GetFloat(2, 0.0f);
    float range = script.GetFloat(3, 0.0f);
    float angle = script.GetFloat(4, 0.0f);
    // A missing light leaves everything unchanged; start, range and angle default to 0, and an
    // angle of 0 gives cos 0 = 1 for both cones.
    if (light) {
        light->SetFalloffStart(start);
        light->SetRange(range);
        // Example: an angle of 60 gives an outer falloff of cos 60° = 0.5 and an inner cone of cos
        // 48° ≈ 0.669.
        light->SetFalloffParam(std::cos(angle * kDegreesToRadians));
        light->innerCone = std::cos(angle * kDegreesToRadians * 0.8f);
    }
    return 0;
}

int SetIntensity(lua_State* L)
{
    Script script(L, 0);
    Light* light = LightArg(script, 1);
    float intensity = script.GetFloat(2, 0.0f);
    if (light)
        light->intensity = intensity;
    return 0;
}

int SetDynamicFlag(lua_State* L)
{
    Script script(L, 0);
    Light* light = LightArg(script, 1);
    // With the default of true, a call that gives only the light turns the flag on; the other flag
    // setters work the same way.
    bool on = script.GetBool(2, true);
    if (light)
        light->SetDynamic(on);
    return 0;
}

int SetFakeSpecularFlag(lua_State* L)
{
    Script script(L, 0);
    Light* light = LightArg(script, 1);
    bool on = script.GetBool(2, true);
    if (light)
        light->SetFakeSpecular(on);
    return 0;
}

int SetLitParentFlag(lua_State* L)
{
    Script script(L, 0);
    Light* light = LightArg(script, 1);
    bool on = script.GetBool(2, true);
    if (light) {
        if (on)
            light->flags |= LIGHT_FLAG_LITPARENT;
        else
            light->flags &= ~static_cast<uint32_t>(LIGHT_FLAG_LITPARENT);
    }
    return 0;
}

// Without a texture name the projector is left as it is.
int SetProjector(lua_State* L)
{
    Script script(L, 0);
    Light* light = LightArg(script, 1);
    const char* name = script.GetString(2, nullptr);
    if (light && name)
        light->SetProjector(String(name));
    return 0;
}

int SetImportant(lua_State* L)
{
    Script script(L, 0);
    Light* light = LightArg(script, 1);
    bool on = script.GetBool(2, true);
    if (light)
        light->important = on ? 1 : 0;
    return 0;
}

} // namespace

const luaL_Reg gLibLIGHT[] = {
    {"Setup", Setup},
    {"SetFalloff", SetFalloff},
    {"SetIntensity", SetIntensity},
    {"SetDynamicFlag", SetDynamicFlag},
    {"SetFakeSpecularFlag", SetFakeSpecularFlag},
    {"SetLitParentFlag", SetLitParentFlag},
    {"SetProjector", SetProjector},
    {"SetImportant", SetImportant},
    {nullptr, nullptr},
};
