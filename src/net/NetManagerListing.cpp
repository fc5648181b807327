/*
 * Moves the network manager into server state and starts reporting to the master-server listing.
 * It registers extra keys and lets the script add its own before reporting starts. It then keeps
 * the reported mode text in step with the game mode. UpdateListingMode tells the listing of a
 * change only while reportingActive is set, which StartServerListing does on success.
 */
#include <arpa/inet.h>

#include <cstdio>

#include "core/LogFile.h"
#include "engine/Engine.h"
#include "net/NetManager.h"
#include "net/ServerListing.h"
#include "script/Script.h"

void NetManager::StartServerListing()
{
    if (state == ENetServer)
        return;
    // Any other active state has its peers dropped before the manager becomes a server.
    if (state > ENetIdle)
        RemoveAllPeers();
    state = ENetServer;
    ConfigureNatNegotiation();
    StartSecondListing();
    // NAT setup and the second listing happen either way; reporting starts at most once, and only
    // when the engine says the master server is available.
    if (reportingActive || !gEngine || !gEngine->masterServerAvailable)
        return;
    gServerListing->RegisterKey(100, "max_spectators");
    gServerListing->RegisterKey(101, "passworded");
    gServerListing->RegisterKey(102, "DHTVProxy");
    // The script hook runs after the built-in keys are registered and before reporting starts.
    if (gScript.IsOpen())
        gScript.CallFunction("Game_SetupCustomGameSpyVariables", 0, "");
    // The local port is passed in network byte order.
    int result = gServerListing->StartReporting(socketFd, htons(localAddress.port), kListingGameName, isPublic != 0,
                                                this);
    gLog.Printf("%s", isPublic ? "Public server reported to GameSpy\n" : "LAN server reported to GameSpy\n");
    // Result 0 means success; results 3 and 5 get their own messages, and any other code is
    // printed as a number.
    if (result == 0) {
        reportingActive = 1;
        return;
    }
    reportingActive = 0;
    char text[256];
    if (result == 3)
        std::snprintf(text, sizeof(text),
                      "GameSpy Init Error: a DNS lookup (for the master server) failed\nGameSpy inactive!\n");
    else if (result == 5)
        std::snprintf(text, sizeof(text),
                      "GameSpy Init Error: no challenge was received from the master - either the master is down, "
                      "or a firewall is blocking UDP\nGameSpy inactive!\n");
    else
        std::snprintf(text, sizeof(text), "GameSpy Init Error: unknown error value given by GameSpy: %d\nGameSpy inactive!\n",
                      result);
    Notify(EMessageNotice, text);
}

void NetManager::SetGameMode(int mode)
{
    serverInfo.listingMode = mode;
    UpdateListingMode();
}

void NetManager::UpdateListingMode()
{
    const char* text;
    switch (serverInfo.listingMode) {
    case 0:
        text = "closedwaiting";
        break;
    case 1:
        // Modes 1 and 2 report open only while a new client could connect; mode 0 always reports
        // closed, and mode 3 reports exiting.
        text = CanConnectNewClient(false) ? "openwaiting" : "closedwaiting";
        break;
    case 2:
        text = CanConnectNewClient(false) ? "openplaying" : "closedplaying";
        break;
    case 3:
        text = "exiting";
        break;
    default:
        gLog.Printf("Warning: GameSpy internal mode set to unknown value!!!\n");
        return;
    }
    // An unchanged text causes no log line and no notice to the listing.
    if (serverInfo.listingModeText == String(text))
        return;
    gLog.Printf("Changing game mode to: %s\n", text);
    serverInfo.listingModeText = String(text);
    if (reportingActive)
        gServerListing->StateChanged();
}
