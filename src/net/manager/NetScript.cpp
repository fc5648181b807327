#include "net/manager/NetScript.h"

#include <cstring>

#include "script/Script.h"

void RunScriptChunk(const char* chunk, const char* first, const char* second)
{
    lua_State* L = gScript.GetState();
    if (!L)
        return;
    int top = lua_gettop(L);
    if (luaL_loadbuffer(L, chunk, std::strlen(chunk), chunk) != 0) {
        Script::ReportTopError(L);
    } else {
        lua_pushstring(L, first ? first : "");
        int count = 1;
        if (second) {
            lua_pushstring(L, second);
            count = 2;
        }
        if (lua_pcall(L, count, 0, 0) != 0)
            Script::ReportTopError(L);
    }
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

void SetHudPacketLossFlag(bool show)
{
    lua_State* L = gScript.GetState();
    if (!L)
        return;
    // Storing the value a field already holds changes nothing and reaches no
    // metamethod, so the text need only run when the raw field differs: a
    // server then compiles no chunk on its steps. A constant table holds its
    // entries elsewhere, reads nil here and still gets the store (and its guard).
    int top = lua_gettop(L);
    lua_pushstring(L, "Hud");
    lua_rawget(L, LUA_GLOBALSINDEX);
    const bool exists = lua_istable(L, -1);
    bool held = false;
    if (exists) {
        lua_pushstring(L, "_showPacketLoss");
        lua_rawget(L, -2);
        held = lua_isboolean(L, -1) && (lua_toboolean(L, -1) != 0) == show;
    }
    lua_settop(L, top);
    if (exists && !held)
        gScript.DoString(show ? "Hud._showPacketLoss = true" : "Hud._showPacketLoss = false");
}
