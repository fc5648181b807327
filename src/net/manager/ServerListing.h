#pragma once

#include <cstdint>
#include <memory>

#include "net/listing/ListingGameName.h"
#include "net/listing/ListingKeyNames.h"
#include "net/listing/ServerBrowser.h"

class NetManager;
class ListingService;
class ServerInfoListingSource;

// The server's road to the master-server listing: the availability check,
// key registration, reporting on the server's own socket, the answers to
// browsers' query datagrams and the state-change notice. The first master
// is the Cfg setting ListingMaster ("host:port"); empty, nothing is sent to
// any master and only queries are answered.
class ServerListing {
public:
    static constexpr uint32_t kHeartbeatMs = 60000;
    // How long the master may take to answer a heartbeat before the kit
    // reports the silence as an error (reporting goes on).
    static constexpr uint32_t kMasterAnswerMs = 3000;
    // The error code of that report.
    static constexpr int kErrorMasterSilent = 1;

    ServerListing();
    virtual ~ServerListing();

    // Availability check of the master list for the game name. The master
    // setting is only read once reporting starts (the settings are not
    // loaded yet when the engine checks), so the list counts as available.
    virtual void StartAvailabilityCheck(const char* gameName);
    // 0 while waiting, 1 when available, anything else when not.
    virtual int PollAvailabilityCheck();
    // Key numbers 50..254 are taken, others ignored.
    virtual void RegisterKey(int key, const char* name);
    // Starts reporting on the server's socket; 0 on success, 3 when the
    // master's name does not resolve. The game key is read during the call
    // and kept nowhere: our master asks no proof of it.
    virtual int StartReporting(int socket, uint16_t portNetworkOrder, const char* gameName, const char* gameKey,
                               bool isPublic, NetManager* owner);
    // A server-browsing object for a connecting client, sending through the
    // owner's socket to the master of the Cfg setting ListingMaster. The
    // game key is read during the call and kept nowhere; the versions and
    // the update count are the browsing protocol's, which has no list query
    // here that they would shape.
    virtual std::unique_ptr<ServerBrowser> NewServerBrowser(const char* listedGame, const char* queryingGame,
                                                            const char* gameKey, int queryingVersion,
                                                            int maxConcurrentUpdates, int protocolVersion,
                                                            NetManager* owner);
    // A query datagram (';' or FE FD) from an IPv4 source (network byte
    // order, port in host order).
    virtual void HandleQuery(const uint8_t* data, int size, uint32_t address, uint16_t port);
    // Any datagram the server receives: one from the master (FE FD, a
    // message type, then the instance key of the heartbeats) answers the
    // heartbeats sent so far.
    void NoteDatagram(const uint8_t* data, int size, uint32_t address, uint16_t port);
    // Per-frame processing while reporting: the first heartbeat (at the
    // first frame, once the scripts filled the record), then the regular
    // one; a heartbeat left unanswered is reported to the owner
    // (GameSpyAddErrorCallback).
    virtual void Think();
    // The listed values changed: report them now.
    virtual void StateChanged();
    virtual void Shutdown();

    // The first master while reporting to one (network byte order, port in
    // host order); false when none is set.
    bool GetMasterAddress(uint32_t& address, uint16_t& port) const;
    // The random key the heartbeats carry (its 4 bytes read big-endian);
    // false while not reporting. Only the master knows it, so a client
    // message bearing it comes from the master.
    bool GetInstanceKey(uint32_t& key) const;

private:
    void SendHeartbeat(bool stateChanged);
    void Send(uint32_t address, uint16_t port, const uint8_t* data, size_t size) const;

    ListingKeyNames keyNames;
    std::unique_ptr<ServerInfoListingSource> source;
    std::unique_ptr<ListingService> service;
    NetManager* owner = nullptr;
    bool awaitingAnswer = false;
    uint64_t answerDueMs = 0;
    int socketFd = -1;
    bool isPublic = false;
    bool hasMaster = false;
    uint32_t masterAddress = 0;
    uint16_t masterPort = 0;
    uint8_t instanceKey[4] = {};
    uint64_t lastHeartbeatMs = 0;
    bool firstHeartbeatDue = false;
};

extern ServerListing* gServerListing;

// The kit's report of an error while reporting runs.
void GameSpyAddErrorCallback(int error, const char* message, NetManager* owner);

// Runs the availability check until it answers (10 ms between polls); true
// when the master list is available.
bool WaitForMasterServer();
