#pragma once

#include <cstdint>
#include <unordered_map>
#include <vector>

#include "core/Array.h"
#include "core/String.h"
#include "net/manager/ConnectReplyBudget.h"
#include "net/manager/HandshakeChallenge.h"
#include "net/channel/IdPool.h"
#include "net/listing/NatNegotiation.h"
#include "net/channel/NetAddress.h"
#include "net/channel/NetPeerHost.h"
#include "net/listing/RateLimiter.h"
#include "net/listing/ServerInfo.h"
#include "net/channel/TrafficStats.h"

class Entity;
class World;
class NetMessage;
class NetPeer;
class SecondListing;
struct ScriptMessageRecord;

enum NetManagerState {
    ENetOff = 0,
    ENetIdle = 1,
    ENetChallengeRequested = 2,
    ENetConnectRequested = 3,
    ENetConnected = 4,
    ENetServer = 5,
    ENetNatNegotiating = 6,
};

// Out-of-band datagram types (after FF FF FF FF).
enum : uint8_t {
    OOB_ERROR = 0,
    OOB_CLOSED = 1,
    OOB_GET_CHALLENGE = 2,
    OOB_CHALLENGE = 3,
    OOB_CONNECT = 4,
    OOB_ACCEPTED = 5,
};

enum NetErrorCode : uint8_t {
    ENetErrorNotAServer = 0,
    ENetErrorVersion = 1,
    ENetErrorNetVersion = 2,
    ENetErrorPassword = 3,
    ENetErrorChallenge = 4,
    ENetErrorNoChallenge = 5,
    ENetErrorServerFull = 6,
    ENetErrorNotChallenged = 8,
    ENetErrorOpenWithoutConnect = 9,
    ENetErrorPasswordTooLong = 11,
    ENetErrorFrameTooLarge = 12,
    ENetErrorScriptsChecksum = 14,
};

// Kinds of the texts handed to DuskMenu_MultiplayerErrorCallback.
enum MessageKind {
    EMessageNotice = 0,
    EMessageConnectionError = 1,
    EMessagePasswordNeeded = 2,
};

enum ChallengeState : uint32_t {
    EChallengeFree = 0,
    EChallengeChallenged = 1,
    EChallengeChecked = 2,
    EChallengeAccepted = 3,
    EChallengeOpened = 4,
};

// One record of the server's challenge table.
struct ChallengeEntry {
    uint32_t state = EChallengeFree;
    NetAddress address;
    // GetTime when the challenge was issued or taken up.
    uint32_t time = 0;
    String challenge;
    uint8_t spectator = 0;
};

// A script message waiting for the next Send.
struct QueuedScriptMessage {
    NetMessage* message = nullptr;
    uint8_t reliable = 0;
    uint8_t exclusive = 0;
    int32_t clientId = 255; // outside 0..255: no peer is addressed
};

// Makes the replication record of a synchronised world mesh or model; the
// record kinds install it. Null (the default) makes no records.
using NetEntityFactory = NetEntity* (*)(Entity* entity, int32_t netId);
extern NetEntityFactory gNetEntityFactory;

// A client's answer to LOADMAP once the level is (or failed to be) loaded:
// its frame settings, the map-loading flag, then the synchronising state.
void SendMapLoadedReply(NetPeer& server, bool loaded);

// Reads "host[:port]" (optionally quoted): a dotted IPv4 address or a name
// to look up. False for text that is neither.
bool ParseHostAddress(const char* text, NetAddress& out);

// Custom listing keys take the numbers 103 up to 251, one per accepted setup
// for the life of the process.
constexpr int32_t kFirstCustomListingKey = 103;
constexpr int32_t kCustomListingKeyEnd = 252;
extern int32_t gNextGameSpyKeyId;
String GetSocketErrorText();

