// Datagrams that carry a playing client's source address without coming from
// its channel, against the real server: they must neither end nor freeze the
// connection, while a client that really leaves or loses datagrams is still
// served as before.

#include <arpa/inet.h>
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "ServerProcess.h"
#include "TestClient.h"
#include "net/channel/NetPeer.h"
#include "net/channel/PlayerInput.h"

namespace {

using Bytes = TestClient::Bytes;

// What the network tells the scripts, printed where the test reads it: joins
// and leaves, and each marked input (actions of 1000 or more) once.
const char* const kHooks = R"(
DH_VERSION = "1.4"
DH_NETVERSION = "dn7"
local joined = Game.AfterNewClientConnected
local left = Game.AfterClientDisconnected
function Game:AfterNewClientConnected(id) joined(self, id) MsgBox("JOINED " .. id) end
function Game:AfterClientDisconnected(id) left(self, id) MsgBox("LEFT " .. id) end
local seen = {}
function CPlayer_SetupAction(id, actions)
    if actions >= 1000 and not seen[actions] then
        seen[actions] = true
        MsgBox("INPUT " .. id .. " " .. actions)
    end
end
)";

// A test client whose own sends can be lost, for a real outage.
class LossyClient : public TestClient {
public:
    using TestClient::TestClient;
    bool SendDatagram(const NetAddress& to, const NetMessage& msg) override
    {
        // What an eavesdropper on the path learns: the channel's sequence.
        if (msg.GetSize() >= 8)
            lastSequence = ChannelSequence(msg);
        if (sendsToLose > 0) {
            --sendsToLose;
            lastLostSequence = lastSequence;
            return true;
        }
        return TestClient::SendDatagram(to, msg);
    }
    int sendsToLose = 0;
    uint32_t lastSequence = 0;
    uint32_t lastLostSequence = 0;
};

Bytes ChannelHeader(uint32_t sequence, uint32_t ack)
{
    return {uint8_t(sequence >> 24), uint8_t(sequence >> 16), uint8_t(sequence >> 8), uint8_t(sequence),
            uint8_t(ack >> 24),      uint8_t(ack >> 16),      uint8_t(ack >> 8),      uint8_t(ack)};
}

// The acknowledgement in a channel datagram's header: the second word,
// big-endian, without the toggle bit. False for an out-of-band or short one.
bool ChannelAck(const Bytes& datagram, uint32_t& ack)
{
    if (datagram.size() < 8)
        return false;
    if (datagram[0] == 0xFF && datagram[1] == 0xFF && datagram[2] == 0xFF && datagram[3] == 0xFF)
        return false;
    ack = (uint32_t(datagram[4] & 0x7F) << 24) | (uint32_t(datagram[5]) << 16) | (uint32_t(datagram[6]) << 8) |
          datagram[7];
    return true;
}

using Clock = std::chrono::steady_clock;

class ForgedTrafficE2E : public ::testing::Test {
protected:
    // The demo server on 127.0.0.1 and one client playing on it.
    void StartAndJoin()
    {
        server.WriteConfig("MaxPlayers = 8\n");
        server.AppendToLoader(kHooks);
        server.Start({"+interface", "127.0.0.1"});
        ASSERT_TRUE(server.WaitForOutput("Map DM_Sacred")) << server.Output();
        client = std::make_unique<LossyClient>(NetAddress(htonl(INADDR_LOOPBACK), static_cast<uint16_t>(server.Port())));
        ASSERT_TRUE(client->Handshake("1.4nv2", "dn7", "")) << client->lastError << server.Output();
        client->Open();
        ASSERT_TRUE(client->WaitForPlaying(20000)) << server.Output();
        ASSERT_TRUE(server.WaitForOutput("JOINED " + std::to_string(client->clientId))) << server.Output();
    }

    // Client ticks at 45 per second for the given time, on a schedule, so a
    // busy machine's late wake-ups do not slow the rate; a tick that comes
    // too late is dropped, as a game client's frame would be, not sent in a
    // burst.
    void Play(int milliseconds, uint32_t actions = 0)
    {
        PlayerInput input;
        input.milliseconds = 22;
        input.actions = actions;
        const auto period = std::chrono::microseconds(22222);
        auto end = Clock::now() + std::chrono::milliseconds(milliseconds);
        auto next = Clock::now();
        while (Clock::now() < end) {
            client->Tick(input);
            next += period;
            const auto now = Clock::now();
            if (next < now)
                next = now;
            std::this_thread::sleep_until(std::min(next, end));
        }
    }

