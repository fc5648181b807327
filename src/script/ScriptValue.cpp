/*
 * Copies one Lua value into a holder that outlives the stack slot it came from: numbers, booleans
 * and light userdata by value, strings into a malloc'd buffer of their own, and tables, functions,
 * full userdata and threads by address. Each object address is also stored in a registry table
 * with weak values, so Push can find the object again while it lives and gets nil once it is
 * collected. Table reads (GetField, GetIndex, GetN, Next) go through PushTable, read raw and put
 * the stack back as they found it.
 */
#include "script/ScriptValue.h"

#include "script/EngineAdditions.h"
#include "script/Script.h"

#include <cstdlib>
#include <cstring>

extern "C" {
#include <lua.h>
}

namespace {

// Registry key of the weak table that finds collectable objects by address.
char objectsKey;

// Pushes the weak-valued table {address -> object}, creating it on first use.
void PushObjectTable(lua_State* L)
{
    // The key is the address of a static char, which no other registry entry can share.
    lua_pushlightuserdata(L, &objectsKey);
    lua_rawget(L, LUA_REGISTRYINDEX);
    if (lua_istable(L, -1))
        return;
    lua_pop(L, 1);
    // The second table becomes the first one's metatable with __mode "v", so its values are weak
    // and the table keeps no object alive.
    lua_newtable(L);
    lua_newtable(L);
    lua_pushstring(L, "v");
    lua_setfield(L, -2, "__mode");
    lua_setmetatable(L, -2);
    // The table is stored under the key and one copy stays on the stack as the result.
    lua_pushlightuserdata(L, &objectsKey);
    lua_pushvalue(L, -2);
    lua_rawset(L, LUA_REGISTRYINDEX);
}

} // namespace

ScriptValue::ScriptValue() : L(nullptr), type(LUA_TNONE), buffer(nullptr), length(0)
{
    value.number = 0.0;
}

ScriptValue::ScriptValue(lua_State* state, int stackIndex)
    : L(state), type(LUA_TNONE), buffer(nullptr), length(0)
{
    value.number = 0.0;
    if (!L)
        return;
    // An index that is not valid gives LUA_TNONE and the value stays empty.
    type = lua_type(L, stackIndex);
    switch (type) {
    case LUA_TNUMBER:
        value.number = lua_tonumber(L, stackIndex);
        break;
    case LUA_TBOOLEAN:
        value.boolean = lua_toboolean(L, stackIndex);
        break;
    case LUA_TSTRING: {
        // lua_tolstring ends the text with a zero byte, so length + 1 bytes copies it, and
        // embedded zeros survive through length.
        const char* text = lua_tolstring(L, stackIndex, &length);
        buffer = static_cast<char*>(malloc(length + 1));
        memcpy(buffer, text, length + 1);
        break;
    }
    case LUA_TLIGHTUSERDATA:
        value.pointer = lua_touserdata(L, stackIndex);
        break;
    case LUA_TTABLE:
    case LUA_TFUNCTION:
    case LUA_TUSERDATA:
    case LUA_TTHREAD:
        // The object is pushed first, so a negative stackIndex still names it; stack [obj, table,
        // key, obj], and rawset at -3 stores table[address] = obj.
        value.pointer = lua_topointer(L, stackIndex);
        lua_pushvalue(L, stackIndex);
        PushObjectTable(L);
        lua_pushlightuserdata(L, const_cast<void*>(value.pointer));
        lua_pushvalue(L, -3);
        lua_rawset(L, -3);
        lua_pop(L, 2);
        break;
    default:
        break;
    }
}

ScriptValue::ScriptValue(const ScriptValue& other) : L(nullptr), type(LUA_TNONE), buffer(nullptr), length(0)
{
    value.number = 0.0;
    CopyFrom(other);
}

ScriptValue& ScriptValue::operator=(const ScriptValue& other)
{
    if (this != &other) {
        // The buffer is freed and nulled because CopyFrom allocates only when the other value has
        // a buffer; the self check keeps it from copying out of a buffer it has just freed.
        free(buffer);
        buffer = nullptr;
        CopyFrom(other);
    }
    return *this;
}

ScriptValue::~ScriptValue()
{
    free(buffer);
}

// Each copy owns its own buffer; the weak-table entry is keyed by address, so it serves the copy
// too.
void ScriptValue::CopyFrom(const ScriptValue& other)
{
    L = other.L;
    type = other.type;
    value = other.value;
    length = other.length;
    if (other.buffer) {
        buffer = static_cast<char*>(malloc(length + 1));
        memcpy(buffer, other.buffer, length + 1);
    }
}