// The one network object of the process: the UDP socket every datagram
// passes through, the peers, the handshake's challenge table, the net ids
// and replication records of synchronised entities, the script message
// queue, the traffic counters and the client bandwidth limiter.
class NetManager : public NetPeerHost, public NatNegotiationLink {
public:
    static constexpr uint16_t kDefaultPort = 3455;
    static constexpr int kMaxChallenges = 1000;
    static constexpr int kReceiveBufferSize = 65537;
    // The server socket's queue in the kernel. The kernel counts twice this
    // and some 800 bytes for a small datagram, so it holds about 10,000 of
    // them: a quarter of a second of a flood of 40,000 a second, where the
    // default holds 256, less than one step's worth.
    static constexpr int kSocketReceiveBytes = 4 * 1024 * 1024;
    // A receive pass reads for at most this long (see Receive).
    static constexpr uint32_t kMaxDrainMs = 50;
    // Client ids 0..254; 255 means all clients or the server.
    static constexpr int kMaxClientId = 254;
    // Failed password answers an address may give per minute.
    static constexpr int kPasswordFailuresPerMinute = 5;
    // An accepted connection that has not opened within this time is dropped.
    static constexpr uint32_t kOpenTimeoutMs = 10000;
    // Live connections one IP address may hold unless Cfg says otherwise.
    static constexpr int kDefaultMaxClientsPerAddress = 4;
    // Longest client version text echoed back in a version rejection.
    static constexpr int kMaxEchoedVersion = 64;

    NetManager();
    ~NetManager() override;
    NetManager(const NetManager&) = delete;
    NetManager& operator=(const NetManager&) = delete;

    // Server start and client connect.
    bool StartServer(String mapName, String password, String interfaceText, uint16_t port);
    bool Connect(const char* hostText, String password, uint16_t port, uint8_t spectator);
    void Disconnect();
    bool OpenSocket(uint16_t port, bool isServer, const String& interfaceText);
    void CloseSocket();
    // The UDP socket, -1 while none is open.
    int GetSocketDescriptor() const { return socketFd; }
    void RemoveAllPeers();
    void SendGetChallenge(const NetAddress& server);
    bool ReceiveDatagram(NetAddress& from, NetMessage& into);
    bool SendDatagram(const NetAddress& to, const NetMessage& message) override;
    NetPeer* FindPeer(const NetAddress& address);
    String GetLocalAddressText(uint32_t* port);
    bool CheckScriptsSecure(uint32_t& checksum);

    // Listing start and mode. Reporting to the first listing starts only
    // when the engine found the master list available, before the second
    // listing starts.
    void StartServerListing();
    void StartMasterReporting();
    void SetGameMode(int mode);
    void UpdateListingMode();

    // Handshake.
    void HandleOutOfBand(NetMessage& datagram, const NetAddress& from);
    void OnErrorReport(const NetAddress& from, NetMessage& datagram);
    void OnConnectionClosed(const NetAddress& from);
    void OnGetChallenge(const NetAddress& from);
    void OnChallenge(const NetAddress& from, NetMessage& datagram);
    void OnConnectRequest(const NetAddress& from, NetMessage& datagram);
    void OnConnectAccepted(const NetAddress& from, NetMessage& datagram);
    bool CheckOpenRequest(const NetAddress& from) override;
    bool CanConnectNewClient(bool spectator);

    // Frame driver.
    void Receive();
    void Send();
    void QueueScriptMessage(NetMessage* message, uint8_t reliable, uint8_t exclusive, int32_t clientId);
    void BuildScriptMessageBatches();
    void ReleaseSentScriptMessages();
    void ClearScriptMessages();
    void SetClientBandwidth(int32_t bytesPerSecond);
    bool CanSendBytes() override;
    void AddSentBytes(uint32_t bytes) override;

    // Map change and entity registration.
    void LoadMap(String mapName);
    void EnableNetworkSynchronization(Entity* entity, uint8_t newMode);
    int32_t GetNetIdOfEntity(Entity* entity) override;
    Entity* GetEntityByNetId(int32_t netId) override;
    Entity* GetPlayerEntityByClient(int clientId) override;
    void RunPlayerInput(int clientId, const PlayerInput& input) override;
    Entity* GetLocalPlayerEntity() override;

