#pragma once

#include <cstdint>
#include <deque>
#include <vector>

#include "core/Array.h"
#include "core/String.h"
#include "net/channel/ArrivalRate.h"
#include "net/channel/NetAddress.h"
#include "net/channel/NetMessage.h"
#include "net/channel/PendingScriptMessage.h"
#include "net/channel/PhysicsParamDictionary.h"
#include "net/channel/PingHistory.h"
#include "net/channel/StringDictionary.h"
#include "net/channel/TrafficStats.h"

class NetEntity;
class NetPeerHost;
struct EntitySnapshot;
struct FrameRecord;

// High-level states of a connection.
enum NetPeerState {
    EStateDisconnected = 0,
    EStateConnecting = 1,
    EStateLoadingMap = 2,
    EStateSynchronizing = 3,
    EStatePlaying = 4,
};

// Channel message types.
enum : uint8_t {
    HIGHLAYER_OPEN = 10,
    HIGHLAYER_LOADMAP = 11,
    HIGHLAYER_MAPLOADING = 12,
    HIGHLAYER_SYNCHRONIZED = 13,
    HIGHLAYER_SYNCHRONIZED_ACKNOWLEDGE = 14,
    NETMSG_VARIABLE = 15,
    NETMSG_FRAME = 16,
    NETMSG_SCRIPT_BATCH = 17,
    NETMSG_CREATE_BATCH = 18,
};

// One connection: on the server one per client, on a client the one to the
// server. Sequenced datagrams with one reliable set acknowledged by toggles,
// keep-alive and time-out, the high-level states, client and world frames,
// the per-connection dictionaries and statistics.
//
// Everything read from the remote end is untrusted: the channel accepts
// sequence numbers only in a window above the last one and acknowledgements
// only from the highest taken so far up to the last sequence sent, and every
// message is validated before it changes state.
class NetPeer {
public:
    // Bytes of the channel header, and the budget counted for it.
    static constexpr int kHeaderSize = 8;
    static constexpr int kHeaderBudget = 13;
    // Largest reliable message (beside the header budget in one datagram)
    // and largest unreliable one (alone after the header).
    static constexpr int kMaxReliableSize = MAX_UDP_PACKET_SIZE - 1 - kHeaderBudget;
    static constexpr int kMaxUnreliableSize = MAX_UDP_PACKET_SIZE - kHeaderSize;
    // Frames and batches are cut at this size.
    static constexpr int kMaxFrameSize = 1350;
    static constexpr uint32_t kKeepAliveMs = 301;
    static constexpr uint32_t kTimeoutMs = 60000;
    static constexpr uint32_t kLoadingTimeoutMs = 120000;
    // Highest jump of the incoming sequence number one datagram may make.
    // A larger jump (after a long outage) is taken only when the next
    // datagram continues from it, so that one forged datagram can hold up
    // the real sequence for at most this many datagrams.
    static constexpr uint32_t kSequenceWindow = 32;
    // Over any run of accepted datagrams the incoming sequence moves at most
    // as far as the remote end could have sent in the real time the run
    // took: a budget that refills at the rate the remote end has shown
    // (ArrivalRate, counting every datagram that passes the cheap checks,
    // taken or not) with half again as margin, never below the floor (two
    // datagrams per tick at the highest tick rate, with room to spare) nor
    // above the ceiling (two per frame of a client at a thousand frames a
    // second, with the margin and room to spare). A client whose frame rate
    // is not capped is followed within a fraction of a second; an outage
    // refills at the rate shown before it, so it recovers; what the budget
    // keeps after each acceptance is at most the burst (a jittery link
    // delivering several of a fast client's frames together), so a forged
    // climb in steps, each within the window, gets no further than the burst
    // while the real end keeps sending.
    static constexpr uint32_t kSequenceRefillFloor = 250;
    static constexpr uint32_t kSequenceRefillCeiling = 4000;
    static constexpr uint32_t kSequenceBurst = 16;
    // How far the incoming sequence may move at the given time.
    uint32_t SequenceBudget(uint32_t now) const;
    // How long a peer outlives an out-of-band close or get-challenge from its
    // address unless a channel datagram shows that it still runs.
    static constexpr uint32_t kCloseNoticeGraceMs = 1000;
    static constexpr int kDefaultFrameRate = 25;
    // Most reliable data a peer may leave unacknowledged, counted as each
    // message's size plus what holding it costs; a peer over it is dropped.
    static constexpr uint32_t kMaxReliableBacklogBytes = 512 * 1024;
    static constexpr uint32_t kBacklogEntryCost = 64;
    // Most input time a client may bank ahead of real time: inputs that a
    // jittery link delivers in bursts 250 ms apart still run in full (the
    // rest covers the server's tick), while any second's inputs claim at
    // most this much beyond it, so a player moves at most about 1.3 times
    // as far as the same inputs at real time would take it.
    static constexpr uint32_t kMaxInputBankMs = 275;

