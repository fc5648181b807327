#pragma once

extern "C" {
#include <lua.h>
}

// The WPT editing entries (WptEditingEntries.cpp); the WPT table lists them
// in its own order.
int WptAdd(lua_State* L);
int WptSetPos(lua_State* L);
int WptGetPos(lua_State* L);
int WptPick(lua_State* L);
int WptSelect(lua_State* L);
int WptSelectFloors(lua_State* L);
int WptMoveSelected(lua_State* L);
int WptDeleteSelected(lua_State* L);
int WptFastPickCurrentSet(lua_State* L);
int WptEnableDisableSet(lua_State* L);
int WptRecalculateSelected(lua_State* L);
int WptUnselectAll(lua_State* L);
