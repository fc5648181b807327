#include "script/CfgSetting.h"

#include <cmath>

#include "core/AdminMessages.h"
#include "script/Script.h"
#include "script/ScriptValue.h"

extern "C" {
#include <lua.h>
}

namespace {

// Cfg[key] = number, raw; nothing when Cfg is no table.
void StoreInCfg(const char* key, double number)
{
    lua_State* L = gScript.GetState();
    lua_pushstring(L, "Cfg");
    lua_rawget(L, LUA_GLOBALSINDEX);
    if (lua_istable(L, -1)) {
        lua_pushstring(L, key);
        lua_pushnumber(L, number);
        lua_rawset(L, -3);
    }
    lua_pop(L, 1);
}

double Read(const CfgSetting& setting, bool whole)
{
    if (!gScript.IsOpen())
        return setting.fallback;
    ScriptValue value = gScript.GetGlobals().GetField("Cfg").GetField(setting.key);
    if (!value.IsNumber())
        return setting.fallback;
    double configured = value.ToNumber();
    double number = whole ? std::trunc(configured) : configured;
    double used = number;
    if (!(number >= setting.min && number <= setting.max)) {
        if (!setting.clampOutside || std::isnan(number))
            used = setting.fallback;
        else
            used = number < setting.min ? setting.min : setting.max;
        PrintAdminMessage(stderr, "WARNING: %s %.14g is outside %.14g..%.14g; using %.14g\n", setting.key,
                          configured, setting.min, setting.max, used);
    }
    if (used != configured)
        StoreInCfg(setting.key, used);
    return used;
}

} // namespace

int ReadCfgInteger(const CfgSetting& setting)
{
    return static_cast<int>(Read(setting, true));
}

double ReadCfgNumber(const CfgSetting& setting)
{
    return Read(setting, false);
}
