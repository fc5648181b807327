/*
 * Serves as the network link while no network module has installed its own. It checks the
 * password, sets the server's frame interval and has the scripts load the map.
 */
#include "engine/NetLink.h"

#include <cctype>

#include "engine/Engine.h"
#include "script/CfgSetting.h"
#include "script/Script.h"

namespace {

NetLink gAbsentNetLink;

bool IsAlphanumeric(const char* text)
{
    for (; *text; ++text) {
        if (!isalnum(static_cast<unsigned char>(*text)))
            return false;
    }
    return true;
}

} // namespace

NetLink* gNetLink = &gAbsentNetLink;

int ReadServerStepRate()
{
    return ReadCfgInteger({"ServerFPS", 30, 120, 45, true});
}

bool NetLink::StartServer(NetManager* manager, const char* mapName, const char* password,
                          const char* interfaceAddress, uint16_t port)
{
    (void)manager;
    (void)mapName;
    (void)interfaceAddress;
    (void)port;
    // A null password passes, and so does an empty one; any other character, a space included,
    // refuses the start.
    if (password && !IsAlphanumeric(password))
        return false;
    if (gEngine && gEngine->state == Engine::StateDedicatedServer) {
        // A rate of 60 gives an interval of 1/60, about 16.7 ms.
        gEngine->frameInterval = 1.0 / ReadServerStepRate();
    }
    return true;
}

void NetLink::LoadMap(NetManager* manager, const char* mapName)
{
    (void)manager;
    // The map name enters the Lua call as a quoted string literal.
    gScript.DoString("Game:LoadLevel(%s)", Script::QuoteString(mapName).c_str());
}
