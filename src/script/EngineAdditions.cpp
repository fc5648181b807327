#include "script/EngineAdditions.h"

#include "script/Script.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "core/RandomGenerator.h"

extern "C" {
#include <lauxlib.h>
}

namespace {

// Registry keys: constant table -> its storage table, and the set of pinned
// objects (tables, strings, functions). Both hold strongly, so everything in
// them lives as long as the state and is still traversed by the collector.
char constantsKey;
char pinnedKey;

void PushRegistryTable(lua_State* L, void* key)
{
    lua_pushlightuserdata(L, key);
    lua_rawget(L, LUA_REGISTRYINDEX);
    if (lua_istable(L, -1))
        return;
    lua_pop(L, 1);
    lua_newtable(L);
    lua_pushlightuserdata(L, key);
    lua_pushvalue(L, -2);
    lua_rawset(L, LUA_REGISTRYINDEX);
}

int AbsIndex(lua_State* L, int index)
{
    return (index < 0 && index > LUA_REGISTRYINDEX) ? lua_gettop(L) + index + 1 : index;
}

bool IsPinned(lua_State* L, int index)
{
    index = AbsIndex(L, index);
    PushRegistryTable(L, &pinnedKey);
    lua_pushvalue(L, index);
    lua_rawget(L, -2);
    bool pinned = !lua_isnil(L, -1);
    lua_pop(L, 2);
    return pinned;
}

void Pin(lua_State* L, int index)
{
    index = AbsIndex(L, index);
    PushRegistryTable(L, &pinnedKey);
    lua_pushvalue(L, index);
    lua_pushboolean(L, 1);
    lua_rawset(L, -3);
    lua_pop(L, 1);
}

// Metamethod names stay in the constant table itself: the engine looks them
// up raw, so a constant table keeps working as a metatable.
bool IsMetaKey(lua_State* L, int index)
{
    if (lua_type(L, index) != LUA_TSTRING)
        return false;
    const char* key = lua_tostring(L, index);
    return key[0] == '_' && key[1] == '_';
}

// Pushes the storage of the table at index, or nil when it is not constant.
void PushStorage(lua_State* L, int index)
{
    index = AbsIndex(L, index);
    PushRegistryTable(L, &constantsKey);
    lua_pushvalue(L, index);
    lua_rawget(L, -2);
    lua_remove(L, -2);
}

void MarkTable(lua_State* L, int index);

void MarkValue(lua_State* L, int index)
{
    index = AbsIndex(L, index);
    switch (lua_type(L, index)) {
    case LUA_TSTRING:
        Pin(L, index);
        break;
    case LUA_TTABLE:
        MarkTable(L, index);
        break;
    case LUA_TFUNCTION:
        if (IsPinned(L, index))
            break;
        Pin(L, index);
        // Tables held by the function's upvalues become constant as well.
        for (int n = 1; lua_getupvalue(L, index, n); ++n) {
            if (lua_istable(L, -1))
                MarkTable(L, lua_gettop(L));
            lua_pop(L, 1);
        }
        break;
    default:
        break;
    }
}

// Raw store of the arguments (table, key, value) into the table's storage;
// metamethod names go into the table as well.
void StoreRaw(lua_State* L)
{
    PushStorage(L, 1);
    if (lua_istable(L, -1)) {
        lua_pushvalue(L, 2);
        lua_pushvalue(L, 3);
        lua_rawset(L, -3);
    }
    lua_pop(L, 1);
    if (IsMetaKey(L, 2)) {
        lua_pushvalue(L, 2);
        lua_pushvalue(L, 3);
        lua_rawset(L, 1);
    }
}

// Finds the table at index among the entries of the table at the top of the
// stack (its storage when constant), nearest first; appends the key's name
// to path.
bool FindTableIn(lua_State* L, int index, int depth, std::string& path)
{
    int top = lua_gettop(L);
    PushStorage(L, top);
    if (!lua_istable(L, -1)) {
        lua_pop(L, 1);
        lua_pushvalue(L, top);
    }
    int entries = lua_gettop(L);
    for (int level = 1; level <= depth; ++level) {
        lua_pushnil(L);
        while (lua_next(L, entries)) {
            if (lua_type(L, -2) == LUA_TSTRING && lua_istable(L, -1)) {
                std::string name = path.empty() ? lua_tostring(L, -2) : path + "." + lua_tostring(L, -2);
                bool found = level == 1 ? lua_rawequal(L, -1, index) != 0 : FindTableIn(L, index, level - 1, name);
                if (found) {
                    path = name;
                    lua_settop(L, top);
                    return true;
                }
            }
            lua_pop(L, 1);
        }
    }
    lua_settop(L, top);
    return false;
}

// The global name that leads to the table at index ("WORLD", "Tweak.Glass"),
// else a description.
std::string NameTable(lua_State* L, int index)
{
    index = AbsIndex(L, index);
    lua_checkstack(L, 16);
    lua_pushvalue(L, LUA_GLOBALSINDEX);
    std::string path;
    bool found = FindTableIn(L, index, 2, path);
    lua_pop(L, 1);
    return found ? path : "(not reachable from a global)";
}

std::string DescribeKey(lua_State* L, int index)
{
    switch (lua_type(L, index)) {
    case LUA_TSTRING:
        return lua_tostring(L, index);
    case LUA_TNUMBER: {
        char text[32];
        snprintf(text, sizeof text, "%.14g", lua_tonumber(L, index));
        return text;
    }
    case LUA_TBOOLEAN:
        return lua_toboolean(L, index) ? "true" : "false";
    default:
        return std::string("a ") + lua_typename(L, lua_type(L, index));
    }
}

// Store into a constant table from a script: the panic road first (level 0
// is this function, the store is at level 1), its report led by what was
// stored where; should it return, the store is made.
int GuardStore(lua_State* L)
{
    std::string message = "Store into the constant table " + NameTable(L, 1) + ", key " + DescribeKey(L, 2);
    Script::ReportPanic(L, 1, message.c_str());
    StoreRaw(L);
    return 0;
}

void MarkTable(lua_State* L, int index)
{
    index = AbsIndex(L, index);
    if (IsPinned(L, index))
        return;
    Pin(L, index);
    // Stores into the globals or the registry are not guarded: pinned only.
    lua_pushvalue(L, index);
    bool special = false;
    lua_pushvalue(L, LUA_GLOBALSINDEX);
    special = lua_rawequal(L, -1, -2);
    lua_pop(L, 1);
    lua_pushvalue(L, LUA_REGISTRYINDEX);
    special = special || lua_rawequal(L, -1, -2);
    lua_pop(L, 2);
    if (special)
        return;

    lua_checkstack(L, 8);
    // Move the entries into the storage table.
    lua_newtable(L);
    int storage = lua_gettop(L);
    lua_pushnil(L);
    while (lua_next(L, index)) {
        lua_pushvalue(L, -2);
        lua_insert(L, -2);
        lua_rawset(L, storage);
    }
    int metatable = 0;
    if (lua_getmetatable(L, index)) {
        metatable = lua_gettop(L);
        lua_pushvalue(L, metatable);
        lua_setmetatable(L, storage);
    }
    lua_pushnil(L);
    while (lua_next(L, storage)) {
        lua_pop(L, 1);
        if (!IsMetaKey(L, -1)) {
            lua_pushvalue(L, -1);
            lua_pushnil(L);
            lua_rawset(L, index);
        }
    }
    // The guard: reads find the storage, stores take the panic road.
    lua_newtable(L);
    int guard = lua_gettop(L);
    if (metatable) {
        lua_pushnil(L);
        while (lua_next(L, metatable)) {
            const char* key = lua_type(L, -2) == LUA_TSTRING ? lua_tostring(L, -2) : nullptr;
            if (key && strcmp(key, "__index") != 0 && strcmp(key, "__newindex") != 0 && strcmp(key, "__mode") != 0
                && strcmp(key, "__metatable") != 0) {
                lua_pushvalue(L, -2);
                lua_insert(L, -2);
                lua_rawset(L, guard);
            } else {
                lua_pop(L, 1);
            }
        }
    }
    lua_pushstring(L, "__index");
    lua_pushvalue(L, storage);
    lua_rawset(L, guard);
    lua_pushstring(L, "__newindex");
    lua_pushcfunction(L, GuardStore);
    lua_rawset(L, guard);
    lua_pushvalue(L, guard);
    lua_setmetatable(L, index);
    lua_pop(L, 1);  // guard

    PushRegistryTable(L, &constantsKey);
    lua_pushvalue(L, index);
    lua_pushvalue(L, storage);
    lua_rawset(L, -3);
    lua_pop(L, 1);

    // Everything the table holds becomes constant too.
    if (metatable)
        MarkTable(L, metatable);
    lua_pushnil(L);
    while (lua_next(L, storage)) {
        MarkValue(L, -1);
        MarkValue(L, -2);
        lua_pop(L, 1);
    }
    lua_settop(L, storage - 1);
}

// Calls the wrapped function (upvalue 1) with the arguments on the stack.
int CallWrapped(lua_State* L)
{
    int count = lua_gettop(L);
    lua_pushvalue(L, lua_upvalueindex(1));
    lua_insert(L, 1);
    lua_call(L, count, LUA_MULTRET);
    return lua_gettop(L);
}

// Calls the wrapped function with its first argument resolved.
int CallResolved(lua_State* L)
{
    ResolveConstantTable(L, 1);
    return CallWrapped(L);
}

// rawset: a raw store into a constant table goes to its storage, unguarded.
int RawSetResolved(lua_State* L)
{
    PushStorage(L, 1);
    if (!lua_istable(L, -1)) {
        lua_pop(L, 1);
        return CallWrapped(L);
    }
    lua_pop(L, 1);
    luaL_checkany(L, 3);
    StoreRaw(L);
    lua_settop(L, 1);
    return 1;
}

// setmetatable on a constant table sets the storage's metatable and returns
// the constant table itself.
int SetMetatableResolved(lua_State* L)
{
    PushStorage(L, 1);
    if (!lua_istable(L, -1)) {
        lua_pop(L, 1);
        return CallWrapped(L);
    }
    lua_pushvalue(L, lua_upvalueindex(1));
    lua_insert(L, -2);
    lua_pushvalue(L, 2);
    lua_call(L, 2, 0);
    lua_settop(L, 1);
    return 1;
}

void Wrap(lua_State* L, int table, const char* name, lua_CFunction wrapper)
{
    lua_getfield(L, table, name);
    if (!lua_isfunction(L, -1)) {
        lua_pop(L, 1);
        return;
    }
    lua_pushcclosure(L, wrapper, 1);
    lua_setfield(L, table, name);
}

int TableSetConstant(lua_State* L)
{
    int top = lua_gettop(L);
    if (top > 0 && lua_istable(L, top))
        lua_setconstant(L);
    return 0;
}

int TableIsConstant(lua_State* L)
{
    lua_pushboolean(L, lua_gettop(L) > 0 && lua_isconstant(L) != 0);
    return 1;
}

int MathRandom(lua_State* L)
{
    double r = RandInt(0, 2147483646) / 2147483647.0;
    switch (lua_gettop(L)) {
    case 0:
        lua_pushnumber(L, r);
        break;
    case 1: {
        int32_t m = Script::ToInt32(luaL_checknumber(L, 1));
        if (m < 1)
            Script::ArgError(L, 1, "interval is empty");
        lua_pushnumber(L, std::floor(r * m) + 1);
        break;
    }
    case 2: {
        int32_t lo = Script::ToInt32(luaL_checknumber(L, 1));
        int32_t hi = Script::ToInt32(luaL_checknumber(L, 2));
        if (lo > hi)
            Script::ArgError(L, 2, "interval is empty");
        double span = static_cast<double>(hi) - static_cast<double>(lo) + 1.0;
        lua_pushnumber(L, std::floor(r * span) + lo);
        break;
    }
    default:
        return luaL_error(L, "wrong number of arguments");
    }
    return 1;
}

} // namespace

