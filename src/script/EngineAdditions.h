#pragma once

extern "C" {
#include <lua.h>
}

// The engine's additions to the script engine: constant tables, the
// table.setconstant / table.isconstant functions and a math.random drawn
// from the engine's random generator.
//
// A constant table keeps its identity but holds nothing itself: its entries
// live in a storage table that the registry holds for the life of the state
// (so they are never freed and still traversed). Reads go to the storage
// through __index; a store from a script reaches __newindex, which takes the
// panic road before storing. Fields named "__..." stay in the table as well,
// so a constant table still works as a metatable. The functions that read or
// iterate a table raw (next, pairs, ipairs, rawget, rawset, unpack,
// getmetatable, setmetatable and the table library) see the storage.

// Installs the additions into a freshly opened state whose standard
// libraries are open.
void OpenEngineAdditions(lua_State* L);

// Marks the table at the top of the stack constant, recursively; the stack
// is left unchanged. The globals table and the registry are only pinned.
void lua_setconstant(lua_State* L);

// 16 when the value at the top of the stack carries the constant mark, else 0.
int lua_isconstant(lua_State* L);

// When the value at the stack index is a constant table, replaces it there
// with its storage table, so raw access sees the entries.
void ResolveConstantTable(lua_State* L, int index);