    // World frames the client took in while playing for the given time.
    uint32_t WorldFramesDuring(int milliseconds)
    {
        uint32_t before = client->GetPeer()->totals.framesReceived;
        Play(milliseconds);
        return client->GetPeer()->totals.framesReceived - before;
    }

    // Plays with a marked input until the server's scripts report it.
    bool InputArrives(uint32_t actions)
    {
        std::string mark = "INPUT " + std::to_string(client->clientId) + " " + std::to_string(actions);
        for (int i = 0; i < 20; ++i) {
            Play(150, actions);
            if (server.WaitForOutput(mark, 1))
                return true;
        }
        return false;
    }

    std::string Left() const { return "LEFT " + std::to_string(client->clientId); }

    // What the server's lost datagrams said during an outage.
    struct LostFromServer {
        int channelDatagrams = 0;
        uint32_t highestAck = 0;
    };

    // The client is silent for as long as it takes to send the given number
    // of datagrams at 45 a second: they and everything the server sends
    // meanwhile are lost, while it ticks on as usual. Counted, not timed, so
    // the outage is as deep on a slow machine as on a fast one.
    LostFromServer Outage(int datagrams)
    {
        LostFromServer seen;
        PlayerInput input;
        input.milliseconds = 22;
        client->sendsToLose = datagrams;
        while (client->sendsToLose > 0) {
            Bytes lost;
            while (client->ReceiveRaw(lost, 0)) {
                uint32_t ack = 0;
                if (ChannelAck(lost, ack)) {
                    ++seen.channelDatagrams;
                    seen.highestAck = std::max(seen.highestAck, ack);
                }
            }
            client->Tick(input);
            usleep(22000);
        }
        return seen;
    }

    // The highest acknowledgement in the server's datagrams, read off the
    // socket before the client sees them (a few more lost), until one
    // acknowledges past `sequence` or 10 s pass; 0 when none came. Ones
    // still queued may predate what the server took since, hence the wait
    // for a later one. The server sends at least a keep-alive every 301 ms.
    uint32_t HighestServerAckUntilPast(uint32_t sequence)
    {
        uint32_t highest = 0;
        const auto end = Clock::now() + std::chrono::seconds(10);
        Bytes datagram;
        while (highest <= sequence && Clock::now() < end) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now()).count();
            uint32_t ack = 0;
            if (client->ReceiveRaw(datagram, static_cast<int>(left) + 1) && ChannelAck(datagram, ack))
                highest = std::max(highest, ack);
        }
        return highest;
    }

    ServerProcess server;
    std::unique_ptr<LossyClient> client;
};

} // namespace

TEST_F(ForgedTrafficE2E, ForgedCloseAndGetChallengeDoNotEndAPlayingClientButLeavingDoes)
{
    StartAndJoin();
    // The client's challenge entry ages past the 3 s repeat guard, after
    // which a get-challenge from its address is answered.
    Play(3100);

    // Sent from the client's own socket, so with its exact source address,
    // but not on its channel; the last is a connect request that guesses the
    // challenge.
    const Bytes forged[] = {
        TestClient::OutOfBand({1}),
        TestClient::OutOfBand({2}),
        TestClient::ConnectRequest("1.4nv2", "dn7", "AAAAAAAAAA", false, "", false, 0),
    };
    for (const Bytes& datagram : forged) {
        SCOPED_TRACE(int(datagram[4]));
        for (int i = 0; i < 3; ++i)
            client->SendRaw(datagram);
        Play(1500);
        // A channel the forgery ended or froze gets none; 25 a second come.
        EXPECT_GT(WorldFramesDuring(1000), 3u) << server.Output();
        EXPECT_FALSE(client->closedByServer);
        EXPECT_FALSE(server.WaitForOutput(Left(), 1)) << server.Output();
    }
    EXPECT_EQ(client->GetPeer()->state, EStatePlaying);

    // A client that really leaves stops sending on its channel: gone about
    // a second after its notice, far sooner than the 60 s time-out of a
    // silent one.
    client->Close();
    auto closed = Clock::now();
    EXPECT_FALSE(server.WaitForOutput(Left(), 700)) << server.Output();
    ASSERT_TRUE(server.WaitForOutput(Left(), 10000)) << server.Output();
    auto took = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - closed).count();
    EXPECT_LT(took, 8000);
}

