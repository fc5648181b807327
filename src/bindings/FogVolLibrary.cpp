// The FOGVOL library: colour and density of the level's fog and light
// volumes, which the level loader makes on the server too.
#include "bindings/ScriptLibraries.h"

#include "bindings/LightingEntityArgs.h"

#include "script/Script.h"
#include "world/Entity.h"
#include "world/FogVolume.h"

namespace {

int Setup(lua_State* L)
{
    Script script(L, 0);
    FogVolume* volume = FogVolumeArg(script, 1);
    int colour = script.GetInt(2, 0);
    float density = script.GetFloat(3, 0.0f);
    if (volume) {
        volume->colour.SetPacked(static_cast<uint32_t>(colour));
        volume->density = density;
    }
    return 0;
}

// Without a fog volume the script gets no results at all (nil for all four),
// not the usual defaults.
int GetProperties(lua_State* L)
{
    Script script(L, 0);
    FogVolume* volume = FogVolumeArg(script, 1);
    if (!volume)
        return 0;
    script.PushInt(volume->colour.r);
    script.PushInt(volume->colour.g);
    script.PushInt(volume->colour.b);
    script.PushFloat(volume->density);
    return 4;
}

} // namespace

const luaL_Reg gLibFOGVOL[] = {
    {"Setup", Setup},
    {"GetProperties", GetProperties},
    {nullptr, nullptr},
};
