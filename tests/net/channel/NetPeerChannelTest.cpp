#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "net/FakeNetHost.h"
#include "net/PeerLink.h"
#include "net/channel/NetPeer.h"

namespace {

using ByteList = std::vector<uint8_t>;

ByteList Header(uint32_t sequence, bool reliable, uint32_t ack, bool toggle)
{
    uint32_t a = sequence | (reliable ? 0x80000000u : 0);
    uint32_t b = ack | (toggle ? 0x80000000u : 0);
    return {uint8_t(a >> 24), uint8_t(a >> 16), uint8_t(a >> 8), uint8_t(a),
            uint8_t(b >> 24), uint8_t(b >> 16), uint8_t(b >> 8), uint8_t(b)};
}

// Hands one datagram (header and body) to the peer the way the manager
// does; false when the header refused it or nothing followed it.
bool Deliver(NetPeer& peer, ByteList bytes, const ByteList& body = {})
{
    bytes.insert(bytes.end(), body.begin(), body.end());
    return DeliverDatagram(peer, bytes);
}

std::unique_ptr<NetMessage> MessageOfSize(int n, uint8_t fill = 0x0F)
{
    auto msg = std::make_unique<NetMessage>(2000);
    msg->Fill(fill, static_cast<uint16_t>(n));
    msg->Finish();
    return msg;
}

class ChannelTest : public testing::Test {
protected:
    FakeNetHost host{false};
    NetPeer peer{host, NetAddress(0x0100007F, 3455)};
};

} // namespace

TEST_F(ChannelTest, ClientFirstDatagramCarriesOpen)
{
    NetMessage open(MAX_UDP_PACKET_SIZE);
    open.WriteU8(HIGHLAYER_OPEN);
    open.Finish();
    EXPECT_TRUE(peer.SendMessage(true, open));
    peer.Service();
    auto sent = host.Take();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0], (ByteList{0x80, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x00, 0x0A}));
}

TEST_F(ChannelTest, UnreliableMessageSizeLimits)
{
    auto fits = MessageOfSize(1392);
    EXPECT_TRUE(peer.SendMessage(false, *fits));
    auto sent = host.Take();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].size(), 1400u);

    // 1393 bytes can never fit beside the header: refused, nothing sent.
    auto tooBig = MessageOfSize(1393);
    EXPECT_FALSE(peer.SendMessage(false, *tooBig));
    EXPECT_TRUE(host.Take().empty());

    // Handed to Transmit directly it is dropped and only the header goes.
    auto huge = MessageOfSize(1400);
    EXPECT_TRUE(peer.Transmit(huge.get()));
    sent = host.Take();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].size(), 8u);
}

TEST_F(ChannelTest, ReliableMessagesTooLargeForADatagramAreRefused)
{
    EXPECT_TRUE(peer.SendMessage(true, *MessageOfSize(1386)));
    EXPECT_FALSE(peer.SendMessage(true, *MessageOfSize(1387)));
    EXPECT_EQ(peer.GetReliableQueueCount(), 1);
    peer.Service();
    auto sent = host.Take();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].size(), 8u + 1386u);
}

TEST_F(ChannelTest, LargeReliableSetSplitsAcrossAcknowledgements)
{
    peer.SendMessage(true, *MessageOfSize(700, 0x0A));
    peer.SendMessage(true, *MessageOfSize(690, 0x0B));
    peer.Service();
    auto sent = host.Take();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].size(), 708u);
    EXPECT_EQ(sent[0][0], 0x80);

    // Nothing new until the other end acknowledges the set.
    host.now += 10;
    peer.Service();
    EXPECT_TRUE(host.Take().empty());

    EXPECT_FALSE(Deliver(peer, Header(1, false, 1, true)));
    EXPECT_EQ(peer.GetReliableQueueCount(), 1);
    peer.Service();
    sent = host.Take();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].size(), 698u);
    EXPECT_EQ(sent[0], [] {
        ByteList b = Header(2, true, 1, false);
        b.insert(b.end(), 690, 0x0B);
        return b;
    }());
}

TEST_F(ChannelTest, UnreliableThatDoesNotFitBesideTheSetGoesSecond)
{
    peer.SendMessage(true, *MessageOfSize(700));
    auto unreliable = MessageOfSize(700);
    EXPECT_TRUE(peer.Transmit(unreliable.get()));
    auto sent = host.Take();
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0].size(), 708u);
    EXPECT_EQ(sent[0][0], 0x80);
    EXPECT_EQ(sent[1].size(), 708u);
    EXPECT_EQ(sent[1][0], 0x00);
    EXPECT_EQ(sent[1][3], 0x02);
}