    NetPeer(NetPeerHost& host, const NetAddress& address);
    ~NetPeer();
    NetPeer(const NetPeer&) = delete;
    NetPeer& operator=(const NetPeer&) = delete;

    // Channel.
    bool SendMessage(bool reliable, const NetMessage& msg);
    bool Transmit(const NetMessage* unreliable);
    bool ReadHeader(NetMessage& datagram);
    void ProcessMessages(NetMessage& datagram);
    bool ShouldSendReliables() const;
    void Service();
    void Disconnect();
    void ClearReliableQueue();
    // An out-of-band close or get-challenge came from this peer's address.
    // Anyone can send those with a forged source address, so the peer only
    // ends when no channel datagram follows within the grace.
    void NoteCloseNotice();
    // Ends the peer without the close notice: its address's owner has
    // already started a new connection, which the notice would end.
    void DropSilently();
    // Queues a finished message as built (ownership passes to the peer);
    // refused and deleted when it can never fit a datagram.
    bool QueueReliable(NetMessage* msg);

    // High-level states and control messages.
    bool HandleMessage(NetMessage& msg);
    void SendLoadMap(const char* mapName);
    void SendMapLoading(bool ok);
    void SendVariable(const char* name, const char* value);
    void ReceiveVariable(const char* name, const char* value);
    void ResetForNewMap();

    // Client frames.
    void BuildClientFrame();
    bool ReadClientFrame(NetMessage& msg);
    void ResetFrameHistory();
    void ReleaseScriptMessages(bool unreliableOnly);

    // World frames and creation batches. The frames built with one shared
    // pass number (not 0) see the world standing still, so an entity's
    // update record coded for one client is copied to the next client with
    // the same base instead of being coded again; the manager that drives
    // the pass over its clients numbers it.
    bool BuildServerFrame(uint32_t now, uint64_t sharedPass = 0);
    void CreateSynchroEntities();
    bool ReadServerFrame(NetMessage& msg);
    bool ReadCreateBatch(NetMessage& msg);

    // Frame history.
    FrameRecord* GetFirstRecord() const { return records.empty() ? nullptr : records.front(); }
    FrameRecord* GetLastRecord() const;
    FrameRecord* FindRecord(uint32_t frameNumber) const;
    FrameRecord* GetLastAcknowledgedRecord() const;
    void FreeFrameHistory();

    // Statistics and ping.
    void RotateStatistics(uint32_t now);
    void SetStatsCount(int n);
    float GetPacketLoss() const;
    uint32_t GetPing() const { return pingHistory.Average(10); }
    bool IsStalled() const;
    // Reliable bytes queued and not yet acknowledged (channel messages and
    // script messages), counted until past stopAbove.
    uint32_t ReliableBacklogBytes(uint32_t stopAbove) const;

    int GetClientId() const { return clientId; }
    int GetState() const { return state; }
    bool IsDisconnected() const { return disconnected; }
    const NetAddress& GetAddress() const { return address; }
    NetPeerHost& GetHost() { return host; }
    int GetReliableQueueCount() const { return reliableQueue.Count(); }
    uint32_t GetIncomingSequence() const { return incomingSequence; }

    uint32_t lastFrameLatency = 0;
    int32_t localPlayerSynchroInterval = 0;
    int32_t maxPlayerActionsPassed = 1;
    int32_t minUpstreamFrameSize = 0;
    int32_t state = EStateDisconnected;
    bool spectator = false;
    uint8_t clientId = 255;
    uint32_t lastFrameTime = 0;
    int32_t serverFrameRate = kDefaultFrameRate;
    uint32_t ping = 255;
    PingHistory pingHistory;
    StringDictionary stringDictionary;
    PhysicsParamDictionary paramDictionary;
    uint32_t nextFrameNumber = 1;
    uint32_t lastScriptMessageIdReceived = 0;
    uint32_t nextScriptMessageId = 1;
    Array<PendingScriptMessage> pendingScriptMessages;
    uint32_t lastSendTime;
    uint32_t lastReceiveTime;
    uint32_t timeout = kTimeoutMs;
    uint32_t stepsSinceBaseFrame = 0;

