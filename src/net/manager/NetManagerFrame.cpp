#include <cstring>

#include "core/LogFile.h"
#include "engine/Engine.h"
#include "net/manager/NetManager.h"
#include "net/channel/NetMessage.h"
#include "net/channel/NetPeer.h"
#include "net/manager/NetScript.h"
#include "net/channel/PendingScriptMessage.h"
#include "net/manager/ServerListing.h"
#include "script/Script.h"

namespace {

constexpr uint32_t kListingRefreshSends = 300;
constexpr uint32_t kBandwidthWindowMs = 10000;
// A client asks for a challenge again when none came within this time.
constexpr uint32_t kChallengeReplyWaitMs = 5000;
// The clock is read once in this many datagrams of a receive pass.
constexpr int kDrainClockEvery = 64;

// Combination of statistics records: the earliest start, the acknowledged
// count left alone, every other counter summed.
void AddStats(TrafficStats& into, const TrafficStats& other)
{
    const auto acknowledged = into.reliableSetsAcknowledged;
    into += other;
    into.reliableSetsAcknowledged = acknowledged;
}

} // namespace

void NetManager::RebuildTrafficSummary()
{
    if (peers.Count() == 0)
        return;
    trafficSummary = peers[0]->summary;
    for (int i = 1; i < peers.Count(); ++i)
        AddStats(trafficSummary, peers[i]->summary);
}

void NetManager::Receive()
{
    if (gEngine)
        gEngine->timeScale = 1.0;
    if (state == ENetOff)
        return;

    uint32_t now = GetTime();
    if (now - statsPeriodStart > statsPeriod) {
        bytesSentPrevious = bytesSent;
        bytesReceivedPrevious = bytesReceived;
        datagramsSentPrevious = datagramsSent;
        datagramsReceivedPrevious = datagramsReceived;
        bytesSent = bytesReceived = datagramsSent = datagramsReceived = 0;
        statsPeriodStart = now;
        for (int i = 0; i < peers.Count(); ++i)
            peers[i]->RotateStatistics(now);
        RebuildTrafficSummary();
    }

    ThinkNatNegotiation();

    if (!receiveBuffer)
        receiveBuffer = new NetMessage(kReceiveBufferSize);
    NetAddress from;
    // The socket is read empty, but a flood faster than the server can take
    // would keep it from ever being empty and stop the world and every
    // client with it. A pass therefore reads for at most kMaxDrainMs and
    // leaves the rest queued in the kernel for the next step: under such a
    // flood the world slows instead of stopping, and what the queue cannot
    // hold is lost, the clients' datagrams in proportion with the junk, as
    // it would be anyway. Below that rate nothing changes.
    const uint32_t drainStart = GetTime();
    auto drainTimeIsUp = [&](int read) {
        return read > 0 && read % kDrainClockEvery == 0 && GetTime() - drainStart >= kMaxDrainMs;
    };
    for (int read = 0; !drainTimeIsUp(read) && ReceiveDatagram(from, *receiveBuffer); ++read) {
        int size = receiveBuffer->GetSize();
        if (size == 0)
            continue;
        const uint8_t* d = receiveBuffer->GetData();
        if (reportingActive)
            gServerListing->NoteDatagram(d, size, from.address, from.port);
        // The listing master's client messages carry NAT cookies; from any
        // other sender they are queries like the rest.
        if (size >= 3 && d[0] == 0xFE && d[1] == 0xFD && d[2] == 0x06 && HandleListingClientMessage(d, size, from))
            continue;
        if (d[0] == ';' || (size >= 2 && d[0] == 0xFE && d[1] == 0xFD)) {
            if (reportingActive)
                gServerListing->HandleQuery(d, size, from.address, from.port);
            continue;
        }
        if (IsNatNegotiationDatagram(d, size)) {
            HandleNatDatagram(d, size, from);
            continue;
        }
        if (size >= 4 && d[0] == 0xFF && d[1] == 0xFF && d[2] == 0xFF && d[3] == 0xFF) {
            HandleOutOfBand(*receiveBuffer, from);
            continue;
        }
        NetPeer* peer = FindPeer(from);
        if (!peer)
            continue;
        if (peer->ReadHeader(*receiveBuffer))
            peer->ProcessMessages(*receiveBuffer);
    }

    if (state == ENetServer) {
        DropUnopenedConnections(GetTime());
        for (int i = 0; i < peers.Count();) {
            if (peers[i]->IsDisconnected())
                RemovePeerAt(i); // the last peer moved here: look at it next
            else
                ++i;
        }
    }

    if (state == ENetChallengeRequested && GetTime() - challengeTime > kChallengeReplyWaitMs) {
        if (challengeRetries > 1) {
            Notify(EMessageConnectionError, "Net Error: Given address does not reply\n");
            RemoveAllPeers();
        } else {
            SendChallengeRequest();
            challengeRetries++;
        }
    }

    for (int i = 0; i < peers.Count(); ++i)
        peers[i]->Service();

    if (reportingActive)
        gServerListing->Think();
    CheckSecondListing();

    SetHudPacketLossFlag(state != ENetServer && peers.Count() > 0 && peers[0]->IsStalled());
}

