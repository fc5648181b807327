#pragma once

extern "C" {
#include <lua.h>
}

// PLAYER entries, grouped by the file that holds them; the PLAYER table
// lists them in its own order.

// Script-driven movement (PlayerMovementEntries.cpp).
int PlayerExecAction(lua_State* L);
int PlayerAttachToUnderBody(lua_State* L);
int PlayerDetachFromUnderBody(lua_State* L);

// Recording and replaying a player's moves (PlayerRecordingEntries.cpp).
int PlayerRecordMovement(lua_State* L);
int PlayerTestMovement(lua_State* L);
