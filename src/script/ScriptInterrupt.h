#pragma once

extern "C" {
#include <lua.h>
}

// A script that runs away (an endless loop in a callback) must not keep the
// server from stopping. Every few thousand instructions a count hook asks the
// stop check; once the server is to stop, it raises the interruption error,
// which the host's error roads pass over quietly, so the stop goes on as an
// orderly end. A script may catch the error (pcall, xpcall, a coroutine):
// from then on the hook runs at every instruction and raises it again, so it
// reaches the outermost call whatever catches it on the way, until the stop
// is taken.
//
// The check returns 0 while no stop is pending, else a number that names the
// pending stop and differs from the one before: each stop is reported once.
void SetScriptStopCheck(unsigned (*pendingStop)());
void InstallScriptInterrupt(lua_State* L);
// Forgets a state about to close.
void RemoveScriptInterrupt(lua_State* L);
// For a stop signal's handler: the next Lua instruction of each open state's
// main thread asks the stop check. The count hook alone would ask only up to
// 1000 instructions later, which a loop of slow native calls (a few Lua
// instructions each) stretches over seconds. Plain stores only, as a handler
// needs; a coroutine keeps its own hook and its usual pace.
void CheckForStopAtNextInstruction();
// The error value on top of the stack is the interruption.
bool IsScriptInterruption(lua_State* L, int index);
// True once a script was interrupted in this process.
bool WasScriptInterrupted();
