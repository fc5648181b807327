/*
 * Reads a Cfg text setting as a host:port address. It clears `out` first, so `out` holds an
 * address only when the result is EMasterResolved. A zero port or zero address counts as
 * unresolved.
 */
#include "net/manager/SecondListingSettings.h"

#include "net/manager/NetManager.h"
#include "script/Script.h"

MasterSetting ReadMasterSetting(const char* cfgKey, NetAddress& out)
{
    out = NetAddress();
    if (!gScript.IsOpen())
        return EMasterNone;
    ScriptValue value = gScript.GetGlobals().GetField("Cfg").GetField(cfgKey);
    if (!value.IsString() || value.ToString()[0] == '\0')
        return EMasterNone;
    NetAddress parsed;
    if (!ParseHostAddress(value.ToString(), parsed) || parsed.port == 0 || parsed.address == 0)
        return EMasterUnresolved;
    out = parsed;
    return EMasterResolved;
}