void NetManager::Send()
{
    BuildScriptMessageBatches();
    uint32_t now = GetTime();
    if (state == ENetServer) {
        // Nothing moves while the pass goes over the clients, so their
        // frames may share the entities' update records.
        const uint64_t pass = ++lastWorldFramePass;
        for (int i = 0; i < peers.Count(); ++i) {
            NetPeer* peer = peers[i];
            if (peer->state <= EStateSynchronizing)
                continue;
            if (!peer->BuildServerFrame(now, pass)) {
                NetMessage notice(MAX_UDP_PACKET_SIZE);
                notice.WriteU8(0);
                notice.WriteU8(ENetErrorFrameTooLarge);
                notice.Finish();
                for (int k = 0; k < 3; ++k)
                    peer->SendMessage(false, notice);
                peer->Disconnect();
            }
        }
    } else if (state == ENetConnected) {
        NetPeer* server = GetServerPeer();
        if (server && server->state > EStateSynchronizing)
            server->BuildClientFrame();
    }
    ReleaseSentScriptMessages();
    for (int i = 0; i < peers.Count(); ++i)
        peers[i]->Service();

    if (--listingRefreshCountdown == 0) {
        listingRefreshCountdown = kListingRefreshSends;
        UpdateListingMode();
    }
}

void NetManager::QueueScriptMessage(NetMessage* message, uint8_t reliable, uint8_t exclusive, int32_t clientId)
{
    // Scripts build their messages in a buffer of the largest size; a
    // message may wait for a slow peer a long time, so it waits in a buffer
    // of its own size.
    NetMessage* compact = new NetMessage(message->GetSize());
    compact->Append(*message);
    compact->Finish();
    delete message;
    QueuedScriptMessage queued;
    queued.message = compact;
    queued.reliable = reliable;
    queued.exclusive = exclusive;
    queued.clientId = clientId;
    scriptMessageQueue.Push(queued);
}

void NetManager::BuildScriptMessageBatches()
{
    for (int q = 0; q < scriptMessageQueue.Count(); ++q) {
        const QueuedScriptMessage& queued = scriptMessageQueue[q];
        ScriptMessageRecord* record = new ScriptMessageRecord;
        record->message = queued.message;
        record->holders = 0;
        for (int i = 0; i < peers.Count(); ++i) {
            NetPeer* peer = peers[i];
            int how = 0; // 0 nothing, 1 unreliable, 2 reliable
            if (state == ENetServer) {
                bool addressed = peer->clientId == queued.clientId;
                if (queued.reliable)
                    how = addressed ? 2 : (queued.exclusive ? 0 : (queued.clientId == 255 ? 2 : 1));
                else
                    how = addressed || !queued.exclusive ? 1 : 0;
            } else if (state == ENetConnected) {
                how = queued.reliable ? 2 : 1;
            }
            if (how == 1 && peer->state < EStateSynchronizing)
                how = 0;
            if (how == 2 && peer->state != EStatePlaying)
                how = 0;
            if (how == 0)
                continue;
            PendingScriptMessage pending;
            pending.record = record;
            pending.reliable = how == 2 ? 1 : 0;
            pending.id = how == 2 ? static_cast<int32_t>(peer->nextScriptMessageId++) : -1;
            peer->pendingScriptMessages.Push(pending);
            record->holders++;
        }
        if (record->holders == 0) {
            delete record->message;
            delete record;
        } else {
            scriptMessagesInFlight.Push(record);
        }
    }
    scriptMessageQueue.Reset(0);
}

void NetManager::ReleaseSentScriptMessages()
{
    for (int i = 0; i < scriptMessagesInFlight.Count();) {
        ScriptMessageRecord* record = scriptMessagesInFlight[i];
        if (record->holders <= 0) {
            delete record->message;
            delete record;
            scriptMessagesInFlight.RemoveAtSwap(i);
        } else {
            ++i;
        }
    }
}

void NetManager::ClearScriptMessages()
{
    // The peers' entries point at the records: they go first.
    for (int i = 0; i < peers.Count(); ++i)
        peers[i]->pendingScriptMessages.Reset(0);
    for (int i = 0; i < scriptMessagesInFlight.Count(); ++i) {
        delete scriptMessagesInFlight[i]->message;
        delete scriptMessagesInFlight[i];
    }
    scriptMessagesInFlight.Reset(0);
}

void NetManager::SetClientBandwidth(int32_t bytesPerSecond)
{
    bandwidthWindowStart = GetTime() - kBandwidthWindowMs;
    if (bytesPerSecond < 0) {
        bandwidthWindowBytes = 0;
        bandwidthLimit = -1;
        return;
    }
    bandwidthLimit = bytesPerSecond;
    bandwidthWindowBytes = static_cast<uint64_t>(bytesPerSecond) * 10u;
}

bool NetManager::CanSendBytes()
{
    if (bandwidthLimit == -1)
        return true;
    uint32_t now = GetTime();
    uint64_t limit = static_cast<uint64_t>(static_cast<uint32_t>(bandwidthLimit));
    uint64_t elapsed = now - bandwidthWindowStart < 0x80000000u ? now - bandwidthWindowStart : 0;
    if (elapsed > 2 * kBandwidthWindowMs) {
        uint64_t slide = limit * kBandwidthWindowMs / 1000;
        bandwidthWindowBytes = bandwidthWindowBytes > slide ? bandwidthWindowBytes - slide : 0;
        bandwidthWindowStart += kBandwidthWindowMs;
        elapsed -= kBandwidthWindowMs;
    }
    return bandwidthWindowBytes * 1000 < limit * elapsed;
}

void NetManager::AddSentBytes(uint32_t bytes)
{
    bandwidthWindowBytes += bytes;
}