TEST_F(ChannelTest, KeepAliveEvery301msThenTimeoutNotice)
{
    std::vector<uint32_t> times;
    for (uint32_t t = 1000; t <= 2000; ++t) {
        host.now = t;
        peer.Service();
        for (const ByteList& d : host.Take()) {
            EXPECT_EQ(d.size(), 8u);
            times.push_back(t);
        }
    }
    EXPECT_EQ(times, (std::vector<uint32_t>{1151, 1452, 1753}));

    host.now = 1000 + 60000;
    peer.Service();
    ASSERT_EQ(host.Take().size(), 1u); // a keep-alive, no notice yet
    host.now += 1;
    peer.Service();
    auto sent = host.Take();
    ASSERT_EQ(sent.size(), 3u);
    for (const ByteList& d : sent)
        EXPECT_EQ(d, (ByteList{0xFF, 0xFF, 0xFF, 0xFF, 0x01}));
    EXPECT_TRUE(peer.IsDisconnected());
    EXPECT_EQ(host.errors, (std::vector<std::string>{"Disconnected on timeout: 60000 ms\n"}));
    host.now += 5000;
    peer.Service();
    EXPECT_TRUE(host.Take().empty());
}

TEST_F(ChannelTest, OldAndDuplicateDatagramsAreIgnored)
{
    EXPECT_TRUE(Deliver(peer, [] {
        ByteList b = Header(1, false, 0, false);
        b.push_back(15);
        b.insert(b.end(), {'x', 0, '1', 0});
        return b;
    }()));
    EXPECT_EQ(host.variables, (std::vector<std::string>{"255:x=1"}));
    EXPECT_FALSE(Deliver(peer, Header(1, false, 0, false)));
    EXPECT_FALSE(Deliver(peer, Header(2, false, 0, false))); // bare header: nothing to process
}

TEST_F(ChannelTest, HostileHeadersNeitherMoveTheChannelNorKeepItAlive)
{
    EXPECT_FALSE(Deliver(peer, Header(1, false, 0, false)));
    host.now += 50;
    // A sequence far past what the time since the last datagram allows, and
    // an acknowledgement of a datagram never sent.
    EXPECT_FALSE(Deliver(peer, Header(2 + NetPeer::kSequenceWindow + 100, false, 0, false)));
    EXPECT_FALSE(Deliver(peer, Header(2, false, 5, false)));
    host.now += 1001;
    EXPECT_TRUE(peer.IsStalled());
    // The real sequence still gets through afterwards.
    EXPECT_FALSE(Deliver(peer, Header(2, false, 0, false)));
    EXPECT_FALSE(peer.IsStalled());
    host.now += 60001;
    peer.Service();
    EXPECT_TRUE(peer.IsDisconnected());
}

TEST_F(ChannelTest, LongOutagesStillRecover)
{
    Deliver(peer, Header(1, false, 0, false));
    host.now += 50000; // the other end kept sending, 45 a second; all of it was lost
    EXPECT_FALSE(Deliver(peer, Header(1 + 2250, false, 0, false)));
    EXPECT_TRUE(peer.IsStalled()); // one far datagram alone is not trusted
    EXPECT_TRUE(Deliver(peer, Header(1 + 2253, false, 0, false), {15, 'v', 0, '1', 0}));
    EXPECT_FALSE(peer.IsStalled());
    EXPECT_EQ(host.variables, (std::vector<std::string>{"255:v=1"}));
    EXPECT_EQ(peer.totals.datagramsLost, 2252u);
}

TEST_F(ChannelTest, AJumpFurtherThanTheOtherEndCouldHaveSentIsRefusedEvenWhenContinued)
{
    Deliver(peer, Header(1, false, 0, false));
    host.now += 200;
    uint32_t beyond = 1 + peer.SequenceBudget(host.now) + 1;
    EXPECT_FALSE(Deliver(peer, Header(beyond, false, 0, false), {15, 'a', 0, '1', 0}));
    EXPECT_FALSE(Deliver(peer, Header(beyond + 1, false, 0, false), {15, 'b', 0, '1', 0}));
    EXPECT_FALSE(Deliver(peer, Header(0x7FFFFF00, false, 0, false), {15, 'c', 0, '1', 0}));
    EXPECT_FALSE(Deliver(peer, Header(0x7FFFFF01, false, 0, false), {15, 'd', 0, '1', 0}));
    // The real sequence goes on, and a jump as far as time allows is taken.
    EXPECT_TRUE(Deliver(peer, Header(2, false, 0, false), {15, 'v', 0, '1', 0}));
    host.now += 200;
    uint32_t allowed = 2 + peer.SequenceBudget(host.now);
    EXPECT_FALSE(Deliver(peer, Header(allowed - 1, false, 0, false)));
    EXPECT_TRUE(Deliver(peer, Header(allowed, false, 0, false), {15, 'w', 0, '1', 0}));
    EXPECT_EQ(host.variables, (std::vector<std::string>{"255:v=1", "255:w=1"}));
}

