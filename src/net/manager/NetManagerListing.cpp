/*
 * Registers the keys and values a master server lists for this game, starts reporting to it, and
 * keeps the listing's game-mode word current. Custom variables take consecutive key numbers from a
 * global counter. Each is stored in serverInfo.customVariables and registered with the listing
 * under that same number. StartServerListing puts the manager in server state before any reporting
 * starts. StartMasterReporting registers three fixed keys, runs a script setup function, then
 * starts reporting. UpdateListingMode tells the listing about a mode change only when the word
 * actually changes and reporting is active.
 */
#include <arpa/inet.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/LogFile.h"
#include "engine/Engine.h"
#include "net/listing/ListingGameKey.h"
#include "net/manager/NetManager.h"
#include "net/manager/ServerListing.h"
#include "script/Script.h"

// The key number the next custom listing key receives; at the end of the
// range no further key is taken.
int32_t gNextGameSpyKeyId = kFirstCustomListingKey;

namespace {

// Both setters reject any name containing a space.
bool HasBlank(const char* name)
{
    return std::strchr(name, ' ') != nullptr;
}

} // namespace

void NetManager::SetupGameSpyVariable(const char* name, bool isText, const char* value)
{
    // When the counter reaches kCustomListingKeyEnd, new variables are dropped without notice.
    // Names are not checked for duplicates, so the same name set up twice takes two keys.
    if (!name || HasBlank(name) || gNextGameSpyKeyId >= kCustomListingKeyEnd)
        return;
    ListingVariable variable;
    // The post-increment gives this variable the current counter value: the first call gets
    // kFirstCustomListingKey and the next call gets one more.
    variable.key = static_cast<uint32_t>(gNextGameSpyKeyId++);
    variable.name = String(name);
    variable.isText = isText;
    variable.value = String(value ? value : "");
    // Numeric variables also keep the atoi value of their text: "12abc" gives 12, and text with no
    // leading digits gives 0.
    variable.number = isText ? 0 : std::atoi(variable.value.Text());
    serverInfo.customVariables.Push(variable);
    gServerListing->RegisterKey(static_cast<int>(variable.key), name);
}

void NetManager::SetGameSpyVariable(const char* name, const char* value)
{
    if (!name || HasBlank(name))
        return;
    // The loop does not stop at a match, so every variable with this name is updated; an unknown
    // name changes nothing.
    for (int i = 0; i < serverInfo.customVariables.Count(); ++i) {
        ListingVariable& variable = serverInfo.customVariables[i];
        if (std::strcmp(variable.name.Text(), name) != 0)
            continue;
        variable.value = String(value ? value : "");
        if (!variable.isText)
            variable.number = std::atoi(variable.value.Text());
    }
}

void NetManager::StartServerListing()
{
    // Already serving: nothing is restarted, including the reporting.
    if (state == ENetServer)
        return;
    // Any state above idle still holds peers from the earlier session, and they are removed before
    // the switch.
    if (state > ENetIdle)
        RemoveAllPeers();
    state = ENetServer;
    // Reporting starts only once, and only when the engine says a master server is available; the
    // second listing starts in every case.
    if (!reportingActive && gEngine && gEngine->masterServerAvailable)
        StartMasterReporting();
    StartSecondListing();
}

void NetManager::StartMasterReporting()
{
    int result;
    {
        // The inner block ends gameKey's lifetime right after StartReporting has used its text.
        ListingGameKey gameKey;
        gServerListing->RegisterKey(100, "max_spectators");
        gServerListing->RegisterKey(101, "passworded");
        gServerListing->RegisterKey(102, "DHTVProxy");
        if (gScript.IsOpen())
            gScript.CallFunction("Game_SetupCustomGameSpyVariables", 0, "");
        // The port goes out in network byte order, and isPublic chooses public or LAN reporting.
        result = gServerListing->StartReporting(socketFd, htons(localAddress.port), kListingGameName, gameKey.Text(),
                                                isPublic != 0, this);
    }
    // This line is logged even when the start failed.
    gLog.Printf("%s", isPublic ? "Public server reported to GameSpy\n" : "LAN server reported to GameSpy\n");
    // A result of zero means reporting started; any other value leaves it inactive and is reported
    // below.
    reportingActive = result == 0 ? 1 : 0;
    if (result != 0) {
        char text[256];
        // Codes 3 and 5 have their own texts; any other code is printed as a number.
        if (result == 3)
            std::snprintf(text, sizeof(text),
                          "GameSpy Init Error: a DNS lookup (for the master server) failed\nGameSpy inactive!\n");
        else if (result == 5)
            std::snprintf(text, sizeof(text),
                          "GameSpy Init Error: no challenge was received from the master - either the master is "
                          "down, or a firewall is blocking UDP\nGameSpy inactive!\n");
        else
            std::snprintf(text, sizeof(text),
                          "GameSpy Init Error: unknown error value given by GameSpy: %d\nGameSpy inactive!\n", result);
        Notify(EMessageNotice, text);
    }
    // The cookies of NAT negotiation come with the reporting, whether or not
    // it started.
    ConfigureNatNegotiation();
}

// The integer code is ignored; a null message prints as empty text.
void GameSpyAddErrorCallback(int, const char* message, NetManager* owner)
{
    char text[512];
    std::snprintf(text, sizeof(text), "GameSpy timeout error!!!\nDescription: %s\n", message ? message : "");
    owner->MultiplayerError(EMessageNotice, text);
}

void NetManager::SetGameMode(int mode)
{
    serverInfo.listingMode = mode;
    UpdateListingMode();
}

void NetManager::UpdateListingMode()
{
    const char* text;
    // Modes 1 and 2 read "closed" while CanConnectNewClient(false) refuses, so a full server lists
    // as closed.
    switch (serverInfo.listingMode) {
    case 0:
        text = "closedwaiting";
        break;
    case 1:
        text = CanConnectNewClient(false) ? "openwaiting" : "closedwaiting";
        break;
    case 2:
        text = CanConnectNewClient(false) ? "openplaying" : "closedplaying";
        break;
    case 3:
        text = "exiting";
        break;
    // An unknown mode keeps the previous word and tells the listing nothing.
    default:
        gLog.Printf("Warning: GameSpy internal mode set to unknown value!!!\n");
        return;
    }
    // Repeated calls that give the same word, such as the same mode with unchanged capacity, stop
    // here.
    if (serverInfo.listingModeText == String(text))
        return;
    gLog.Printf("Changing game mode to: %s\n", text);
    serverInfo.listingModeText = String(text);
    // The new word is stored even while reporting is inactive.
    if (reportingActive)
        gServerListing->StateChanged();
}
