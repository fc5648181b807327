#include "net/channel/NetPeer.h"

#include <algorithm>
#include <cstdio>

#include "net/channel/FrameRecord.h"
#include "net/channel/NetMessage.h"
#include "net/channel/NetPeerHost.h"

namespace {

// Far above any jump a sequence of 31 bits can make, in thousandths of a
// datagram: the budget stops growing there.
constexpr uint64_t kSequenceBudgetCapMilli = uint64_t(0x7FFFFFFFu) * 1000;

int CfgInt(NetPeerHost& host, const char* key)
{
    int value = 0;
    if (!host.GetCfgInt(key, value))
        return 0;
    return value;
}

int Clamp(int v, int lo, int hi)
{
    return v < lo ? lo : (v > hi ? hi : v);
}

void WriteBigEndian(NetMessage& msg, uint32_t v)
{
    msg.WriteU8(static_cast<uint8_t>(v >> 24));
    msg.WriteU8(static_cast<uint8_t>(v >> 16));
    msg.WriteU8(static_cast<uint8_t>(v >> 8));
    msg.WriteU8(static_cast<uint8_t>(v));
}

uint32_t ReadBigEndian(NetMessage& msg)
{
    uint32_t v = 0;
    for (int i = 0; i < 4; ++i)
        v = (v << 8) | msg.ReadU8();
    return v;
}

} // namespace

NetPeer::NetPeer(NetPeerHost& host_, const NetAddress& address_) : host(host_), address(address_)
{
    uint32_t now = host.GetTime();
    lastReceiveTime = now;
    lastSendTime = now - 150;
    inputBankTime = now;
    sequenceBudgetTime = now;
    totals.Reset(now);
    summary.Reset(now);
    SetStatsCount(host.GetStatsAverageCount());

    // A missing or non-positive frame rate would divide the frame schedule
    // by zero: the default stands in.
    int frameRate = CfgInt(host, "NetcodeServerFramerate");
    serverFrameRate = frameRate > 0 ? frameRate : kDefaultFrameRate;
    localPlayerSynchroInterval = CfgInt(host, "NetcodeLocalPlayerSynchroEveryNFrames");
    maxPlayerActionsPassed = Clamp(CfgInt(host, "NetcodeMaxPlayerActionsPassed"), 1, 50);
    minUpstreamFrameSize = Clamp(CfgInt(host, "NetcodeMinUpstreamFrameSize"), 0, 1300);
}

NetPeer::~NetPeer()
{
    FreeFrameHistory();
    if (host.IsServer()) {
        host.FreeClientId(clientId);
        host.AfterClientDisconnected(clientId);
    }
    state = EStateDisconnected;
    lastFrameTime = 0;
    Disconnect();
    reliableQueue.DeleteAll();
    ReleaseScriptMessages(false);
}

TrafficStats& NetPeer::Ring()
{
    return statsRing[ringIndex];
}

void NetPeer::CountSent(uint32_t bytes)
{
    totals.datagramsSent++;
    totals.bytesSent += bytes;
    Ring().datagramsSent++;
    Ring().bytesSent += bytes;
}

void NetPeer::CountReceived(uint32_t bytes)
{
    totals.datagramsReceived++;
    totals.bytesReceived += bytes;
    Ring().datagramsReceived++;
    Ring().bytesReceived += bytes;
}

bool NetPeer::QueueReliable(NetMessage* msg)
{
    if (msg->GetSize() > kMaxReliableSize || msg->HasError()) {
        delete msg;
        return false;
    }
    msg->inReliableSet = false;
    reliableQueue.Push(msg);
    return true;
}

bool NetPeer::SendMessage(bool reliable, const NetMessage& msg)
{
    // A message that can never fit a datagram is refused here, so it can
    // neither overrun the datagram nor hold up the reliable queue.
    if (msg.GetSize() > (reliable ? kMaxReliableSize : kMaxUnreliableSize))
        return false;
    NetMessage* copy = new NetMessage(MAX_UDP_PACKET_SIZE);
    copy->Append(msg);
    if (!reliable) {
        gNetMessageTag = 3;
        copy->Finish();
        bool ok = Transmit(copy);
        delete copy;
        return ok;
    }
    gNetMessageTag = 2;
    copy->Finish();
    return QueueReliable(copy);
}

bool NetPeer::ShouldSendReliables() const
{
    if (reliableQueue.Count() == 0)
        return false;
    if (acknowledgedSequence < reliableHoldOff)
        return false;
    if (!reliableQueue[0]->inReliableSet)
        return true;
    if (acknowledgedSequence <= reliableSequence)
        return false;
    return receivedToggle != expectedToggle;
}

