// The real server against hostile handshake traffic on loopback: a flood of
// challenge requests, many connections from one address, connections that
// never open, and bad password answers to a server without a password.
// Clients that must not share an address bind their own 127.0.0.N.

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "DatagramFlood.h"
#include "NetworkHooks.h"
#include "ServerProcess.h"
#include "TestClient.h"
#include "net/channel/NetMessage.h"
#include "net/channel/NetPeer.h"

namespace {

using Bytes = TestClient::Bytes;
using Clock = std::chrono::steady_clock;

const std::string kVersion = kNetworkTestVersion;
const std::string kNetVersion = kNetworkTestNetVersion;

double SecondsSince(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

bool IsOutOfBand(const Bytes& d, uint8_t type)
{
    return d.size() >= 5 && d[0] == 0xFF && d[1] == 0xFF && d[2] == 0xFF && d[3] == 0xFF && d[4] == type;
}

// A get-challenge request: FF FF FF FF 02.
const std::vector<uint8_t> kGetChallenge = {0xFF, 0xFF, 0xFF, 0xFF, 2};

class HandshakeLimitsE2E : public ::testing::Test {
protected:
    void StartServer(const std::string& config = "MaxPlayers = 8\n")
    {
        server.WriteConfig(config);
        server.AppendToLoader(NetworkHooks);
        server.Start({"+interface", "127.0.0.1"});
        ASSERT_TRUE(server.WaitForOutput("LOADED DM_Sacred")) << server.Output();
    }

    NetAddress ServerAddress() const
    {
        return NetAddress(htonl(INADDR_LOOPBACK), static_cast<uint16_t>(server.Port()));
    }

    // A client bound to 127.0.0.n.
    TestClient& ClientAt(uint32_t n)
    {
        clients.emplace_back(new TestClient(ServerAddress(), LoopbackAddress(n)));
        return *clients.back();
    }

    // Get-challenge and connect; the client id, minus the error code, or
    // kNoAnswer when the server stayed silent.
    static constexpr int kNoAnswer = -1000;
    int Join(TestClient& client, const std::string& password = "")
    {
        if (client.Handshake(kVersion, kNetVersion, password, 10000))
            return client.clientId;
        return client.lastError >= 0 ? -client.lastError : kNoAnswer;
    }

    ServerProcess server;
    std::vector<std::unique_ptr<TestClient>> clients;
};

} // namespace

TEST_F(HandshakeLimitsE2E, AFloodOfChallengeRequestsLeavesRoomForANewClient)
{
    StartServer();
    // 1000 addresses ask for a challenge, in batches the socket buffer holds.
    constexpr uint32_t kFlood = 1000;
    constexpr uint32_t kBatch = 50;
    Clock::time_point start = Clock::now();
    int replies = 0;
    for (uint32_t first = 0; first < kFlood; first += kBatch) {
        std::vector<std::unique_ptr<TestClient>> batch;
        for (uint32_t i = 0; i < kBatch; ++i) {
            batch.emplace_back(new TestClient(ServerAddress(), LoopbackAddress(10 + first + i)));
            ASSERT_TRUE(batch.back()->IsOpen()) << first + i;
            batch.back()->SendGetChallenge();
        }
        for (auto& c : batch) {
            Bytes reply;
            if (c->ReceiveRaw(reply, 3000) && IsOutOfBand(reply, 3))
                ++replies;
        }
    }
    // Sent as a flood, not spread out, however busy the machine.
    ASSERT_LT(SecondsSince(start), 20.0);
    // Every request was answered, and none of them holds a place that a new
    // client needs.
    ASSERT_EQ(replies, static_cast<int>(kFlood)) << server.Output();

    // A new address completes the handshake at once.
    Clock::time_point joined = Clock::now();
    EXPECT_EQ(Join(ClientAt(2)), 0) << server.Output();
    EXPECT_LT(SecondsSince(joined), 1.0);
}

TEST_F(HandshakeLimitsE2E, OneAddressHoldsFourConnectionsAndTheConsoleShowsTheEnforcedLimit)
{
    StartServer();
    server.Type("status\r");
    ASSERT_TRUE(server.WaitForOutput("Players: 0/8")) << server.Output();

    // Four from one address; the fifth is refused as the server is full.
    for (int i = 0; i < 4; ++i)
        ASSERT_EQ(Join(ClientAt(2)), i) << server.Output();
    EXPECT_EQ(Join(ClientAt(2)), -6);

    // Other addresses fill the eight player slots the console shows; the
    // ninth player is refused.
    for (uint32_t n = 3; n < 7; ++n)
        ASSERT_EQ(Join(ClientAt(n)), static_cast<int>(n) + 1) << server.Output();
    EXPECT_EQ(Join(ClientAt(7)), -6);
}

TEST_F(HandshakeLimitsE2E, AConfiguredCapAllowsMoreFromOneAddress)
{
    StartServer("MaxPlayers = 8\nMaxClientsPerAddress = 0\n");
    for (int i = 0; i < 8; ++i)
        ASSERT_EQ(Join(ClientAt(2)), i) << server.Output();
    EXPECT_EQ(Join(ClientAt(2)), -6);
}

TEST_F(HandshakeLimitsE2E, AConnectionThatNeverOpensIsGoneAfterTenSeconds)
{
    StartServer();
    TestClient& idle = ClientAt(2);
    // The accept comes between these two: the first bounds how long the
    // connection lived from below, the second from above.
    Clock::time_point asked = Clock::now();
    ASSERT_EQ(Join(idle), 0) << server.Output();
    Clock::time_point accepted = Clock::now();
    TestClient& player = ClientAt(3);
    ASSERT_EQ(Join(player), 1);
    player.Open();
    ASSERT_TRUE(player.WaitForPlaying(20000)) << server.Output();

    // The idle one only keeps its channel alive with bare headers.
    bool closed = false;
    uint32_t sequence = 1;
    while (!closed && SecondsSince(accepted) < 15.0) {
        idle.SendRaw(Bytes{0, 0, 0, static_cast<uint8_t>(sequence++), 0, 0, 0, 0});
        Bytes d;
        while (idle.ReceiveRaw(d, 0))
            closed = closed || IsOutOfBand(d, 1);
        player.Pump(250);
    }
    EXPECT_TRUE(closed);
    EXPECT_GE(SecondsSince(asked), 9.5);
    EXPECT_LE(SecondsSince(accepted), 13.0);
    EXPECT_TRUE(server.WaitForOutput("LEFT 0", 10000)) << server.Output();
    // The opened connection plays on.
    player.Pump(300);
    EXPECT_EQ(player.GetPeer()->state, EStatePlaying);
    EXPECT_EQ(server.Output().find("LEFT 1"), std::string::npos);
}

TEST_F(HandshakeLimitsE2E, BadAnswersToAServerWithoutPasswordDoNotStopTheNextClient)
{
    StartServer();
    // Clients behind one address answer with text outside the answer
    // alphabet, which cannot be decoded; each is refused with code 3.
    for (int i = 0; i < 5; ++i) {
        TestClient& bad = ClientAt(2);
        bad.SendGetChallenge();
        Bytes d;
        ASSERT_TRUE(bad.ReceiveRaw(d, 1000) && IsOutOfBand(d, 3) && d.size() == 17) << i;
        std::string challenge(reinterpret_cast<const char*>(&d[5]), 10);
        bad.SendRaw(TestClient::ConnectRequest(kVersion, kNetVersion, challenge, false, "!!!!", false, 0));
        ASSERT_TRUE(bad.ReceiveRaw(d, 1000)) << i;
        EXPECT_EQ(d, (Bytes{0xFF, 0xFF, 0xFF, 0xFF, 0, 3})) << i;
    }
    EXPECT_EQ(Join(ClientAt(2)), 0) << server.Output();
}

TEST_F(HandshakeLimitsE2E, NewClientsConnectThroughASpoofedFloodOfChallengeRequests)
{
    StartServer("MaxPlayers = 16\n");
    // 2000 requests a second from 4000 sources: 400 addresses 127.1.x.y, ten
    // ports each.
    std::vector<uint32_t> addresses;
    for (uint32_t i = 0; i < 400; ++i)
        addresses.push_back(htonl((127u << 24) | (1u << 16) | ((i / 200) << 8) | (1 + i % 200)));
    DatagramFlood flood(ServerAddress(), kGetChallenge, 10, addresses, 2000);
    ASSERT_TRUE(flood.Ready());
    usleep(2000000); // past every burst

    int connected = 0;
    for (uint32_t n = 2; n < 14; ++n) {
        Clock::time_point start = Clock::now();
        if (Join(ClientAt(n)) >= 0 && SecondsSince(start) < 2.0)
            ++connected;
    }
    std::printf("fresh clients connected under %ld spoofed requests: %d of 12\n", flood.Sent(), connected);
    EXPECT_GE(connected, 10) << server.Output();
}

TEST_F(HandshakeLimitsE2E, AVictimConnectsWhileOtherPortsOfItsAddressFloodChallengeRequests)
{
    StartServer();
    // 50 requests a second carrying the victim's address from 200 ports.
    DatagramFlood flood(ServerAddress(), kGetChallenge, 200, {LoopbackAddress(2)}, 50);
    ASSERT_TRUE(flood.Ready());
    usleep(1500000);

    int connected = 0;
    for (int i = 0; i < 3; ++i)
        connected += Join(ClientAt(2)) >= 0 ? 1 : 0;
    std::printf("victim connections under %ld requests from its address: %d of 3\n", flood.Sent(), connected);
    EXPECT_EQ(connected, 3) << server.Output();
}
