#include "script/ScriptInterrupt.h"

#include <cstring>

#include "core/AdminMessages.h"

namespace {

// Cheap enough to go unnoticed, short enough to stop at once.
const int InstructionsPerCheck = 1000;

const char* const InterruptionText = "script interrupted: the server is stopping";

bool (*gStopCheck)() = nullptr;
bool gInterrupted = false;

void CheckForStop(lua_State* L, lua_Debug* ar)
{
    if (!gStopCheck || !gStopCheck())
        return;
    gInterrupted = true;
    if (lua_getinfo(L, "Sl", ar) && ar->currentline > 0)
        PrintAdminMessage(stderr, "Script interrupted at %s:%d: the server is stopping\n", ar->short_src,
                          ar->currentline);
    else
        PrintAdminMessage(stderr, "Script interrupted: the server is stopping\n");
    lua_pushstring(L, InterruptionText);
    lua_error(L);
}

} // namespace

void SetScriptStopCheck(bool (*isStopping)())
{
    gStopCheck = isStopping;
}

void InstallScriptInterrupt(lua_State* L)
{
    lua_sethook(L, CheckForStop, LUA_MASKCOUNT, InstructionsPerCheck);
}

bool IsScriptInterruption(lua_State* L, int index)
{
    const char* text = lua_type(L, index) == LUA_TSTRING ? lua_tostring(L, index) : nullptr;
    return text && std::strcmp(text, InterruptionText) == 0;
}

bool WasScriptInterrupted()
{
    return gInterrupted;
}