TEST_F(ChannelTest, AClimbInStepsWithinTheWindowGetsNoFurtherThanTheBurst)
{
    // 200 forged headers, each a step ahead of the one before, all in the
    // same millisecond, 22 ms after the real end's last datagram.
    for (uint32_t step : {1u, 8u, 13u, NetPeer::kSequenceWindow}) {
        SCOPED_TRACE(step);
        NetPeer victim(host, NetAddress(0x0100007F, 3456));
        uint32_t real = 1;
        Deliver(victim, Header(real, false, 0, false));
        host.now += 22;
        // What it could have sent since the channel began, 22 ms ago.
        uint32_t budget = NetPeer::kSequenceBurst + 22 * NetPeer::kSequenceRefillFloor / 1000;
        for (uint32_t i = 1; i <= 200; ++i)
            Deliver(victim, Header(real + step * i, false, 0, false));
        EXPECT_LE(victim.GetIncomingSequence() - real, budget);
        // The real end, one datagram every 22 ms, is heard again within as
        // many datagrams as the climb took.
        int refused = 0;
        for (int i = 0; i < 40; ++i) {
            host.now += 22;
            if (!Deliver(victim, Header(++real, false, 0, false), {15, 'k', 0, '1', 0}))
                ++refused;
        }
        EXPECT_LE(refused, int(budget));
        EXPECT_EQ(victim.GetIncomingSequence(), real);
        host.Take();
    }
}

TEST_F(ChannelTest, ARealEndAtItsHighestRateLosesNothing)
{
    // Datagrams arriving together every interval: as a client or server at
    // its highest tick rate sends them (frame, and the reliable set apart),
    // at keep-alive pace, and as a jittery link delivers a quarter second
    // of a client's frames at once.
    struct Pace {
        uint32_t intervalMs;
        uint32_t together;
    };
    for (Pace pace : {Pace{22, 1}, Pace{22, 3}, Pace{8, 2}, Pace{301, 1}, Pace{250, 13}}) {
        SCOPED_TRACE(testing::Message() << pace.intervalMs << " ms x " << pace.together);
        NetPeer remote(host, NetAddress(0x0100007F, 3457));
        uint32_t sequence = 0;
        int refused = 0;
        for (int tick = 0; tick < 1000; ++tick) {
            host.now += pace.intervalMs;
            for (uint32_t k = 0; k < pace.together; ++k) {
                if (!Deliver(remote, Header(++sequence, false, 0, false), {15, 'k', 0, '1', 0}))
                    ++refused;
            }
        }
        EXPECT_EQ(refused, 0);
        EXPECT_EQ(remote.totals.datagramsLost, 0u);
        host.Take();
    }
}

TEST_F(ChannelTest, AForgedJumpCannotOutlastTheTimeOut)
{
    // Keep-alive pace, as while a map loads: one datagram every 301 ms.
    peer.timeout = NetPeer::kLoadingTimeoutMs;
    uint32_t sequence = 1;
    Deliver(peer, Header(sequence, false, 0, false));
    for (uint32_t jump : {600u, NetPeer::kSequenceWindow}) {
        SCOPED_TRACE(jump);
        host.now += 301;
        Deliver(peer, Header(sequence + jump, false, 0, false));
        int refused = 0;
        for (int i = 0; i < 500 && !peer.IsDisconnected(); ++i) {
            host.now += 301;
            peer.Service();
            if (!Deliver(peer, Header(++sequence, false, 0, false), {15, 'k', 0, '1', 0}))
                ++refused;
        }
        EXPECT_FALSE(peer.IsDisconnected());
        EXPECT_LE(refused, int(NetPeer::kSequenceWindow));
        EXPECT_FALSE(peer.IsStalled());
    }
}