    TrafficStats totals;
    TrafficStats summary;
    Array<TrafficStats> statsRing;
    uint16_t ringIndex = 0;

private:
    // Server: ends a peer whose unacknowledged reliable data passed the cap.
    bool DropIfBacklogOverCap();
    void CountSent(uint32_t bytes);
    void CountReceived(uint32_t bytes);
    TrafficStats& Ring();
    void AppendRecord(FrameRecord* record);
    void FreeRecordsBefore(FrameRecord* base);
    bool BaseOutlivesTimeout(const FrameRecord& base, uint32_t now) const;
    bool HandleOpen();
    bool HandleLoadMap(NetMessage& msg);
    bool ReadScriptBatch(NetMessage& msg);
    // One creation record: the entity it names, found or made, having read
    // the rest; null when the record is malformed.
    NetEntity* ReadCreation(NetMessage& msg, FrameRecord& record);
    // The entity's update record for this frame, a copy of the pass's shared
    // one when that was coded against the same base; same contract as
    // NetEntity::WriteUpdate.
    bool WriteSharedUpdate(NetEntity& e, NetMessage& msg, FrameRecord& frame, const EntitySnapshot* base,
                           uint64_t pass);
    // Client, after a world frame: the newer ticks run again from a
    // corrected own player; the other players' controllers follow their
    // bodies.
    void ReplayOwnInputs(FrameRecord& record);
    void SyncOtherPlayers(FrameRecord& record);
    void DeliverScriptMessage(NetMessage& from, int length, int clientIdForScript);
    void QueueScriptBatches();
    void WriteClientInputs(NetMessage& frame, FrameRecord* base, FrameRecord* newest, uint8_t& flags);

    NetPeerHost& host;
    NetAddress address;
    bool disconnected = false;
    Array<NetMessage*> reliableQueue;
    uint32_t outgoingSequence = 1;
    uint32_t incomingSequence = 0;
    uint32_t acknowledgedSequence = 0;
    uint32_t reliableSequence = 0;
    uint8_t expectedToggle = 1;
    uint8_t sentToggle = 0;
    uint8_t receivedToggle = 0;
    uint32_t reliableHoldOff = 0;
    // The latest datagram refused for jumping too far ahead; 0 when none.
    uint32_t farSequence = 0;
    // The sequence budget in thousandths of a datagram as it stood at
    // sequenceBudgetTime, the last datagram that passed the cheap checks;
    // it refills at sequenceRefill datagrams per second from then on.
    uint64_t BankedSequenceBudget(uint32_t now) const;
    uint64_t sequenceBudgetMilli = uint64_t(kSequenceBurst) * 1000;
    uint32_t sequenceBudgetTime;
    uint32_t sequenceRefill = kSequenceRefillFloor;
    ArrivalRate arrivals;
    // A close notice waits for its grace to pass, from this time.
    bool closeNoticed = false;
    uint32_t closeNoticeTime = 0;
    // The frame history, oldest first. Its records are numbered
    // consecutively, so a record is found by its offset from the oldest;
    // the records stay linked through `next` as well.
    std::deque<FrameRecord*> records;
    // Server: one world frame's lists and the frame itself, kept from frame
    // to frame so that building one allocates nothing once they have grown.
    struct WorldFrameUpdate {
        NetEntity* entity;
        const EntitySnapshot* base;
    };
    std::vector<WorldFrameUpdate> frameUpdates;
    std::vector<const EntitySnapshot*> frameDeletions;
    std::vector<NetEntity*> frameCreations;
    NetMessage worldFrame{MAX_UDP_PACKET_SIZE};
    // When the client started playing: a base from before it ages from here.
    uint32_t playingSince = 0;
    // Real time the client may still spend in inputs, and when it was topped up.
    uint32_t inputBank = 0;
    uint32_t inputBankTime;
};
