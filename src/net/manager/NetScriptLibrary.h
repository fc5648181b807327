#pragma once

extern "C" {
#include <lua.h>
#include <lauxlib.h>
}

class NetMessage;

// The NET and GAMESPY script libraries, in the order the scripts expect.
extern const luaL_Reg gNetLibraryEntries[];
extern const luaL_Reg gGameSpyLibraryEntries[];

// Hands both tables to the script bindings (before the scripts open).
void InstallNetScriptLibraries();

// The next value of the numbered-send counter (NET.MsgSend); process-wide.
int NextNumberedSend();
