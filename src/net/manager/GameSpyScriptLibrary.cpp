#include "net/manager/NetScriptLibrary.h"

#include "engine/Engine.h"
#include "net/manager/NetManager.h"
#include "script/Script.h"

// GAMESPY: the scripts fill the listing record the server reports to the
// master-server listings. Nothing without a network manager. Every argument
// is read before a text is copied: a wrong value type raises the argument
// error, which jumps past the copies' destructors.

namespace {

ServerInfo* Listing()
{
    return gEngine && gEngine->netManager ? &gEngine->netManager->serverInfo : nullptr;
}

int SetServerInfo(lua_State* L)
{
    Script script(L, 0);
    ServerInfo* info = Listing();
    const char* version = script.GetString(1, "");
    const char* serverName = script.GetString(2, "");
    // Only whether a password is set is listed, so only that is kept.
    bool passworded = script.GetString(3, "")[0] != '\0';
    const char* mapName = script.GetString(4, "");
    const char* gameType = script.GetString(5, "");
    // Scripts that update only the names and scores leave the limits out:
    // the listing keeps the limits it has rather than announcing 0 slots.
    int maxPlayers = script.GetInt(6, info ? info->maxPlayers : 0);
    int maxSpectators = script.GetInt(7, info ? info->maxSpectators : 0);
    int fragLimit = script.GetInt(8, 0);
    int timeLimit = script.GetInt(9, 0);
    int timeElapsed = script.GetInt(10, 0);
    const char* extraText = script.GetString(11, "");
    int redScore = script.GetInt(12, 0);
    int blueScore = script.GetInt(13, 0);
    if (!info)
        return 0;
    info->version = String(version);
    info->serverName = String(serverName);
    info->scriptPassworded = passworded;
    info->mapName = String(mapName);
    info->gameType = String(gameType);
    info->maxPlayers = maxPlayers;
    info->maxSpectators = maxSpectators;
    info->fragLimit = fragLimit;
    info->timeLimit = timeLimit;
    info->timeElapsed = timeElapsed;
    info->extraText = String(extraText);
    info->redTeamScore = redScore;
    info->blueTeamScore = blueScore;
    return 0;
}

int SetPlayerInfo(lua_State* L)
{
    Script script(L, 0);
    int slot = script.GetInt(1, 0);
    const char* name = script.GetString(2, "");
    int score = script.GetInt(3, 0);
    int ping = script.GetInt(4, 0);
    int deaths = script.GetInt(5, 0);
    int team = script.GetInt(6, 0);
    ServerInfo* info = Listing();
    if (!info || slot < 0 || slot >= ServerInfo::kSlots)
        return 0;
    ListingPlayer& player = info->players[slot];
    player.inUse = true;
    player.name = String(name);
    player.score = score;
    player.ping = static_cast<uint16_t>(ping);
    player.deaths = deaths;
    player.team = team;
    return 0;
}

int SetGameMode(lua_State* L)
{
    Script script(L, 0);
    int mode = script.GetInt(1, 0);
    if (gEngine && gEngine->netManager && mode >= 1 && mode <= 3)
        gEngine->netManager->SetGameMode(mode);
    return 0;
}

int RemoveAllPlayers(lua_State*)
{
    if (ServerInfo* info = Listing())
        for (ListingPlayer& player : info->players)
            player.inUse = false;
    return 0;
}

} // namespace

const luaL_Reg gGameSpyLibraryEntries[] = {
    {"SetServerInfo", SetServerInfo},
    {"SetPlayerInfo", SetPlayerInfo},
    {"SetGameMode", SetGameMode},
    {"RemoveAllPlayers", RemoveAllPlayers},
    {nullptr, nullptr},
};