    // Script-facing services (NetManagerScriptServices.cpp). Client id 255
    // names the local side; ids 0..254 name peers. Ids are taken as the
    // script's whole number, so one outside 0..255 names no peer instead of
    // wrapping onto one.
    static constexpr int kMaxStatsPeriodsToAverage = 1023;
    NetPeer* FindPeerByClientId(int32_t clientId) const;
    double GetClientPing(int32_t clientId) const;
    int32_t GetLastFrameLatency() const;
    float GetClientPacketLoss(int32_t clientId) const;
    uint8_t IsSpectator(int32_t clientId) const;
    void SetSpectator(int32_t clientId, uint8_t flag);
    uint8_t GetClientID() const;
    void DisconnectClient(int32_t clientId);
    // Records the connection's address text; the connection stays.
    void BanClient(int32_t clientId);
    // A banned address gets no challenge.
    bool IsBanned(const NetAddress& address) const;
    void SetStatsNrToAvg(int32_t count);
    void SendVariable(int32_t clientId, const char* name, const char* value);
    void SetServerFramerate(int32_t framesPerSecond);
    // The scripts' own listing keys (NetManagerListing.cpp): a name with a
    // blank is refused, and so is every setup once the key numbers run out.
    void SetupGameSpyVariable(const char* name, bool isText, const char* value);
    void SetGameSpyVariable(const char* name, const char* value);
    // The statistics report (NetManagerStatisticsReport.cpp).
    String PrintStatistics() const;

    // The second listing service (SecondListingManager.cpp): started with
    // the listing, checked each frame while aseActive, stopped with the socket.
    void StartSecondListing();
    void CheckSecondListing();
    void StopSecondListing();
    // NAT negotiation (NatNegotiationManager.cpp). The listing master and the
    // negotiation service are the Cfg settings read at server start or
    // listed connect; only they (and the partner the service names) are
    // heard.
    void ConfigureNatNegotiation();
    // A client message from the listing master (false: not one, the
    // datagram goes on as a query).
    bool HandleListingClientMessage(const uint8_t* data, int size, const NetAddress& from);
    void HandleNatDatagram(const uint8_t* data, int size, const NetAddress& from);
    void ThinkNatNegotiation();
    void StopNatNegotiation();
    void ReleaseNatNegotiation();
    void EndNatNegotiationCall();
    bool ConnectThroughNatNegotiation(const ListedServerEntry& entry, const String& password, bool spectator);
    void ConnectToListedServer(const ListedServerEntry& entry);
    void OnNatNegotiationComplete(const NetAddress& remote);
    void OnNatNegotiationFailed();
    void SendNegotiationDatagram(const NetAddress& to, const uint8_t* data, int size) override;
    void OnNegotiationProgress(int32_t cookie, int role, int progress) override;
    void OnNegotiationDone(int32_t cookie, int role, int result, const NetAddress& remote) override;

    bool IsServer() const override { return state == ENetServer; }
    bool IsConnectedClient() const { return state == ENetConnected; }
    NetPeer* GetServerPeer() const { return peers.Count() > 0 ? peers[0] : nullptr; }

    // What the peers ask of their surroundings.
    uint32_t GetTime() override;
    // The same clock without the wrap (GetTime is its low 32 bits): the time
    // slots of the handshake's challenges, which a 32-bit count would
    // restart at the wrap.
    virtual uint64_t GetTime64();
    int GetStatsAverageCount() override { return statsPeriodsToAverage; }
    bool GetCfgInt(const char* key, int& value) override;
    void LoadMap(const char* mapName) override { LoadMap(String(mapName)); }
    void InterpretVariable(int clientId, const char* name, const char* value) override;
    int GetLevelMapSize(const char* mapName) override;
    const char* GetMapName() override;
    const char* GetLevelFileName() override;
    bool LoadLevel(const char* mapName) override;
    void AfterWorldSynchronization() override;
    void AfterNewClientConnected(int clientId) override;
    void AfterClientDisconnected(int clientId) override;
    void SetupPlayerAction(int clientId, uint32_t actions, int yaw, int pitch) override;
    void OnNetEvent(NetMessage& msg, int clientId) override;
    void AcknowledgeDelivery(int32_t id) override;
    void MultiplayerError(int code, const char* text) override;
    Array<NetEntity*>& GetNetEntities() override { return netEntities; }
    NetEntity* FindNetEntity(int32_t netId) override;
    // Client: a mesh (class 0) or model (class 1) record, registered.
    NetEntity* CreateNetEntity(int32_t netId, int entityClass) override;
    void DeleteNetEntity(NetEntity* record) override;
    void RecordEntityNetId(Entity* entity, int32_t netId) override;
    void ForgetEntityNetId(Entity* entity) override;
    World* GetWorld() override;
    void SendEntityMessage(const char* name, Entity* entity, bool withObject, const char* text) override;
    bool GetLocalPlayerInput(PlayerInput& input) override;

