/*
 * Helpers for running Lua from the network code: running a chunk with one or two string arguments,
 * calling a function for an integer, and checking for a global table. Load and run errors go to
 * the script's _ALERT function when one exists, and otherwise to stderr.
 */
#include "net/NetScript.h"

#include <cstdio>
#include <cstring>

#include "script/Script.h"

namespace {

void ReportToAlert(lua_State* L)
{
    const char* message = lua_tostring(L, -1);
    lua_getglobal(L, "_ALERT");
    if (lua_isfunction(L, -1)) {
        lua_pushstring(L, message ? message : "(error object is not a string)");
        if (lua_pcall(L, 1, 0, 0) != 0)
            std::fprintf(stderr, "%s\n", lua_tostring(L, -1) ? lua_tostring(L, -1) : "?");
    } else {
        std::fprintf(stderr, "%s\n", message ? message : "?");
    }
}

} // namespace

void RunScriptChunk(const char* chunk, const char* first, const char* second)
{
    lua_State* L = gScript.GetState();
    if (!L)
        return;
    // The stack top is saved so that error messages left by loading or running can be dropped
    // afterwards.
    int top = lua_gettop(L);
    if (luaL_loadbuffer(L, chunk, std::strlen(chunk), chunk) != 0) {
        ReportToAlert(L);
    } else {
        lua_pushstring(L, first ? first : "");
        int count = 1;
        if (second) {
            lua_pushstring(L, second);
            count = 2;
        }
        if (lua_pcall(L, count, 0, 0) != 0)
            ReportToAlert(L);
    }
    // The top is restored only if the script state still exists after the run.
    if (gScript.GetState())
        lua_settop(L, top);
}

int CallScriptForInt(const char* function, const char* argument)
{
    if (!gScript.IsOpen())
        return 0;
    int top = gScript.GetTop();
    gScript.CallFunction(function, 1, "%s", argument ? argument : "");
    int result = 0;
    // If the script closed during the call, or the result is not a number, the result is 0.
    if (gScript.IsOpen()) {
        if (gScript.GetType(-1) == LUA_TNUMBER)
            result = gScript.GetInt(-1, 0);
        gScript.SetTop(top);
    }
    return result;
}

bool ScriptTableExists(const char* name)
{
    return gScript.IsOpen() && gScript.GetGlobals().GetField(name).IsTable();
}
