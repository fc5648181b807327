#include <gtest/gtest.h>

#include <algorithm>

#include "net/PeerLink.h"
#include "net/channel/EntitySnapshot.h"
#include "net/channel/FrameRecord.h"

namespace {

using ByteList = std::vector<uint8_t>;

const int kEntities = 20;
const uint32_t kTickMs = 22;

// A client frame carrying `count` inputs, the first in full form and the
// rest unchanged from it.
ByteList HostileFrame(uint32_t newest, uint16_t distance, uint8_t count, uint8_t ms = kTickMs)
{
    ByteList inputs = {ms, 1, 0, 0, 0, 0, 0, 0, 0};
    inputs.insert(inputs.end(), count - 1, 0);
    return ClientFrame(8, newest, distance, count, inputs);
}

// What a peer's frame history holds: its records, the world frames kept
// for them and the entity states those frames carry.
struct Held {
    int records = 0;
    int frames = 0;
    int snapshots = 0;
};

Held Measure(const NetPeer& peer)
{
    Held h;
    for (const FrameRecord* r = peer.GetFirstRecord(); r; r = r->next) {
        ++h.records;
        if (!r->info)
            continue;
        ++h.frames;
        for (const EntitySnapshot* s = r->info->snapshots; s; s = s->next)
            ++h.snapshots;
    }
    return h;
}

int DisconnectNotices(const std::vector<ByteList>& sent)
{
    return static_cast<int>(std::count(sent.begin(), sent.end(), ByteList{0xFF, 0xFF, 0xFF, 0xFF, 1}));
}

// A playing server peer fed by hand-made client frames.
struct HostileClient : testing::Test {
    HostileClient()
    {
        for (int i = 0; i < kEntities; ++i)
            host.entities.Push(new FakeNetEntity(i + 1, 8, float(i)));
        peer.clientId = 6;
        peer.state = EStateSynchronizing;
        peer.CreateSynchroEntities();
        host.now += 3000;
        Send({HIGHLAYER_SYNCHRONIZED_ACKNOWLEDGE});
        host.Take();
    }

    bool Send(const ByteList& body) { return DeliverDatagram(peer, Datagram(++sequence, body)); }

    // One server tick: the entities move, a client frame comes in, the
    // world frame goes out; gives the datagrams sent.
    std::vector<ByteList> Tick(const ByteList& frame)
    {
        host.now += kTickMs;
        for (int i = 0; i < host.entities.Count(); ++i)
            static_cast<FakeNetEntity*>(host.entities[i])->value += 1.0f;
        Send(frame);
        if (peer.GetState() == EStatePlaying)
            peer.BuildServerFrame(host.now);
        return host.Take();
    }

    FakeNetHost host{true};
    NetPeer peer{host, NetAddress(0x0100007F, 50001)};
    uint32_t sequence = 0;
};

} // namespace

TEST_F(HostileClient, NeverConfirmingIsDroppedAfterTheTimeoutWithBoundedFrames)
{
    ASSERT_EQ(peer.GetState(), EStatePlaying);
    // As many world frames as the server will build, and never a confirmed
    // one: every frame names record 0 as its base.
    peer.ReceiveVariable("=framerate", "1000");
    uint32_t playStart = host.now;
    int notices = 0;
    uint32_t number = 0;
    while (!peer.IsDisconnected() && host.now - playStart < 2 * NetPeer::kTimeoutMs) {
        ++number;
        notices += DisconnectNotices(Tick(HostileFrame(number, uint16_t(number), 1)));
    }
    // The history only grew: what it holds now is the most it held.
    Held most = Measure(peer);
    ASSERT_TRUE(peer.IsDisconnected());
    EXPECT_EQ(peer.GetState(), EStateDisconnected);
    EXPECT_EQ(notices, 3);
    EXPECT_GT(host.now - playStart, NetPeer::kTimeoutMs);
    EXPECT_LE(host.now - playStart, NetPeer::kTimeoutMs + kTickMs);
    // Held: the frames of one time-out and no more, each with one state per
    // entity.
    int bound = int(NetPeer::kTimeoutMs / kTickMs) + 2;
    EXPECT_LE(most.frames, bound);
    EXPECT_LE(most.snapshots, bound * kEntities);

    // Further frames change nothing.
    Held after = Measure(peer);
    Tick(HostileFrame(number + 1, uint16_t(number + 1), 1));
    EXPECT_EQ(Measure(peer).records, after.records);
    EXPECT_EQ(host.inputsRun.size(), size_t(number - 1));
}

TEST_F(HostileClient, ABaseOlderThanTheTimeoutIsRefusedEvenAfterSomeConfirmations)
{
    // The client confirms the first frames, then holds on to record 5.
    peer.ReceiveVariable("=framerate", "1000");
    uint32_t number = 0;
    for (; number < 5; ++number)
        Tick(HostileFrame(number + 1, 1, 1));
    ASSERT_NE(peer.FindRecord(5), nullptr);
    ASSERT_NE(peer.FindRecord(5)->info, nullptr);
    uint32_t confirmed = host.now;
    while (!peer.IsDisconnected() && host.now - confirmed < 2 * NetPeer::kTimeoutMs) {
        ++number;
        Tick(HostileFrame(number, uint16_t(number - 5), 1));
    }
    EXPECT_TRUE(peer.IsDisconnected());
    EXPECT_LE(host.now - confirmed, NetPeer::kTimeoutMs + kTickMs);
    EXPECT_EQ(peer.GetFirstRecord()->frameNumber, 5u);
}

