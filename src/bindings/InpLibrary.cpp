// The INP library: the client's input, answered with fixed values, and the
// engine timers and game-time scale, which are real.
#include "bindings/ScriptStubs.h"

#include "core/SystemInfo.h"
#include "engine/Engine.h"
#include "script/Script.h"

namespace {

using namespace ScriptStub;

int GetTimeEntry(lua_State* L)
{
    lua_pushnumber(L, gEngine ? GetTimeSeconds() : 0.0);
    return 1;
}

// Milliseconds since Engine::ResetTimer.
int GetTimeFromTimerReset(lua_State* L)
{
    double seconds = 0.0;
    if (gEngine)
        seconds = static_cast<uint32_t>(GetTime() - static_cast<uint32_t>(gEngine->systemInfo.timerStart)) / 1000.0;
    lua_pushnumber(L, seconds * 1000.0);
    return 1;
}

int ResetTimer(lua_State*)
{
    if (gEngine)
        gEngine->ResetTimer();
    return 0;
}

int SetTimeMultiplier(lua_State* L)
{
    Script script(L, 0);
    float scale = script.GetFloat(1, 0.0f);
    if (gEngine)
        gEngine->timeScale = scale;
    return 0;
}

int GetTimeMultiplier(lua_State* L)
{
    lua_pushnumber(L, gEngine ? gEngine->timeScale : 0.0);
    return 1;
}

int TakeScreenshot(lua_State*)
{
    if (gEngine)
        gEngine->TakeScreenshot();
    return 0;
}

// The length of the last fixed step, as the game tick received it.
int GetTimeDelta(lua_State* L)
{
    lua_pushnumber(L, gEngine ? gEngine->lastStep : 0.0f);
    return 1;
}

int SetUseDInput(lua_State* L)
{
    Script script(L, 0);
    script.GetBool(1, true);
    return 0;
}

int SetDIDeltaScale(lua_State* L)
{
    Script script(L, 0);
    script.GetFloat(1, 3.0f);
    return 0;
}

// Key names: the text is read (a table there is an argument error) and
// nothing is known of it.
int KeyName(lua_State* L)
{
    Script script(L, 0);
    script.GetString(1, "");
    script.PushString("");
    return 1;
}

} // namespace

const luaL_Reg gLibINP[] = {
    {"Key", Numbers<0>},
    {"Action", Bool<false>},
    {"UIAction", Bool<false>},
    {"GetTime", GetTimeEntry},
    {"GetTimeFromTimerReset", GetTimeFromTimerReset},
    {"ResetTimer", ResetTimer},
    {"SetTimeMultiplier", SetTimeMultiplier},
    {"GetTimeMultiplier", GetTimeMultiplier},
    {"TakeScreenshot", TakeScreenshot},
    {"LoadBindings", Nothing},
    {"GetActionStatus", Numbers<0>},
    {"RemoveAction", Nothing},
    {"RemoveUIAction", Nothing},
    {"Reset", Nothing},
    {"Reinit", Nothing},
    {"IsFireSwitched", Bool<false>},
    {"GetTimeDelta", GetTimeDelta},
    {"GetAsyncKeyState", Numbers<0>},
    {"GetUseDInput", Bool<false>},
    {"SetUseDInput", SetUseDInput},
    {"GetDIDeltaScale", Numbers<0>},
    {"SetDIDeltaScale", SetDIDeltaScale},
    {"GetKeyNameByEngName", KeyName},
    {"GetShortNameByEngName", KeyName},
    {"GetEngNameByShortName", KeyName},
    {"GetKBType", Numbers<1>},
    {"BindKeyCommand", Nothing},
    {"GetLastTimeStep", Numbers<0>},
    {nullptr, nullptr},
};
