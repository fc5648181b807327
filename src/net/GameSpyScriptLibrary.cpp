/*
 * Lua functions, registered through gGameSpyLibraryEntries, that let scripts write the listing
 * record held by the engine's network manager: the server fields, one player slot, the game mode,
 * and clearing all players. Each returns no values to Lua.
 */
#include "net/NetScriptLibrary.h"

#include "engine/Engine.h"
#include "net/NetManager.h"
#include "script/Script.h"

// GAMESPY: the scripts fill the listing record the server reports to the
// master-server listings. Nothing without a network manager.

namespace {

ServerInfo* Listing()
{
    // This is null when the engine or its network manager is missing, and every function then does
    // nothing.
    return gEngine && gEngine->netManager ? &gEngine->netManager->serverInfo : nullptr;
}

int SetServerInfo(lua_State* L)
{
    Script script(L, 0);
    // Arguments that are missing default to empty strings and 0.
    String version(script.GetString(1, ""));
    String serverName(script.GetString(2, ""));
    // Only whether a password is set is listed, so only that is kept.
    bool passworded = script.GetString(3, "")[0] != '\0';
    String mapName(script.GetString(4, ""));
    String gameType(script.GetString(5, ""));
    int maxPlayers = script.GetInt(6, 0);
    int maxSpectators = script.GetInt(7, 0);
    int fragLimit = script.GetInt(8, 0);
    int timeLimit = script.GetInt(9, 0);
    int timeElapsed = script.GetInt(10, 0);
    String extraText(script.GetString(11, ""));
    int redScore = script.GetInt(12, 0);
    int blueScore = script.GetInt(13, 0);
    ServerInfo* info = Listing();
    if (!info)
        return 0;
    info->version = version;
    info->serverName = serverName;
    info->scriptPassworded = passworded;
    info->mapName = mapName;
    info->gameType = gameType;
    info->maxPlayers = maxPlayers;
    info->maxSpectators = maxSpectators;
    info->fragLimit = fragLimit;
    info->timeLimit = timeLimit;
    info->timeElapsed = timeElapsed;
    info->extraText = extraText;
    info->redTeamScore = redScore;
    info->blueTeamScore = blueScore;
    return 0;
}

int SetPlayerInfo(lua_State* L)
{
    Script script(L, 0);
    int slot = script.GetInt(1, 0);
    String name(script.GetString(2, ""));
    int score = script.GetInt(3, 0);
    int ping = script.GetInt(4, 0);
    int deaths = script.GetInt(5, 0);
    int team = script.GetInt(6, 0);
    ServerInfo* info = Listing();
    // Slots outside [0, kSlots) are ignored.
    if (!info || slot < 0 || slot >= ServerInfo::kSlots)
        return 0;
    ListingPlayer& player = info->players[slot];
    player.inUse = true;
    player.name = name;
    player.score = score;
    // The ping is narrowed to 16 bits; for example, 70000 becomes 4464 and -1 becomes 65535.
    player.ping = static_cast<uint16_t>(ping);
    player.deaths = deaths;
    player.team = team;
    return 0;
}

int SetGameMode(lua_State* L)
{
    Script script(L, 0);
    int mode = script.GetInt(1, 0);
    // Only modes 1 to 3 are passed on to the network manager.
    if (gEngine && gEngine->netManager && mode >= 1 && mode <= 3)
        gEngine->netManager->SetGameMode(mode);
    return 0;
}

int RemoveAllPlayers(lua_State*)
{
    // Only the inUse flags are cleared; names and scores stay until SetPlayerInfo writes the slot
    // again.
    if (ServerInfo* info = Listing())
        for (ListingPlayer& player : info->players)
            player.inUse = false;
    return 0;
}

} // namespace

// The array ends with a null pair, as luaL_Reg lists must.
const luaL_Reg gGameSpyLibraryEntries[] = {
    {"SetServerInfo", SetServerInfo},
    {"SetPlayerInfo", SetPlayerInfo},
    {"SetGameMode", SetGameMode},
    {"RemoveAllPlayers", RemoveAllPlayers},
    {nullptr, nullptr},
};