bool NetPeer::Transmit(const NetMessage* unreliable)
{
    bool ok = true;
    const NetMessage* pending = unreliable;
    if (pending && pending->GetSize() > kMaxUnreliableSize)
        pending = nullptr; // can never fit: dropped, the header still goes out
    do {
        bool reliable = ShouldSendReliables();
        NetMessage datagram(MAX_UDP_PACKET_SIZE);
        WriteBigEndian(datagram, outgoingSequence | (reliable ? 0x80000000u : 0));
        WriteBigEndian(datagram, incomingSequence | (sentToggle ? 0x80000000u : 0));
        int used = kHeaderBudget;
        if (reliable) {
            for (int i = 0; i < reliableQueue.Count(); ++i)
                reliableQueue[i]->inReliableSet = false;
            for (int i = 0; i < reliableQueue.Count(); ++i) {
                NetMessage* m = reliableQueue[i];
                if (used + m->GetSize() > MAX_UDP_PACKET_SIZE - 1)
                    break;
                datagram.Append(*m);
                used += m->GetSize();
                m->inReliableSet = true;
            }
            reliableSequence = outgoingSequence;
        }
        outgoingSequence++;
        if (pending && (used == kHeaderBudget || used + pending->GetSize() <= MAX_UDP_PACKET_SIZE - 1)) {
            datagram.Append(*pending);
            pending = nullptr;
        }
        gNetMessageTag = 1;
        datagram.Finish();
        CountSent(static_cast<uint32_t>(datagram.GetSize()));
        if (!host.SendDatagram(address, datagram))
            ok = false;
    } while (pending && ok);
    lastSendTime = host.GetTime();
    return ok;
}

uint64_t NetPeer::BankedSequenceBudget(uint32_t now) const
{
    // Milliseconds times datagrams per second: thousandths of a datagram.
    uint64_t refilled = uint64_t(now - sequenceBudgetTime) * sequenceRefill;
    return std::min(sequenceBudgetMilli + refilled, kSequenceBudgetCapMilli);
}

uint32_t NetPeer::SequenceBudget(uint32_t now) const
{
    return static_cast<uint32_t>(BankedSequenceBudget(now) / 1000);
}

bool NetPeer::ReadHeader(NetMessage& datagram)
{
    CountReceived(static_cast<uint32_t>(datagram.GetSize()));
    datagram.Rewind();
    uint32_t first = ReadBigEndian(datagram);
    uint32_t second = ReadBigEndian(datagram);
    if (datagram.HasError())
        return false;
    bool reliable = (first & 0x80000000u) != 0;
    uint8_t toggle = (second >> 31) & 1;
    uint32_t sequence = first & 0x7FFFFFFFu;
    uint32_t ack = second & 0x7FFFFFFFu;

    // Old or duplicate, or an acknowledgement outside what this end has
    // sent: neither may move the channel or keep it alive. The other end's
    // acknowledgements never go back, so a real one lies between the highest
    // taken so far and the last sequence sent; in play that is the few
    // datagrams in flight (an outage widens it by what was lost), which an
    // off-path sender cannot guess.
    if (sequence <= incomingSequence || ack >= outgoingSequence || ack < acknowledgedSequence)
        return false;
    // A jump ahead past what the other end could have sent since the run of
    // accepted datagrams began is a forgery: taken at its word, it would
    // make the real datagrams old until the real sequence caught up, which
    // at keep-alive pace outlasts the time-out. Refused datagrams spend
    // nothing, so forged ones cannot use up the real end's budget; they do
    // count as arrivals, as a fast sender's refused datagrams must for its
    // rate to be seen. The time since the last arrival refills at the rate
    // in force over it (an outage at the rate shown before it), and only
    // then does this arrival move the rate.
    uint32_t now = host.GetTime();
    sequenceBudgetMilli = BankedSequenceBudget(now);
    sequenceBudgetTime = now;
    arrivals.Note(now, sequence);
    uint64_t shown = uint64_t(arrivals.PerSecond()) * 3 / 2;
    sequenceRefill = static_cast<uint32_t>(std::clamp<uint64_t>(shown, kSequenceRefillFloor, kSequenceRefillCeiling));
    uint32_t gap = sequence - incomingSequence;
    if (uint64_t(gap) * 1000 > sequenceBudgetMilli)
        return false;
    // A far jump within the budget is an outage or a forgery; it counts
    // only when the next datagram continues from it.
    if (gap > kSequenceWindow) {
        bool continues = farSequence != 0 && sequence > farSequence && sequence - farSequence <= kSequenceWindow;
        farSequence = sequence;
        if (!continues)
            return false;
    }
    farSequence = 0;
    // What the budget keeps for later is at most the burst: a quiet spell
    // lets the next datagram jump over what was lost, not a run after it.
    sequenceBudgetMilli =
        std::min<uint64_t>(sequenceBudgetMilli - uint64_t(gap) * 1000, uint64_t(kSequenceBurst) * 1000);

    lastReceiveTime = now;
    closeNoticed = false; // the channel still runs: a close notice was not its owner's
    acknowledgedSequence = ack;

    totals.datagramsExpected += gap;
    totals.datagramsLost += gap - 1;
    Ring().datagramsExpected += gap;
    Ring().datagramsLost += gap - 1;

    if (toggle == expectedToggle) {
        while (reliableQueue.Count() > 0 && reliableQueue[0]->inReliableSet) {
            NetMessage* m = reliableQueue[0];
            for (int i = 0; i < m->deliveryIds.Count(); ++i)
                host.AcknowledgeDelivery(m->deliveryIds[i]);
            delete m;
            reliableQueue.RemoveAt(0);
        }
        expectedToggle ^= 1;
        totals.reliableSetsAcknowledged++;
        Ring().reliableSetsAcknowledged++;
    }

    incomingSequence = sequence;
    receivedToggle = toggle;
    if (reliable)
        sentToggle ^= 1;
    return datagram.GetSize() > kHeaderSize;
}