    // The physics engine and the World behind the map message, the frame
    // records and entity references (NetManagerPhysics.cpp).
    void WriteMoveSettings(NetMessage& msg) override;
    void ReadMoveSettings(NetMessage& msg) override;
    void ApplyTweaks() override;
    uint32_t GetPhysicsStepRate() override;
    void SetPhysicsStepRate(uint32_t rate) override;
    uint32_t GetPhysicsStepCount() override;
    int GetWorldMeshId(Entity* entity) override;
    Entity* FindWorldMesh(uint16_t meshId) override;

    int GetState() const { return state; }
    int GetPeerCount() const { return peers.Count(); }
    NetPeer* GetPeer(int i) const { return peers[i]; }
    const NetAddress& GetLocalAddress() const { return localAddress; }
    const std::vector<ChallengeEntry>& GetChallenges() const { return challenges; }

    ServerInfo serverInfo;
    uint32_t bandwidthWindowStart = 0;
    // 64 bits: a large limit times the 10-second window exceeds 32.
    uint64_t bandwidthWindowBytes = 0;
    int32_t bandwidthLimit = -1;
    uint8_t spectator = 0;
    int32_t state = ENetOff;
    NetAddress serverAddress;
    // Client: where the connect request went (the challenge's sender).
    NetAddress connectRequestAddress;
    uint8_t reportingActive = 0;
    uint8_t isPublic = 0;
    int32_t aseActive = 0;
    SecondListing* secondListing = nullptr;
    NatNegotiation* natNegotiation = nullptr;
    // The negotiation's hooks reach the scripts, which may stop or restart
    // negotiating: one let go while its calls run waits here until they return.
    int natNegotiationCalls = 0;
    std::vector<NatNegotiation*> retiredNatNegotiations;
    NetAddress listingMasterAddress;
    NetAddress natServiceAddress;
    // The client's own public address, compared with a listed server's;
    // nothing sets it yet.
    uint32_t ownPublicAddress = 0;
    // Client: GetTime when the last get-challenge request went out.
    uint32_t challengeTime = 0;
    int32_t challengeRetries = 0;
    uint8_t pureScripts = 0;
    uint32_t scriptsChecksum = 0;
    // Cfg.MaxClientsPerAddress, read at server start; 0 means no cap.
    int32_t maxClientsPerAddress = kDefaultMaxClientsPerAddress;
    TrafficStats trafficSummary;
    uint16_t statsPeriodsToAverage = 1;
    uint32_t bytesSent = 0;
    uint32_t bytesReceived = 0;
    uint32_t bytesSentPrevious = 0;
    uint32_t bytesReceivedPrevious = 0;
    uint32_t datagramsSent = 0;
    uint32_t datagramsReceived = 0;
    uint32_t datagramsSentPrevious = 0;
    uint32_t datagramsReceivedPrevious = 0;
    uint32_t statsPeriodStart = 0;
    uint32_t statsPeriod = 1000;
    Array<String> banList;
    Array<ScriptMessageRecord*> scriptMessagesInFlight;
    Array<QueuedScriptMessage> scriptMessageQueue;
    IdPool netIds;
    // Directory of the scripts pack for the scripts-secure check.
    String dataRoot = String("../Data");
    // Network messages reach the scripts (and so the console) at most this
    // fast, so a flood of rejected strangers cannot fill the console; those
    // held back are counted and the count is shown with the next one.
    static constexpr double kNoticeBurst = 20.0;
    static constexpr double kNoticesPerSecond = 5.0;
    RateLimiter noticeLimiter{kNoticeBurst, kNoticesPerSecond, kNoticeBurst, kNoticesPerSecond};
    uint32_t noticesHeldBack = 0;

protected:
    // Replies to connect requests that prove nothing pass the budget of the
    // address and the shared one; false when the reply is to be dropped.
    bool AllowReply(const NetAddress& to);
    // The echo is a challenge this server issued to that address and port.
    bool EchoesIssuedChallenge(const NetAddress& from, const String& echo);
    bool AllowChallengeReply(const NetAddress& to);
    // A new entry in state Challenged, replacing the oldest (by age, not by
    // the clock's count, which wraps) when full.
    ChallengeEntry* AddChallenge(const NetAddress& from, const String& challenge);

private:
    struct EntityKey {
        Entity* entity;
        int32_t index;
        bool operator==(const EntityKey& o) const { return entity == o.entity && index == o.index; }
    };
    struct EntityKeyHash {
        size_t operator()(const EntityKey& k) const
        {
            return std::hash<const void*>()(k.entity) ^ (static_cast<size_t>(k.index) * 0x9E3779B1u);
        }
    };

