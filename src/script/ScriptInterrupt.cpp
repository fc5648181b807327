#include "script/ScriptInterrupt.h"

#include <cstring>

#include "core/AdminMessages.h"

namespace {

// Cheap enough to go unnoticed, short enough to stop at once.
const int InstructionsPerCheck = 1000;
// While a stop is pending: a caught interruption is raised again at the
// catcher's next instruction.
const int InstructionsPerCheckWhileStopping = 1;

const char* const InterruptionText = "script interrupted: the server is stopping";

unsigned (*gStopCheck)() = nullptr;
bool gInterrupted = false;
unsigned gReportedStop = 0;

void CheckForStop(lua_State* L, lua_Debug* ar)
{
    unsigned stop = gStopCheck ? gStopCheck() : 0;
    if (stop == 0) {
        // The stop was taken: the end's own scripts run at the usual pace.
        // (The hook belongs to each coroutine: each one slows down and comes
        // back on its own.)
        if (lua_gethookcount(L) != InstructionsPerCheck)
            lua_sethook(L, CheckForStop, LUA_MASKCOUNT, InstructionsPerCheck);
        return;
    }
    gInterrupted = true;
    if (stop != gReportedStop) {
        gReportedStop = stop;
        if (lua_getinfo(L, "Sl", ar) && ar->currentline > 0)
            PrintAdminMessage(stderr, "Script interrupted at %s:%d: the server is stopping\n", ar->short_src,
                              ar->currentline);
        else
            PrintAdminMessage(stderr, "Script interrupted: the server is stopping\n");
    }
    if (lua_gethookcount(L) != InstructionsPerCheckWhileStopping)
        lua_sethook(L, CheckForStop, LUA_MASKCOUNT, InstructionsPerCheckWhileStopping);
    lua_pushstring(L, InterruptionText);
    lua_error(L);
}

} // namespace

void SetScriptStopCheck(unsigned (*pendingStop)())
{
    gStopCheck = pendingStop;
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
