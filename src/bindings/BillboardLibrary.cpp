// The BILLBOARD library: the settings of billboards and coronas. Billboards
// are made only with a renderer, by the effects library, which installs the
// code that writes them (gEffectScriptHooks); on the server no entity is a
// billboard and the entry only reads its arguments.
#include "bindings/ScriptLibraries.h"

#include "render/EffectScriptHooks.h"
#include "script/Script.h"
#include "world/Entity.h"

#include <cstdint>

namespace {

constexpr uint32_t kTextureFlagsChosen = 8;

// The script's blend choice as a blend-mode number: alpha, add, filter,
// translucent; anything else draws unblended.
int32_t BlendModeOfChoice(int choice)
{
    switch (choice) {
    case 1: return 1;
    case 2: return 2;
    case 3: return 4;
    case 4: return 5;
    default: return 0;
    }
}

int SetupCorona(lua_State* L)
{
    Script script(L, 0);
    Entity* billboard = EntityArgOfType(script, 1, ENTITY_BILLBOARD);
    CoronaSetup setup;
    float* floats[] = {&setup.maxIntensity, &setup.fadeInTime,  &setup.fadeOutTime,
                       &setup.nearSize,     &setup.nearDistance, &setup.farSize,
                       &setup.farDistance,  &setup.maxDistance,  &setup.traceOffset};
    for (int i = 0; i < 9; i++)
        *floats[i] = script.GetFloat(2 + i, 0.0f);
    setup.textureName = script.GetString(11, nullptr);
    setup.colour = static_cast<uint32_t>(script.GetInt(12, 0));
    setup.blendMode = BlendModeOfChoice(script.GetInt(13, 0));
    setup.plain = script.GetBool(14, false);
    setup.textureFlags = script.GetBool(15, false) ? kTextureFlagsChosen : 0;
    if (billboard && gEffectScriptHooks)
        gEffectScriptHooks->SetupCorona(*billboard, setup);
    return 0;
}

} // namespace

const luaL_Reg gLibBILLBOARD[] = {
    {"SetupCorona", SetupCorona},
    {nullptr, nullptr},
};