    // The one-byte get-challenge request to serverAddress; the reply wait
    // starts over.
    void SendChallengeRequest();
    void RemovePeerAt(int i);
    // A client's start: the password check, the old connection closed, a
    // socket on any port and the configured bandwidth; false on failure.
    bool OpenClientSocket(const String& password);
    // Client: the datagram comes from the server this client is connecting
    // or connected to (where its requests went, or its connection's end).
    bool IsFromOwnServer(const NetAddress& from);
    // The server connection on a client; null on a server or without one.
    NetPeer* LocalServerPeer() const;
    // The connection slots: the per-address cap, and the clock of accepted
    // connections that have yet to send OPEN.
    bool HasRoomForAddress(const NetAddress& address) const;
    void NoteAccepted(const NetAddress& address);
    void DropUnopenedConnections(uint32_t now);
    // The password check of a connect request; only wrong answers to a
    // server that has a password count against the sender's address, and
    // only when countFailure (the request echoed its challenge).
    bool CheckPasswordAnswer(const String& answer, const String& challenge, const NetAddress& from,
                             bool countFailure);
    // False when no peer has that address.
    bool DestroyPeerOf(const NetAddress& address);
    ChallengeEntry* FindChallenge(const NetAddress& address);
    int AllocateClientId() const;
    void Reject(const NetAddress& to, uint8_t code, const char* text);
    void SendError(const NetAddress& to, uint8_t code);
    void Notify(int kind, const char* text);
    void ClearNetEntities();
    // Appends the record to the array and the net-id map.
    void RegisterNetEntity(NetEntity* record);
    void RebuildTrafficSummary();
    String GetScriptVersion() const;
    String GetScriptNetVersion() const;

    Array<NetPeer*> peers;
    NetAddress localAddress;
    int socketFd = -1;
    std::vector<ChallengeEntry> challenges;
    struct PendingOpen {
        NetAddress address;
        uint32_t acceptedAt;
    };
    // Accepted connections that have not opened yet, oldest first.
    std::vector<PendingOpen> pendingOpens;
    NetMessage* receiveBuffer = nullptr;
    // The number of the last pass of Send over the clients' world frames.
    uint64_t lastWorldFramePass = 0;
    uint32_t listingRefreshCountdown = 300;
    // The map of the last map change.
    String currentMapName = String("");
    std::unordered_map<EntityKey, uint32_t, EntityKeyHash> entityNetIds;
    Array<NetEntity*> netEntities;
    std::unordered_map<int32_t, NetEntity*> netEntityById;
    ConnectReplyBudget replyBudget;
    RateLimiter challengeLimiter;
    RateLimiter challengeAddressShare;
    HandshakeChallenge challengeKey;
    RateLimiter passwordLimiter;
};
