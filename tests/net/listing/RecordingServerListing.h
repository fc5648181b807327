#pragma once

#include <memory>
#include <string>
#include <vector>

#include "net/manager/NetManager.h"
#include "net/manager/ServerListing.h"

// The listing kit in the network manager's place for a test: it records the
// calls it gets in order, with what each hands over, and then does what the
// real kit does (unless a reporting result is forced). Installed while it
// lives.
class RecordingServerListing : public ServerListing {
public:
    RecordingServerListing() : previous(gServerListing) { gServerListing = this; }
    ~RecordingServerListing() override { gServerListing = previous; }

    void RegisterKey(int key, const char* name) override
    {
        events.push_back("key " + std::to_string(key) + " " + name);
        ServerListing::RegisterKey(key, name);
    }

    // Notes whether the NAT cookies or the second listing were already set
    // up when reporting started.
    int StartReporting(int socket, uint16_t port, const char* gameName, const char* gameKey, bool isPublic,
                       NetManager* owner) override
    {
        std::string event = std::string("report ") + gameName;
        if (owner->natNegotiation)
            event += " (NAT already up)";
        if (owner->aseActive)
            event += " (second listing already up)";
        events.push_back(event);
        keys.push_back(gameKey);
        if (forcedResult >= 0)
            return forcedResult;
        return ServerListing::StartReporting(socket, port, gameName, gameKey, isPublic, owner);
    }

    std::unique_ptr<ServerBrowser> NewServerBrowser(const char* listedGame, const char* queryingGame,
                                                    const char* gameKey, int queryingVersion,
                                                    int maxConcurrentUpdates, int protocolVersion,
                                                    NetManager* owner) override
    {
        events.push_back(std::string("browser ") + listedGame + " " + queryingGame + " " +
                         std::to_string(queryingVersion) + " " + std::to_string(maxConcurrentUpdates) + " " +
                         std::to_string(protocolVersion));
        keys.push_back(gameKey);
        return ServerListing::NewServerBrowser(listedGame, queryingGame, gameKey, queryingVersion,
                                               maxConcurrentUpdates, protocolVersion, owner);
    }

    // Below 0 the real reporting start runs.
    int forcedResult = -1;
    std::vector<std::string> events;
    // The game key each call was handed.
    std::vector<std::string> keys;

private:
    ServerListing* previous;
};
