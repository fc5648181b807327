#pragma once

#include <cstdint>

#include "core/Array.h"
#include "core/String.h"

class NetManager;

// One slot of the listing's player list.
struct ListingPlayer {
    bool inUse = false;
    String name = String("");
    int32_t score = 0;
    uint16_t ping = 999;
    int32_t team = 0;
    int32_t deaths = 0;
};

// One slot of the listing's team list.
struct ListingTeam {
    bool inUse = false;
    String name = String("Undefined");
    int32_t score = 0;
};

// A custom listing key defined by the scripts.
struct ListingVariable {
    uint32_t key = 0;
    String name;
    bool isText = false;
    String value;
    int32_t number = 0;
};

// The values the server reports to the master-server listings.
class ServerInfo {
public:
    static constexpr int kSlots = 16;

    void SetOwner(NetManager* manager) { owner = manager; }
    // The server's own password, or the scripts' word that one is set (the
    // scripts' password text itself is never kept).
    bool IsPassworded() const { return password.Length() > 0 || scriptPassworded; }

    int GetCustomVariableCount() const { return customVariables.Count(); }
    const ListingVariable& GetCustomVariable(int i) const { return customVariables[i]; }
    uint32_t GetCustomVariableKey(int i) const { return customVariables[i].key; }
    String GetCustomVariableName(int i) const { return customVariables[i].name; }
    String GetCustomVariableValue(int i) const { return customVariables[i].value; }
    String GetVersion() const { return version; }

    String serverName = String("Duskhammer MP");
    String mapName = String("None");
    String gameType = String("Default");
    int32_t gameVariant = 1;
    String gameState = String("");
    String version = String("0.0");
    int32_t maxPlayers = 16;
    int32_t maxSpectators = 1;
    int32_t teamPlay = 0;
    int32_t fragLimit = 0;
    int32_t teamFragLimit = 0;
    int32_t timeLimit = 0;
    int32_t timeElapsed = 0;
    int32_t playerCount = 0;
    int32_t spectatorCount = 0;
    String password = String("");
    bool scriptPassworded = false;
    String extraText = String("");
    int32_t redTeamScore = 0;
    int32_t blueTeamScore = 0;
    ListingPlayer players[kSlots];
    ListingTeam teams[kSlots];
    String listingModeText = String("closedwaiting");
    int32_t listingMode = 0;
    NetManager* owner = nullptr;
    Array<ListingVariable> customVariables;
};
