/*
 * Tests how client frames travel between peers: the compact forms of one input, the server's
 * checks on incoming frames, and how a client builds frames. Server-side tests hand a
 * synchronising peer on a fake host one datagram at a time and read what it ran from the host's
 * records. Client-side tests either read the raw datagrams a lone peer leaves on its host, or join
 * two peers with PeerPair and move datagrams with Pump. Byte offsets into a datagram count its
 * 8-byte channel header first, then the frame header.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include <numeric>

#include "net/PeerLink.h"
#include "net/channel/FrameRecord.h"
#include "net/channel/PlayerInput.h"

namespace {

using ByteList = std::vector<uint8_t>;

// Builds an input from its four fields, so each case below fits on one line.
PlayerInput Input(uint8_t ms, uint32_t actions, uint16_t yaw, uint16_t pitch)
{
    PlayerInput in;
    in.milliseconds = ms;
    in.actions = actions;
    in.yaw = yaw;
    in.pitch = pitch;
    return in;
}

// A full-form input: 9 bytes.
ByteList Full(uint8_t ms, uint32_t actions)
{
    // The milliseconds byte, then actions, yaw and pitch little-endian, with yaw and pitch left at
    // zero.
    ByteList b = {ms};
    PutU32(b, actions);
    PutU16(b, 0);
    PutU16(b, 0);
    return b;
}

// A server peer for client 4 in the synchronising state, with its synchronisation entities made,
// whose host clock is 5000 ms on so that frame numbers have real time to cover.
class ServerFrameReadTest : public testing::Test {
protected:
    ServerFrameReadTest()
    {
        peer.clientId = 4;
        peer.state = EStateSynchronizing;
        peer.CreateSynchroEntities();
        host.now += 5000;
    }

    // Each call takes the next channel sequence number, so the channel takes every datagram in
    // order and only the frame checks can refuse one.
    bool Send(const ByteList& body) { return DeliverDatagram(peer, Datagram(++sequence, body)); }
    uint32_t LastNumber() const { return peer.GetLastRecord()->frameNumber; }

    FakeNetHost host{true};
    NetPeer peer{host, NetAddress(0x0100007F, 50000)};
    uint32_t sequence = 0;
};

} // namespace

// Each case writes the input against its base, checks the exact bytes, then reads them back. The
// leading byte flags what follows: 16 is a one-byte signed yaw step (65535 to 0 is +1; 1000 to 873
// is -127, 0x81), and -128 falls back to flag 4 with the full u16 (872 is 0x68, 0x03). Flag 8
// carries the full pitch, 32 a signed pitch step (-1, 0xFF), 2 the full actions, 64 one actions
// byte (base 0x0A with 0x05 gives 0x0F), and 1 the milliseconds. An unchanged input is the single
// byte 0.
TEST(PlayerInput, DeltaForms)
{
    struct Case {
        PlayerInput base, input;
        ByteList bytes;
    } cases[] = {
        {Input(0, 0, 65535, 0), Input(0, 0, 0, 0), {16, 0x01}},
        {Input(0, 0, 0, 0), Input(0, 0, 0, 200), {8, 200, 0}},
        {Input(0, 0, 0, 0), Input(0, 0x100, 0, 0), {2, 0x00, 0x01, 0x00, 0x00}},
        {Input(0, 0x0A, 0, 0), Input(0, 0x0F, 0, 0), {64, 0x05}},
        {Input(9, 7, 8, 9), Input(9, 7, 8, 9), {0}},
        {Input(0, 0, 1000, 0), Input(0, 0, 1000 - 127, 0), {16, 0x81}},
        {Input(0, 0, 1000, 0), Input(0, 0, 1000 - 128, 0), {4, 0x68, 0x03}},
        {Input(16, 0, 0, 5), Input(17, 0, 0, 4), {1 | 32, 17, 0xFF}},
    };
    for (const Case& c : cases) {
        NetMessage msg(32);
        c.input.WriteDelta(msg, c.base);
        EXPECT_EQ(Written(msg), c.bytes);
        msg.Finish();
        msg.Rewind();
        PlayerInput back;
        back.ReadDelta(msg, c.base);
        EXPECT_TRUE(back == c.input);
        EXPECT_TRUE(msg.IsAtEnd());
    }
    // The full form is milliseconds, then actions, yaw and pitch in little-endian order.
    NetMessage full(16);
    Input(5, 0x01020304, 0x0506, 0x0708).WriteFull(full);
    EXPECT_EQ(Written(full), (ByteList{5, 4, 3, 2, 1, 6, 5, 8, 7}));
}

// Frame 2 at distance 2 rests on frame 0, which the fixture made. Its two inputs are a full one
// and a delta from it that changes milliseconds to 20 and actions from 0x11 to 0x10.
TEST_F(ServerFrameReadTest, NewInputsRunOnceAndTheNewestSetsTheAction)
{
    ByteList inputs = Full(16, 0x11);
    ByteList delta = {1 | 64, 20, 0x01};
    inputs.insert(inputs.end(), delta.begin(), delta.end());
    EXPECT_TRUE(Send(ClientFrame(8, 2, 2, 2, inputs)));
    ASSERT_EQ(host.inputsRun.size(), 2u);
    EXPECT_EQ(host.inputsRun[0].actions, 0x11u);
    EXPECT_EQ(host.inputsRun[1].actions, 0x10u);
    EXPECT_EQ(host.inputsRun[1].milliseconds, 20);
    EXPECT_EQ(host.lastActions, 0x10u);
    EXPECT_EQ(peer.ping, 40u);
    EXPECT_EQ(LastNumber(), 2u);

    // The same frame again is old: nothing more runs.
    EXPECT_TRUE(Send(ClientFrame(8, 2, 2, 2, inputs)));
    EXPECT_EQ(host.inputsRun.size(), 2u);
}

// Newest frame 10 at distance 10 with two inputs: the second is the byte 0, a copy of the first.
// Only these two run. Ticks 1 to 8 get empty records, so the history holds frames 0 to 10, which
// is 11 records.
TEST_F(ServerFrameReadTest, MissingTicksAreFilledWithEmptyInputs)
{
    EXPECT_TRUE(Send(ClientFrame(8, 10, 10, 2, [] {
        ByteList b = Full(10, 1);
        b.push_back(0);
        return b;
    }())));
    EXPECT_EQ(host.inputsRun.size(), 2u);
    EXPECT_EQ(LastNumber(), 10u);
    int records = 0;
    for (FrameRecord* r = peer.GetFirstRecord(); r; r = r->next)
        ++records;
    EXPECT_EQ(records, 11);
    EXPECT_EQ(peer.FindRecord(5)->input.actions, 0u);
}

// Every case must leave no trace: no input or event, frame number still 0, ping still 255, the
// script record still held, and no frame counted. Send may still return true when the channel took
// the datagram, so the first check only fails if inputs also ran.
TEST_F(ServerFrameReadTest, MalformedFramesAreRejectedWhole)
{
    ByteList one = Full(10, 1);
    ByteList scriptsPastEnd = one;
    scriptsPastEnd.insert(scriptsPastEnd.end(), {1, 50, 0, 'a', 'b'});
    ByteList paddingPastEnd = one;
    paddingPastEnd.insert(paddingPastEnd.end(), {9, 0, 0});
    struct Case {
        const char* what;
        ByteList body;
    } cases[] = {
        {"base absent", ClientFrame(8, 5, 2, 1, one, 9, 33)},
        {"ticks ahead of time", ClientFrame(8, 6000, 6000, 1, one, 9, 33)},
        {"no inputs", ClientFrame(8, 1, 1, 0, {})},
        {"more inputs than ticks", ClientFrame(8 , 1, 1, 2, [&] {
             ByteList b = one;
             b.push_back(0);
             return b;
         }())},
        {"more than fifty inputs", ClientFrame(8, 60, 60, 51, [&] {
             ByteList b = one;
             b.insert(b.end(), 50, 0);
             return b;
         }())},
        {"inputs past the end", ClientFrame(8, 1, 1, 1, {10, 1, 0})},
        {"scripts past the end", ClientFrame(8 | 4, 1, 1, 1, scriptsPastEnd)},
        {"padding past the end", ClientFrame(8 | 32, 1, 1, 1, paddingPastEnd)},
        {"truncated header", {NETMSG_FRAME, 8, 1, 0}},
        {"unknown frame type", {0x20, 0}},
    };
    // A pending reliable script message with one hold. The valid frame at the end acknowledges
    // script id 1 and must drop that hold, while no rejected frame may.
    NetMessage script(8);
    script.WriteU8(1);
    script.Finish();
    ScriptMessageRecord record{&script, 1};
    peer.pendingScriptMessages.Push({&record, 1, int32_t(peer.nextScriptMessageId++)});
    for (const Case& c : cases) {
        host.now += 10; // datagrams at a client's pace, which the channel takes
        EXPECT_FALSE(Send(c.body) && !host.inputsRun.empty()) << c.what;
        EXPECT_TRUE(host.inputsRun.empty()) << c.what;
        EXPECT_TRUE(host.events.empty()) << c.what;
        EXPECT_EQ(LastNumber(), 0u) << c.what;
        // Nothing of it counts: neither its ping nor its script ids.
        EXPECT_EQ(peer.ping, 255u) << c.what;
        EXPECT_EQ(record.holders, 1) << c.what;
        EXPECT_EQ(peer.totals.framesReceived, 0u) << c.what;
    }
    host.now += 10;
    EXPECT_TRUE(Send(ClientFrame(8, 1, 1, 1, one, 1)));
    EXPECT_EQ(host.inputsRun.size(), 1u);
    EXPECT_EQ(peer.ping, 40u);
    EXPECT_EQ(record.holders, 0);
    // A repeated frame still reports its ping.
    Send(ClientFrame(8, 1, 1, 1, one, 1, 77));
    EXPECT_EQ(peer.ping, 77u);
    EXPECT_EQ(host.inputsRun.size(), 1u);
}

// Frame 1 is taken. Ten ms later, a frame claiming tick 1000 is refused. After another 1000 ms of
// host time the same frame is taken, so the allowed tick number grows with elapsed time.
TEST_F(ServerFrameReadTest, TickNumbersCannotRunAheadOfTime)
{
    EXPECT_TRUE(Send(ClientFrame(8, 1, 1, 1, Full(10, 1))));
    host.now += 10;
    Send(ClientFrame(8, 1000, 999, 1, Full(10, 1)));
    EXPECT_EQ(LastNumber(), 1u);
    host.now += 1000;
    EXPECT_TRUE(Send(ClientFrame(8, 1000, 999, 1, Full(10, 1))));
    EXPECT_EQ(LastNumber(), 1000u);
}

// A peer still loading the map has no synchronised base to read inputs against.
TEST_F(ServerFrameReadTest, FramesBeforeSynchronisationAreIgnored)
{
    peer.state = EStateLoadingMap;
    Send(ClientFrame(8, 1, 1, 1, Full(10, 1)));
    EXPECT_TRUE(host.inputsRun.empty());
}

// Each of the 20 frames claims ten 255 ms inputs (one full, nine copies), 51,000 ms in all, while
// the clock moves only 50 ms per frame. All 200 inputs run, but their milliseconds together come
// to the bank limit plus 19 steps of 50 ms.
TEST_F(ServerFrameReadTest, ClaimedInputTimeIsCappedByRealTime)
{
    // Real time since synchronisation: 5000 ms, of which some may be banked.
    uint32_t number = 0;
    uint32_t total = 0;
    for (int frame = 0; frame < 20; ++frame) {
        host.now += 50;
        ByteList inputs = Full(255, 0);
        inputs.insert(inputs.end(), 9, 0);
        Send(ClientFrame(8, number + 10, 10, 10, inputs));
        number += 10;
        // Acknowledge it as a world frame would, so the next base exists.
        peer.serverFrameRate = 1000;
        peer.BuildServerFrame(host.now);
    }
    for (const PlayerInput& in : host.inputsRun)
        total += in.milliseconds;
    EXPECT_EQ(host.inputsRun.size(), 200u);
    EXPECT_EQ(total, NetPeer::kMaxInputBankMs + 19 * 50);
}

// Flag 4 adds a script block after the input: count 2, then u16-length texts "hi" and "". The
// message of type 15 after the frame ("k", "v") is still read, as a variable.
TEST_F(ServerFrameReadTest, ScriptMessagesReachTheScriptsAndReadingGoesOn)
{
    ByteList rest = Full(10, 1);
    rest.insert(rest.end(), {2, 2, 0, 'h', 'i', 0, 0});
    ByteList body = ClientFrame(8 | 4, 1, 1, 1, rest);
    body.insert(body.end(), {15, 'k', 0, 'v', 0});
    EXPECT_TRUE(Send(body));
    EXPECT_EQ(host.events, (std::vector<std::string>{"4:hi", "4:"}));
    EXPECT_EQ(host.variables, (std::vector<std::string>{"4:k=v"}));

    // A batch holds a count, then u16-length texts. The second batch claims 9 bytes where 1
    // follows and is dropped whole, including its first text "a".
    EXPECT_TRUE(Send({NETMSG_SCRIPT_BATCH, 2, 1, 0, 'a', 3, 0, 'b', 'c', 'd'}));
    EXPECT_EQ(host.events.size(), 4u);
    EXPECT_EQ(host.events[3], "4:bcd");
    Send({NETMSG_SCRIPT_BATCH, 2, 1, 0, 'a', 9, 0, 'b'});
    EXPECT_EQ(host.events.size(), 4u);
}

// Three entries share one record holding 3. The frame's acknowledgement 0xFFFFFFFE releases ids 1
// and 2 and keeps the id -1 entry, so holders fall to 1 until the release call clears the rest.
TEST_F(ServerFrameReadTest, AcknowledgedScriptIdsLeaveThePendingList)
{
    NetMessage m(16);
    m.Finish();
    ScriptMessageRecord record{&m, 3};
    peer.pendingScriptMessages.Push({&record, 1, 1});
    peer.pendingScriptMessages.Push({&record, 0, -1});
    peer.pendingScriptMessages.Push({&record, 1, 2});
    Send(ClientFrame(8, 1, 1, 1, Full(1, 0), 0xFFFFFFFEu));
    ASSERT_EQ(peer.pendingScriptMessages.Count(), 1);
    EXPECT_EQ(peer.pendingScriptMessages[0].id, -1);
    EXPECT_EQ(record.holders, 1);
    peer.ReleaseScriptMessages(false);
    EXPECT_EQ(record.holders, 0);
}

// Every client frame reaches the server, so losing world frame 3 costs no input; it only keeps the
// client's base back until frames 4 and 5 are acknowledged.
TEST(ClientFrameBuild, InputsReachTheServerAndWorldFramesMoveTheBase)
{
    PeerPair link;
    link.Connect();
    link.client.maxPlayerActionsPassed = 50;
    link.server.serverFrameRate = 1000;
    std::vector<uint32_t> sent;
    for (uint32_t tick = 1; tick <= 5; ++tick) {
        link.clientHost.hasLocalInput = true;
        link.clientHost.localInput = Input(22, tick, uint16_t(tick * 100), 7);
        link.clientHost.now += 22;
        link.serverHost.now += 22;
        link.client.BuildClientFrame();
        sent.push_back(tick);
        Pump(link.clientHost, link.server);
        if (tick == 3)
            continue; // this world frame is lost
        link.server.BuildServerFrame(link.serverHost.now);
        Pump(link.serverHost, link.client);
    }
    ASSERT_EQ(link.serverHost.inputsRun.size(), 5u);
    for (uint32_t i = 0; i < 5; ++i)
        EXPECT_EQ(link.serverHost.inputsRun[i].actions, i + 1);
    EXPECT_EQ(link.client.GetLastAcknowledgedRecord()->frameNumber, 5u);
    // Only the records from the confirmed base on stay.
    EXPECT_EQ(link.client.GetFirstRecord()->frameNumber, 4u);
}

// With no world frame ever acknowledged, the 60th frame spans ticks 1 to 60 (D = 60) but carries
// only the newest 50 inputs, the first in full.
TEST(ClientFrameBuild, LongGapsSendTheNewestInputsFirstInFull)
{
    FakeNetHost host(false);
    NetPeer client(host, NetAddress());
    client.state = EStatePlaying;
    client.maxPlayerActionsPassed = 50;
    client.ResetFrameHistory();
    std::vector<uint8_t> previous, last;
    for (int i = 0; i < 60; ++i) {
        host.now += 10;
        client.BuildClientFrame();
        previous = last;
        last = host.Take().back();
    }
    // Header 8, then type, flags, N, script id, ping, D, count.
    EXPECT_EQ(last[9] & 8, 8);
    EXPECT_EQ(last[20] | (last[21] << 8), 60);
    EXPECT_EQ(last[22], 50);

    FakeNetHost serverHost(true);
    NetPeer server(serverHost, NetAddress());
    server.state = EStateSynchronizing;
    server.CreateSynchroEntities();
    serverHost.now += 5000;
    // Far ahead of the sequence the server has: taken once the next
    // datagram continues from it.
    EXPECT_FALSE(DeliverDatagram(server, previous));
    EXPECT_TRUE(DeliverDatagram(server, last));
    EXPECT_EQ(serverHost.inputsRun.size(), 50u);
    EXPECT_EQ(server.GetLastRecord()->frameNumber, 60u);
}

// With every frame acknowledged, frame 100 still starts in full: 8 bytes of channel header, 15 of
// frame header and one 9-byte input.
TEST(ClientFrameBuild, EveryHundredthFrameStartsInFull)
{
    PeerPair link;
    link.Connect();
    link.server.serverFrameRate = 1000;
    std::vector<uint8_t> hundredth;
    for (int i = 1; i <= 100; ++i) {
        link.clientHost.now += 5;
        link.serverHost.now += 5;
        link.client.BuildClientFrame();
        if (i == 100)
            hundredth = link.clientHost.sent.back();
        Pump(link.clientHost, link.server);
        link.server.BuildServerFrame(link.serverHost.now);
        Pump(link.serverHost, link.client);
    }
    EXPECT_EQ(hundredth[9], 8);
    EXPECT_EQ(hundredth[20], 1); // D = 1
    EXPECT_EQ(hundredth[22], 1);
    EXPECT_EQ(hundredth.size(), 8u + 15u + 9u);
}

// 8 + 15 + 2 = 25 bytes, so the padding length is 300 - 17 - 2 = 281 after its own 2 bytes, which
// fills the frame to exactly 300.
TEST(ClientFrameBuild, PaddingReachesTheMinimumSize)
{
    FakeNetHost host(false);
    NetPeer client(host, NetAddress());
    client.state = EStatePlaying;
    client.minUpstreamFrameSize = 300;
    client.ResetFrameHistory();
    host.now += 16;
    client.BuildClientFrame();
    auto d = host.Take().back();
    ASSERT_EQ(d.size(), 8u + 300u);
    // 15 bytes of header, a 2-byte input, then u16 P and P zero bytes.
    EXPECT_EQ(d[9], 32);
    EXPECT_EQ(d[8 + 17] | (d[8 + 18] << 8), 300 - 17 - 2);

    client.minUpstreamFrameSize = 0;
    host.now += 16;
    client.BuildClientFrame();
    // No world frame came back and the limit is one input: it goes in full.
    EXPECT_EQ(host.Take().back().size(), 8u + 15u + 9u);
}

// A batch holds up to 1350 bytes. The 1347-byte message, shown by its u16 length 0x0543 in the
// first datagram, cannot join an open batch. The 1383-byte one never reaches the server: four
// events arrive, the large and big messages plus the small text twice, once reliable and once as
// the id -1 entry.
TEST(ClientFrameBuild, ReliableScriptMessagesGoInBatches)
{
    PeerPair link;
    link.Connect();
    NetMessage small(2000), big(2000), large(2000), tooBig(2000);
    small.WriteString("x");
    small.Finish();
    big.Fill('b', 1000);
    big.Finish();
    large.Fill('l', 1347); // past a batch's 1350 bytes, within a datagram
    large.Finish();
    tooBig.Fill('t', 1383); // past what one datagram's reliable set holds
    tooBig.Finish();
    ScriptMessageRecord l{&large, 1}, a{&small, 1}, b{&big, 1}, t{&tooBig, 1}, d{&small, 1};
    link.client.pendingScriptMessages.Push({&l, 1, 1});
    link.client.pendingScriptMessages.Push({&a, 1, 2});
    link.client.pendingScriptMessages.Push({&b, 1, 3});
    link.client.pendingScriptMessages.Push({&t, 1, 4});
    link.client.pendingScriptMessages.Push({&d, 0, -1});
    link.client.BuildClientFrame();
    EXPECT_EQ(link.client.pendingScriptMessages.Count(), 0);
    EXPECT_EQ(l.holders + a.holders + b.holders + t.holders + d.holders, 0);
    // The large one does not fit beside the open batch: that goes first,
    // empty; then the large one alone; then the two others.
    EXPECT_EQ(link.client.GetReliableQueueCount(), 3);
    auto sent = link.clientHost.Take();
    ASSERT_FALSE(sent.empty());
    ASSERT_GT(sent[0].size(), 14u);
    EXPECT_EQ(ByteList(sent[0].begin() + 8, sent[0].begin() + 14),
              (ByteList{NETMSG_SCRIPT_BATCH, 0, NETMSG_SCRIPT_BATCH, 1, 0x43, 0x05}));
    for (const ByteList& datagram : sent)
        DeliverDatagram(link.server, datagram);
    link.Settle(10);
    std::vector<std::string> reliable;
    for (const std::string& e : link.serverHost.events)
        if (e.size() > 10)
            reliable.push_back(e.substr(0, 3) + std::to_string(e.size() - 2));
    EXPECT_EQ(reliable, (std::vector<std::string>{"3:l1347", "3:b1000"}));
    EXPECT_EQ(std::count(link.serverHost.events.begin(), link.serverHost.events.end(), std::string("3:x") + '\0'), 2);
    EXPECT_EQ(link.serverHost.events.size(), 4u);
}