void NetPeer::ProcessMessages(NetMessage& datagram)
{
    while (datagram.GetPosition() < datagram.GetSize() && !datagram.HasError()) {
        if (!HandleMessage(datagram))
            break;
        if (datagram.HasError())
            break;
    }
}

void NetPeer::Service()
{
    if (disconnected)
        return;
    uint32_t now = host.GetTime();
    if (closeNoticed && now - closeNoticeTime > kCloseNoticeGraceMs) {
        Disconnect();
        return;
    }
    if (host.IsServer() && DropIfBacklogOverCap())
        return;
    if (ShouldSendReliables() || now - lastSendTime >= kKeepAliveMs)
        Transmit(nullptr);
    if (now - lastReceiveTime > timeout) {
        Disconnect();
        if (!host.IsServer()) {
            char text[64];
            std::snprintf(text, sizeof(text), "Disconnected on timeout: %u ms\n", timeout);
            host.MultiplayerError(1, text);
        }
    }
}

void NetPeer::Disconnect()
{
    if (disconnected)
        return;
    NetMessage notice(MAX_UDP_PACKET_SIZE);
    notice.WriteU8(1);
    notice.Finish();
    for (int i = 0; i < 3; ++i)
        host.SendOutOfBand(address, notice);
    disconnected = true;
    state = EStateDisconnected;
}

void NetPeer::NoteCloseNotice()
{
    // Repeated notices keep the first time, so a stream of them cannot
    // postpone the end of a peer that really went quiet.
    if (closeNoticed)
        return;
    closeNoticed = true;
    closeNoticeTime = host.GetTime();
}

void NetPeer::DropSilently()
{
    disconnected = true;
    state = EStateDisconnected;
}

void NetPeer::ClearReliableQueue()
{
    if (reliableQueue.Count() > 0 && reliableQueue[0]->inReliableSet)
        reliableHoldOff = reliableSequence;
    reliableQueue.DeleteAll();
}

void NetPeer::RotateStatistics(uint32_t now)
{
    if (statsRing.Count() == 0)
        return;
    summary = statsRing[0];
    for (int i = 1; i < statsRing.Count(); ++i)
        summary += statsRing[i];
    ringIndex = static_cast<uint16_t>(ringIndex + 1);
    if (ringIndex >= statsRing.Count())
        ringIndex = 0;
    statsRing[ringIndex].Reset(now);
}

void NetPeer::SetStatsCount(int n)
{
    n = Clamp(n, 1, 1023);
    uint32_t now = host.GetTime();
    statsRing.Reset(0);
    for (int i = 0; i < n; ++i)
        statsRing.Push(TrafficStats(now));
    ringIndex = 0;
}

float NetPeer::GetPacketLoss() const
{
    if (summary.datagramsExpected == 0)
        return 0.0f;
    return static_cast<float>(summary.datagramsLost) / static_cast<float>(summary.datagramsExpected);
}

bool NetPeer::IsStalled() const
{
    return host.GetTime() - lastReceiveTime > 1000;
}
