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
// The open states, read by a signal handler: a slot is set before its state
// runs and cleared before the state closes.
constexpr int MaxInterruptibleStates = 8;
lua_State* volatile gInterruptible[MaxInterruptibleStates] = {};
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
    for (lua_State* volatile& slot : gInterruptible) {
        if (!slot) {
            slot = L;
            return;
        }
    }
}

void RemoveScriptInterrupt(lua_State* L)
{
    for (lua_State* volatile& slot : gInterruptible) {
        if (slot == L)
            slot = nullptr;
    }
}

void CheckForStopAtNextInstruction()
{
    for (lua_State* volatile& slot : gInterruptible) {
        if (lua_State* L = slot)
            lua_sethook(L, CheckForStop, LUA_MASKCOUNT, InstructionsPerCheckWhileStopping);
    }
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