TEST_F(HostileClient, TickBurstsCannotTakeTheHistoryPastItsSixteenBitReach)
{
    // Each frame adds as many empty ticks as it may and keeps the oldest
    // base its 16-bit distance reaches.
    uint32_t number = 0;
    for (int i = 0; i < 1100; ++i) {
        host.now += 4; // the highest rate the channel takes datagrams at
        uint32_t next = number + 64;
        ASSERT_TRUE(Send(HostileFrame(next, uint16_t(std::min<uint32_t>(next, 65535)), 1)));
        ASSERT_EQ(peer.GetLastRecord()->frameNumber, next);
        number = next;
    }
    EXPECT_EQ(Measure(peer).records, 65536);
    EXPECT_EQ(peer.GetFirstRecord()->frameNumber, number - 65535);
    // Records are found by number wherever they lie.
    EXPECT_EQ(peer.FindRecord(number - 1)->frameNumber, number - 1);
    EXPECT_EQ(peer.FindRecord(number - 65535)->frameNumber, number - 65535);
    EXPECT_EQ(peer.FindRecord(number + 1), nullptr);
    EXPECT_EQ(peer.FindRecord(number - 65536), nullptr);
}

TEST_F(HostileClient, InputsSentAgainAreReadOnlyForTheTicksTheyCover)
{
    // Ticks 1..10 are held; a frame for 12 that repeats 9..12 rewrites 9
    // and 10 and runs 11 and 12 once.
    Tick(HostileFrame(10, 10, 1, 5));
    size_t run = host.inputsRun.size();
    ByteList inputs = {9, 9, 0, 0, 0, 0, 0, 0, 0}; // tick 9 in full
    inputs.insert(inputs.end(), {1, 10});           // tick 10: 10 ms
    inputs.insert(inputs.end(), {1, 11});           // tick 11: 11 ms
    inputs.insert(inputs.end(), {64, 0x03});        // tick 12: actions 9 ^ 3
    Send(ClientFrame(8, 12, 12, 4, inputs));
    EXPECT_EQ(peer.FindRecord(8)->input.milliseconds, 0);
    EXPECT_EQ(peer.FindRecord(9)->input.actions, 9u);
    EXPECT_EQ(peer.FindRecord(10)->input.milliseconds, 10);
    ASSERT_EQ(host.inputsRun.size(), run + 2);
    EXPECT_EQ(host.inputsRun[run].milliseconds, 11);
    EXPECT_EQ(host.inputsRun[run + 1].actions, 10u);
    EXPECT_EQ(peer.GetLastRecord()->frameNumber, 12u);
}

TEST(FrameHistoryBound, AWellBehavedClientPlaysOnThroughLossAndLongStalls)
{
    PeerPair link;
    for (int i = 0; i < kEntities; ++i)
        link.serverHost.entities.Push(new FakeNetEntity(i + 1, 8, float(i)));
    link.Connect();
    ASSERT_EQ(link.server.GetState(), EStatePlaying);
    ASSERT_EQ(link.client.GetState(), EStatePlaying);
    link.server.ReceiveVariable("=framerate", "1000");
    link.client.maxPlayerActionsPassed = 50;

    // Two minutes of play: one world frame in five is lost, and for ten
    // seconds in the middle no world frame arrives at all.
    const int ticks = int(2 * NetPeer::kTimeoutMs / kTickMs);
    Held most;
    for (int t = 0; t < ticks; ++t) {
        link.serverHost.now += kTickMs;
        link.clientHost.now += kTickMs;
        for (int i = 0; i < link.serverHost.entities.Count(); ++i)
            static_cast<FakeNetEntity*>(link.serverHost.entities[i])->value += 1.0f;
        link.client.BuildClientFrame();
        Pump(link.clientHost, link.server);
        link.server.BuildServerFrame(link.serverHost.now);
        link.server.Service();
        uint32_t at = t * kTickMs;
        bool stalled = at >= 50000 && at < 60000;
        if (t % 5 == 4 || stalled)
            link.serverHost.Take();
        else
            Pump(link.serverHost, link.client);
        link.client.Service();
        Held h = Measure(link.server);
        most.frames = std::max(most.frames, h.frames);
    }
    EXPECT_FALSE(link.server.IsDisconnected());
    EXPECT_FALSE(link.client.IsDisconnected());
    EXPECT_EQ(link.server.GetState(), EStatePlaying);
    EXPECT_EQ(link.client.GetState(), EStatePlaying);
    // The stall held its ten seconds of frames; afterwards a few.
    EXPECT_GE(most.frames, int(10000 / kTickMs));
    EXPECT_LE(Measure(link.server).frames, 3);
    EXPECT_EQ(link.client.GetLastAcknowledgedRecord()->frameNumber, link.server.GetLastRecord()->frameNumber);
}
