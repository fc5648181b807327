// Sends on the game socket: the query answers (layouts in ListingAnswers.cpp)
// and, to the first master, heartbeats (03, instance key, key\0value\0 pairs,
// "statechanged"\0 flag\0, \0; ListingHeartbeat.cpp).
#include "net/manager/ServerListing.h"

#include <netinet/in.h>
#include <sys/random.h>
#include <sys/socket.h>

#include <chrono>
#include <cstring>

#include "core/SystemInfo.h"
#include "net/listing/ListingHeartbeat.h"
#include "net/listing/ListingReplySetting.h"
#include "net/listing/ListingService.h"
#include "net/listing/ListingValues.h"
#include "net/manager/NetManager.h"
#include "net/manager/SecondListingSettings.h"
#include "script/Script.h"

namespace {

// The default listing; gServerListing points at it and can be set to another instance.
ServerListing gOwnListing;

// Steady-clock milliseconds, so heartbeat and answer timing ignore wall-clock changes.
uint64_t NowMs()
{
    using namespace std::chrono;
    return static_cast<uint64_t>(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

// The Cfg text setting, "" when missing or not a text.
String CfgText(const char* key)
{
    if (!gScript.IsOpen())
        return String("");
    ScriptValue value = gScript.GetGlobals().GetField("Cfg").GetField(key);
    if (!value.IsString())
        return String("");
    const char* text = value.ToString();
    return String(text ? text : "");
}

} // namespace

ServerListing* gServerListing = &gOwnListing;

ServerListing::ServerListing() = default;
ServerListing::~ServerListing() = default;

// There is nothing to start, and PollAvailabilityCheck answers 1 at once, so WaitForMasterServer
// returns true after a single 10 ms sleep.
void ServerListing::StartAvailabilityCheck(const char*) {}

int ServerListing::PollAvailabilityCheck()
{
    return 1;
}

void ServerListing::RegisterKey(int key, const char* name)
{
    keyNames.Register(key, name);
}

// Calls Shutdown first, so a restart drops the previous service and master. A master text that
// does not parse or has port 0 returns 3 with everything cleared, which leaves Think and
// HandleQuery inert.
int ServerListing::StartReporting(int socket, uint16_t, const char*, const char*, bool isPublic_, NetManager* owner_)
{
    Shutdown();
    String master = CfgText("ListingMaster");
    NetAddress masterAt;
    if (master.Length() > 0 && master.Text()[0] != '\0') {
        if (!ParseHostAddress(master.Text(), masterAt) || masterAt.port == 0)
            return 3;
        hasMaster = true;
        masterAddress = masterAt.address;
        masterPort = masterAt.port;
    }
    socketFd = socket;
    isPublic = isPublic_;
    owner = owner_;
    // The source reads the owner's serverInfo, so owner_ must not be null.
    source = std::make_unique<ServerInfoListingSource>(owner_->serverInfo);
    service = std::make_unique<ListingService>(
        keyNames, *source,
        [this](uint32_t address, uint16_t port, const ListingDatagram& datagram) {
            Send(address, port, datagram.data(), datagram.size());
        });
    // A server that is not public gets a local-only service, and SendHeartbeat sends it nothing.
    service->SetLocalOnly(!isPublic);
    service->SetReplyBytesPerSecond(ReadListingReplyBytesPerSecond());
    // Retries until all four key bytes are filled, covering short or interrupted reads.
    while (getrandom(instanceKey, sizeof(instanceKey), 0) != static_cast<ssize_t>(sizeof(instanceKey))) {
    }
    // The scripts fill the record only after this (the level's load), so
    // the first heartbeat waits for the first frame.
    firstHeartbeatDue = true;
    return 0;
}

std::unique_ptr<ServerBrowser> ServerListing::NewServerBrowser(const char*, const char*, const char*, int, int, int,
                                                               NetManager* owner_)
{
    // ReadMasterSetting clears master before reading, so an empty or unresolved setting gives the
    // browser a default-constructed address.
    NetAddress master; // stays none when the setting is empty or does not resolve
    ReadMasterSetting("ListingMaster", master);
    return std::make_unique<ServerBrowser>(*owner_, master);
}

void ServerListing::HandleQuery(const uint8_t* data, int size, uint32_t address, uint16_t port)
{
    if (service && data && size > 0)
        service->HandleQuery(data, static_cast<size_t>(size), address, port, NowMs());
}

void ServerListing::NoteDatagram(const uint8_t* data, int size, uint32_t address, uint16_t port)
{
    // Seven bytes are needed: two marker bytes, a message type, then the four-byte instance key
    // compared at offset 3.
    if (!awaitingAnswer || address != masterAddress || port != masterPort || size < 7 || data[0] != 0xFE ||
        data[1] != 0xFD)
        return;
    // The source address is forgeable; the instance key went only to the
    // master.
    if (std::memcmp(data + 3, instanceKey, sizeof(instanceKey)) == 0)
        awaitingAnswer = false;
}

void ServerListing::Think()
{
    // SendHeartbeat resets lastHeartbeatMs even when it sends nothing, so the 60000 ms period
    // keeps running with or without a master.
    if (service && (firstHeartbeatDue || NowMs() - lastHeartbeatMs >= kHeartbeatMs))
        SendHeartbeat(false);
    // The error is reported once per unanswered window, because awaitingAnswer is cleared here.
    if (awaitingAnswer && NowMs() >= answerDueMs) {
        awaitingAnswer = false;
        if (owner)
            GameSpyAddErrorCallback(kErrorMasterSilent, "The master server did not answer the heartbeat", owner);
    }
}

void ServerListing::StateChanged()
{
    SendHeartbeat(true);
}

// keyNames and instanceKey survive, and firstHeartbeatDue may stay set, but Think sends nothing
// until a service exists again.
void ServerListing::Shutdown()
{
    service.reset();
    source.reset();
    owner = nullptr;
    awaitingAnswer = false;
    socketFd = -1;
    hasMaster = false;
    masterAddress = 0;
    masterPort = 0;
}

bool ServerListing::GetMasterAddress(uint32_t& address, uint16_t& port) const
{
    if (!hasMaster)
        return false;
    address = masterAddress;
    port = masterPort;
    return true;
}

bool ServerListing::GetInstanceKey(uint32_t& key) const
{
    if (!service)
        return false;
    // The bytes 12 34 56 78 give 0x12345678.
    key = (static_cast<uint32_t>(instanceKey[0]) << 24) | (static_cast<uint32_t>(instanceKey[1]) << 16) |
          (static_cast<uint32_t>(instanceKey[2]) << 8) | instanceKey[3];
    return true;
}

void ServerListing::SendHeartbeat(bool stateChanged)
{
    lastHeartbeatMs = NowMs();
    firstHeartbeatDue = false;
    if (!source || !hasMaster || !isPublic)
        return;
    ListingDatagram beat = BuildHeartbeat(instanceKey, ReadListingTable(*source, keyNames), stateChanged);
    Send(masterAddress, masterPort, beat.data(), beat.size());
    // Only the first unanswered beat sets the deadline. A beat at 1000 ms followed by a
    // StateChanged beat at 2500 ms still leaves the error due at 4000 ms.
    if (!awaitingAnswer) {
        awaitingAnswer = true;
        answerDueMs = lastHeartbeatMs + kMasterAnswerMs;
    }
}

void ServerListing::Send(uint32_t address, uint16_t port, const uint8_t* data, size_t size) const
{
    // After Shutdown socketFd is -1 and nothing goes out; the result of sendto is ignored.
    if (socketFd < 0)
        return;
    sockaddr_in target;
    NetAddress(address, port).ToSockAddr(target);
    sendto(socketFd, data, size, 0, reinterpret_cast<sockaddr*>(&target), sizeof(target));
}

bool WaitForMasterServer()
{
    gServerListing->StartAvailabilityCheck(kListingGameName);
    SystemInfo system;
    int result;
    do {
        system.Sleep(10);
        result = gServerListing->PollAvailabilityCheck();
    } while (result == 0);
    return result == 1;
}