TEST_F(ForgedTrafficE2E, ForgedFarJumpHeadersDoNotFreezeTheChannelAndARealOutageRecovers)
{
    StartAndJoin();
    Play(500);
    ASSERT_TRUE(InputArrives(1001)) << server.Output();

    // Two headers far ahead, the second continuing the first, with a
    // guessed acknowledgement.
    client->SendRaw(ChannelHeader(0x7FFFFF00, 0));
    client->SendRaw(ChannelHeader(0x7FFFFF01, 0));
    EXPECT_TRUE(InputArrives(1002)) << server.Output();
    EXPECT_GT(WorldFramesDuring(1000), 3u);

    // A spray of such pairs over every acknowledgement a blind sender might
    // need, paced so that the server's socket takes them in.
    for (uint32_t ack = 0; ack < 3000; ++ack) {
        client->SendRaw(ChannelHeader(0x7FFFFF00, ack));
        client->SendRaw(ChannelHeader(0x7FFFFF01, ack));
        if (ack % 50 == 49)
            usleep(2000);
    }
    uint32_t framesAfterSpray = WorldFramesDuring(2000);
    std::printf("world frames in the 2 s after the spray: %u\n", framesAfterSpray);
    // 50 come; a frozen channel gets none.
    EXPECT_GT(framesAfterSpray, 10u);
    EXPECT_TRUE(InputArrives(1005)) << server.Output();

    // A real outage: 100 of the client's datagrams and everything the server
    // sends meanwhile are lost.
    client->sendsToLose = 100;
    PlayerInput input;
    input.milliseconds = 22;
    input.actions = 1003;
    while (client->sendsToLose > 0) {
        Bytes lost;
        while (client->ReceiveRaw(lost, 0)) {
        }
        client->Tick(input);
        usleep(22000);
    }
    EXPECT_TRUE(InputArrives(1004)) << server.Output();
    EXPECT_GT(WorldFramesDuring(1000), 3u);
    EXPECT_FALSE(server.WaitForOutput(Left(), 1)) << server.Output();
}

TEST_F(ForgedTrafficE2E, AForgedSequenceClimbDoesNotTakeTheChannelAndALongOutageStillRecovers)
{
    StartAndJoin();
    Play(1000);
    ASSERT_TRUE(InputArrives(1001)) << server.Output();

    // 200 headers from the client's own address and port, each 32 ahead of
    // the one before and each acknowledging the server's latest datagram,
    // sent in a millisecond or so.
    uint32_t sequence = client->lastSequence;
    uint32_t ack = client->GetPeer()->GetIncomingSequence();
    std::vector<Bytes> climb;
    for (uint32_t i = 1; i <= 200; ++i)
        climb.push_back(ChannelHeader(sequence + 32 * i, ack));
    auto start = Clock::now();
    for (const Bytes& header : climb)
        client->SendRaw(header);
    auto took = std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - start).count();
    uint32_t frames = WorldFramesDuring(2000);
    std::printf("climb of 200 headers sent in %lld us; world frames in the 2 s after it: %u\n",
                static_cast<long long>(took), frames);
    // 50 come; a taken channel gets none.
    EXPECT_GE(frames, 10u) << server.Output();
    EXPECT_TRUE(InputArrives(1002)) << server.Output();

    // A real outage of about 4 s: the client's sequence comes back 180
    // ahead, as far as it sent meanwhile. The server's own datagrams, lost
    // as well, show it took none of the client's: their acknowledgements
    // stay at or below the last sequence sent before. After it the server
    // takes the jump: it acknowledges past the last lost sequence, and no
    // further than the client really sent.
    const uint32_t before = client->lastSequence;
    const LostFromServer lost = Outage(180);
    ASSERT_GT(lost.channelDatagrams, 0);
    EXPECT_LE(lost.highestAck, before);
    EXPECT_TRUE(InputArrives(1003)) << server.Output();
    const uint32_t ackAfter = HighestServerAckUntilPast(client->lastLostSequence);
    EXPECT_GT(ackAfter, client->lastLostSequence) << server.Output();
    EXPECT_LE(ackAfter, client->lastSequence);
    EXPECT_GT(WorldFramesDuring(2000), 10u);
    EXPECT_FALSE(server.WaitForOutput(Left(), 1)) << server.Output();
    EXPECT_EQ(client->GetPeer()->state, EStatePlaying);
}