TEST_F(ChannelTest, ToggleWithoutSentSetFreesNothing)
{
    peer.SendMessage(true, *MessageOfSize(10));
    Deliver(peer, Header(1, false, 0, true));
    EXPECT_EQ(peer.GetReliableQueueCount(), 1);
    // The expected toggle flipped: the set's real acknowledgement comes
    // with the toggle back at 0.
    peer.Service();
    host.Take();
    Deliver(peer, Header(2, false, 1, false));
    EXPECT_EQ(peer.GetReliableQueueCount(), 0);
}

TEST_F(ChannelTest, ClearedQueueHoldsOffTheNextSetUntilAcknowledged)
{
    peer.SendMessage(true, *MessageOfSize(10));
    peer.Service();
    host.Take();
    peer.ClearReliableQueue();
    peer.SendMessage(true, *MessageOfSize(20));
    host.now += 400;
    peer.Service();
    auto sent = host.Take();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].size(), 8u); // keep-alive only
    Deliver(peer, Header(1, false, 1, true));
    peer.Service();
    sent = host.Take();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].size(), 28u);
}

TEST_F(ChannelTest, PacketLossOverClosedPeriod)
{
    for (uint32_t s : {1u, 2u, 5u})
        Deliver(peer, Header(s, false, 0, false));
    EXPECT_EQ(peer.GetPacketLoss(), 0.0f);
    peer.RotateStatistics(host.now);
    EXPECT_EQ(peer.summary.datagramsExpected, 5u);
    EXPECT_EQ(peer.summary.datagramsLost, 2u);
    EXPECT_FLOAT_EQ(peer.GetPacketLoss(), 0.4f);
    EXPECT_EQ(peer.totals.datagramsReceived, 3u);
}

TEST_F(ChannelTest, StatisticsRingCoversItsPeriods)
{
    peer.SetStatsCount(2);
    Deliver(peer, Header(1, false, 0, false));
    peer.RotateStatistics(host.now + 10);
    Deliver(peer, Header(4, false, 0, false));
    peer.RotateStatistics(host.now + 20);
    EXPECT_EQ(peer.summary.datagramsExpected, 4u);
    EXPECT_EQ(peer.summary.datagramsLost, 2u);
    peer.RotateStatistics(host.now + 30);
    // The first period has rotated out.
    EXPECT_EQ(peer.summary.datagramsExpected, 3u);
    EXPECT_EQ(peer.summary.startTime, host.now + 10);
}

TEST_F(ChannelTest, StatisticsSummaryStartsWithItsEarliestPeriodAcrossTheClocksWrap)
{
    host.now = 0xFFFFFFF0u;
    peer.SetStatsCount(2);
    peer.RotateStatistics(0x10);
    peer.RotateStatistics(0x20);
    // The periods began at 0xFFFFFFF0 and 0x10: the first is the earlier.
    EXPECT_EQ(peer.summary.startTime, 0xFFFFFFF0u);
    peer.RotateStatistics(0x30);
    EXPECT_EQ(peer.summary.startTime, 0x10u);
}

TEST_F(ChannelTest, StalledAfterMoreThanOneSecond)
{
    host.now += 1000;
    EXPECT_FALSE(peer.IsStalled());
    host.now += 1;
    EXPECT_TRUE(peer.IsStalled());
}

TEST(PingHistory, AveragesTheMiddleSamples)
{
    PingHistory h;
    EXPECT_EQ(h.Average(10), 0u);
    for (uint32_t s : {100u, 300u, 200u})
        h.Add(s);
    EXPECT_EQ(h.Average(10), 200u);
    EXPECT_EQ(h.Average(1), 200u);
    PingHistory g;
    for (int i = 0; i < 10; ++i)
        g.Add(50);
    g.Add(150);
    EXPECT_EQ(g.GetCount(), 10);
    EXPECT_EQ(g.Average(10), 60u);
    for (int i = 0; i < 9; ++i)
        g.Add(10);
    EXPECT_EQ(g.Average(10), 24u); // 150 and nine 10s
    g.Add(10);
    EXPECT_EQ(g.Average(10), 10u);
}

TEST(NetAddress, FormatsAndCompares)
{
    uint8_t bytes[4] = {192, 168, 0, 7};
    uint32_t raw;
    std::memcpy(&raw, bytes, 4);
    NetAddress a(raw, 3455);
    EXPECT_STREQ(a.ToString().c_str(), "192.168.0.7:3455");
    EXPECT_STREQ(a.ToStringNoPort().c_str(), "192.168.0.7");
    EXPECT_FALSE(a == NetAddress(raw, 3456));
    EXPECT_TRUE(a == NetAddress(raw, 3455));
}
