#pragma once

extern "C" {
#include <lua.h>
}

// A script that runs away (an endless loop in a callback) must not keep the
// server from stopping. Every few thousand instructions a count hook asks the
// stop check; once the server is to stop, it raises the interruption error,
// which the host's error roads pass over quietly, so the stop goes on as an
// orderly end.
void SetScriptStopCheck(bool (*isStopping)());
void InstallScriptInterrupt(lua_State* L);
// The error value on top of the stack is the interruption.
bool IsScriptInterruption(lua_State* L, int index);
// True once a script was interrupted in this process.
bool WasScriptInterrupted();
