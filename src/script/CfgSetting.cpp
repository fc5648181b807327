/*
 * Reads a numeric setting from the Lua table Cfg and enforces its range and wholeness. Read
 * fetches Cfg[key], Check picks the value to use and whether it must be written back, and
 * StoreInCfg writes it as a number. Each step leaves the Lua stack as it found it.
 */
#include "script/CfgSetting.h"

#include <cmath>
#include <string>

#include "core/AdminMessages.h"
#include "script/CfgValueText.h"
#include "script/Script.h"

extern "C" {
#include <lua.h>
}

namespace {

// Pushes Cfg[key], raw; nil when Cfg is no table.
void PushFromCfg(lua_State* L, const char* key)
{
    lua_pushstring(L, "Cfg");
    // Raw access bypasses metatables on the globals and on Cfg.
    lua_rawget(L, LUA_GLOBALSINDEX);
    if (lua_istable(L, -1)) {
        lua_pushstring(L, key);
        lua_rawget(L, -2);
    } else {
        lua_pushnil(L);
    }
    // Drops the Cfg slot, table or not, leaving only the value.
    lua_remove(L, -2);
}

// Cfg[key] = number, raw; nothing when Cfg is no table.
void StoreInCfg(lua_State* L, const char* key, double number)
{
    lua_pushstring(L, "Cfg");
    lua_rawget(L, LUA_GLOBALSINDEX);
    if (lua_istable(L, -1)) {
        lua_pushstring(L, key);
        lua_pushnumber(L, number);
        lua_rawset(L, -3);
    }
    lua_pop(L, 1);
}

// The value at the top of the stack, checked. Sets `used`; true when Cfg
// must be given it.
bool Check(lua_State* L, const CfgSetting& setting, bool whole, double& used)
{
    // A text is read as Lua's tonumber reads it, as the file's unquoted
    // numbers are.
    bool isNumber = lua_type(L, -1) == LUA_TNUMBER;
    // lua_isnumber is true for a text that converts, so "12" passes and is later stored back as
    // the number 12.
    if (!isNumber && !(lua_type(L, -1) == LUA_TSTRING && lua_isnumber(L, -1))) {
        used = setting.fallback;
        PrintAdminMessage(stderr, "WARNING: %s %s is not a number; using %.14g\n", setting.key,
                          DescribeCfgValue(L, -1).c_str(), used);
        return true;
    }
    double configured = lua_tonumber(L, -1);
    // The negated test also catches NaN, which compares false with both bounds.
    if (!(configured >= setting.min && configured <= setting.max)) {
        // NaN has no nearest bound, so it takes the fallback even when clamping; an infinity
        // clamps to the bound on its side.
        if (!setting.clampOutside || std::isnan(configured))
            used = setting.fallback;
        else
            used = configured < setting.min ? setting.min : setting.max;
        if (isNumber)
            PrintAdminMessage(stderr, "WARNING: %s %.14g is outside %.14g..%.14g; using %.14g\n", setting.key,
                              configured, setting.min, setting.max, used);
        else
            PrintAdminMessage(stderr, "WARNING: %s %s is outside %.14g..%.14g; using %.14g\n", setting.key,
                              DescribeCfgValue(L, -1).c_str(), setting.min, setting.max, used);
        return true;
    }
    // Toward zero: 7.9 becomes 7 and -2.5 becomes -2.
    used = whole ? std::trunc(configured) : configured;
    if (used != configured)
        PrintAdminMessage(stderr, "WARNING: %s %s is not a whole number; using %.14g\n", setting.key,
                          DescribeCfgValue(L, -1).c_str(), used);
    // Written back when the value changed or came from a text.
    return used != configured || !isNumber;
}

double Read(const CfgSetting& setting, bool whole)
{
    // With no script state there is no Cfg, and the fallback serves without a warning.
    if (!gScript.IsOpen())
        return setting.fallback;
    lua_State* L = gScript.GetState();
    PushFromCfg(L, setting.key);
    if (lua_isnil(L, -1)) {
        lua_pop(L, 1);
        return setting.fallback;
    }
    double used = setting.fallback;
    bool store = Check(L, setting, whole, used);
    // Popped before storing so that StoreInCfg starts from a balanced stack.
    lua_pop(L, 1);
    if (store)
        StoreInCfg(L, setting.key, used);
    return used;
}

} // namespace

int ReadCfgInteger(const CfgSetting& setting)
{
    // The cast is exact: Read either truncated the value and kept it within the whole bounds, or
    // took the whole fallback.
    return static_cast<int>(Read(setting, true));
}

double ReadCfgNumber(const CfgSetting& setting)
{
    return Read(setting, false);
}
