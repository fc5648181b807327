#include "bindings/ScriptFiniteArgs.h"

#include "bindings/ScriptLibraries.h"
#include "core/AdminMessages.h"
#include "script/Script.h"

#include <cmath>
#include <string>

namespace {

// Registry table of the warnings given, keyed "ENTRY#argument". It lives
// with the script state, and entries times argument positions bound it.
const char* const kWarnedKey = "engine.nonFiniteArgumentWarnings";

// True the first time the key is seen in this script state.
bool FirstWarning(lua_State* L, const std::string& key)
{
    lua_pushstring(L, kWarnedKey);
    lua_rawget(L, LUA_REGISTRYINDEX);
    if (!lua_istable(L, -1)) {
        lua_pop(L, 1);
        lua_newtable(L);
        lua_pushstring(L, kWarnedKey);
        lua_pushvalue(L, -2);
        lua_rawset(L, LUA_REGISTRYINDEX);
    }
    lua_pushstring(L, key.c_str());
    lua_rawget(L, -2);
    const bool first = lua_isnil(L, -1);
    lua_pop(L, 1);
    if (first) {
        lua_pushstring(L, key.c_str());
        lua_pushboolean(L, 1);
        lua_rawset(L, -3);
    }
    lua_pop(L, 1);
    return first;
}

// The running native function as the scripts name it.
std::string RunningEntry(lua_State* L)
{
    lua_Debug ar;
    if (!lua_getstack(L, 0, &ar))
        return "?";
    lua_getinfo(L, "nf", &ar);
    const lua_CFunction function = lua_tocfunction(L, -1);
    lua_pop(L, 1);
    return ScriptEntryName(function, ar.name);
}

void Refuse(lua_State* L, int position, float value)
{
    const std::string entry = RunningEntry(L);
    if (!FirstWarning(L, entry + "#" + std::to_string(position)))
        return;
    // In words: a console line with "nan" or "inf" in it reads as a broken value.
    PrintAdminMessage(stderr, "WARNING: Script call %s refused: argument %d is %s; nothing was changed\n",
                      entry.c_str(), position, std::isnan(value) ? "not a number" : "infinite or out of range");
}

} // namespace

float FiniteArgs::Checked(float value, int position)
{
    if (!std::isfinite(value)) {
        // One warning per call: the first bad argument names the fault.
        if (finite)
            Refuse(script.GetState(), position, value);
        finite = false;
    }
    return value;
}

float FiniteArgs::Float(int position, float defaultValue)
{
    return Checked(script.GetFloat(position, defaultValue), position);
}

Vector3 FiniteArgs::Vector(int first)
{
    const float x = Float(first, 0.0f);
    const float y = Float(first + 1, 0.0f);
    const float z = Float(first + 2, 0.0f);
    return Vector3(x, y, z);
}

Quaternion FiniteArgs::Rotation(int first, float defaultW)
{
    const float w = Float(first, defaultW);
    const float x = Float(first + 1, 0.0f);
    const float y = Float(first + 2, 0.0f);
    const float z = Float(first + 3, 0.0f);
    return Quaternion(w, x, y, z);
}
