#pragma once

extern "C" {
#include <lua.h>
}

// ENTITY entries that live beside the library whose state they touch; the
// ENTITY table lists them in its own order.
int EntitySetAmbient(lua_State* L);
int EntityAddLight(lua_State* L);
int EntityResetLights(lua_State* L);