void ResolveConstantTable(lua_State* L, int index)
{
    if (!lua_istable(L, index))
        return;
    index = AbsIndex(L, index);
    PushStorage(L, index);
    if (lua_istable(L, -1))
        lua_replace(L, index);
    else
        lua_pop(L, 1);
}

void lua_setconstant(lua_State* L)
{
    if (lua_istable(L, -1))
        MarkTable(L, lua_gettop(L));
}

int lua_isconstant(lua_State* L)
{
    switch (lua_type(L, -1)) {
    case LUA_TSTRING:
    case LUA_TTABLE:
    case LUA_TFUNCTION:
    case LUA_TUSERDATA:
    case LUA_TTHREAD:
        return IsPinned(L, -1) ? 16 : 0;
    default:
        return 0;
    }
}

void OpenEngineAdditions(lua_State* L)
{
    int top = lua_gettop(L);
    lua_pushvalue(L, LUA_GLOBALSINDEX);
    int globals = lua_gettop(L);
    for (const char* name : {"next", "pairs", "ipairs", "rawget", "unpack", "getmetatable"})
        Wrap(L, globals, name, CallResolved);
    Wrap(L, globals, "rawset", RawSetResolved);
    Wrap(L, globals, "setmetatable", SetMetatableResolved);

    lua_getglobal(L, "table");
    int table = lua_gettop(L);
    if (lua_istable(L, table)) {
        for (const char* name : {"getn", "foreach", "foreachi", "concat", "insert", "remove", "sort", "maxn"})
            Wrap(L, table, name, CallResolved);
        lua_pushcfunction(L, TableSetConstant);
        lua_setfield(L, table, "setconstant");
        lua_pushcfunction(L, TableIsConstant);
        lua_setfield(L, table, "isconstant");
    }
    lua_getglobal(L, "math");
    if (lua_istable(L, -1)) {
        lua_pushcfunction(L, MathRandom);
        lua_setfield(L, -2, "random");
    }
    lua_settop(L, top);
}