bool ScriptValue::Push() const
{
    if (!L)
        return false;
    switch (type) {
    case LUA_TNUMBER:
        lua_pushnumber(L, value.number);
        break;
    case LUA_TBOOLEAN:
        lua_pushboolean(L, value.boolean);
        break;
    case LUA_TSTRING:
        lua_pushlstring(L, buffer, length);
        break;
    case LUA_TLIGHTUSERDATA:
        lua_pushlightuserdata(L, const_cast<void*>(value.pointer));
        break;
    case LUA_TTABLE:
    case LUA_TFUNCTION:
    case LUA_TUSERDATA:
    case LUA_TTHREAD:
        // A collected object has no entry, so rawget pushes nil; lua_remove drops the table and
        // leaves exactly one value.
        PushObjectTable(L);
        lua_pushlightuserdata(L, const_cast<void*>(value.pointer));
        lua_rawget(L, -2);
        lua_remove(L, -2);
        break;
    default:
        lua_pushnil(L);
        break;
    }
    return true;
}

bool ScriptValue::PushTable() const
{
    if (type != LUA_TTABLE || !L)
        return false;
    Push();
    // A table that is gone arrives as nil and is popped, so the stack is the same as before the
    // call.
    if (!lua_istable(L, -1)) {
        lua_pop(L, 1);
        return false;
    }
    ResolveConstantTable(L, -1);
    return true;
}

ScriptValue ScriptValue::GetField(const char* name) const
{
    if (!PushTable())
        return ScriptValue();
    lua_pushstring(L, name);
    lua_rawget(L, -2);
    // The result is copied before the pop, so it stays valid once the table and value leave the
    // stack.
    ScriptValue result(L, -1);
    lua_pop(L, 2);
    return result;
}

ScriptValue ScriptValue::GetIndex(int i) const
{
    if (!PushTable())
        return ScriptValue();
    lua_rawgeti(L, -1, i);
    ScriptValue result(L, -1);
    lua_pop(L, 2);
    return result;
}

int ScriptValue::GetN() const
{
    if (!PushTable())
        return 0;
    int n = static_cast<int>(lua_objlen(L, -1));
    lua_pop(L, 1);
    return n;
}

bool ScriptValue::Next(ScriptValue& key, ScriptValue& nextValue) const
{
    // The starting top lets every return below restore the stack.
    int top = L ? lua_gettop(L) : 0;
    if (!PushTable())
        return false;
    if (key.IsNil())
        lua_pushnil(L);
    else
        key.Push();
    // A key that is no longer in the table ends the walk.
    if (!lua_isnil(L, -1)) {
        lua_pushvalue(L, -1);
        lua_rawget(L, -3);
        bool present = !lua_isnil(L, -1);
        lua_pop(L, 1);
        // lua_next raises an error for a key that is not in the table, so the walk ends here
        // instead.
        if (!present) {
            lua_settop(L, top);
            return false;
        }
    }
    bool found = false;
    // A stored key whose object was collected pushes nil; without this condition that nil would
    // restart the walk at the first key.
    if ((key.IsNil() || !lua_isnil(L, -1)) && lua_next(L, -2)) {
        ScriptValue newKey(L, -2);
        ScriptValue newValue(L, -1);
        key = newKey;
        nextValue = newValue;
        found = true;
    }
    lua_settop(L, top);
    return found;
}

int ScriptValue::ToInt() const
{
    // Non-numbers give 0; 3.9 gives 3 and -3.9 gives -3.
    return type == LUA_TNUMBER ? Script::ToInt32(value.number) : 0;
}

double ScriptValue::ToNumber() const
{
    return type == LUA_TNUMBER ? value.number : 0.0;
}

float ScriptValue::ToFloat() const
{
    return type == LUA_TNUMBER ? static_cast<float>(value.number) : 0.0f;
}

const char* ScriptValue::ToString() const
{
    // The pointer belongs to this value and lives until it is assigned or destroyed.
    return type == LUA_TSTRING ? buffer : "";
}

bool ScriptValue::ToBool() const
{
    // As in Lua, only nil and false are false: 0 and "" are true.
    if (type == LUA_TNIL || type == LUA_TNONE)
        return false;
    if (type == LUA_TBOOLEAN)
        return value.boolean != 0;
    return true;
}
