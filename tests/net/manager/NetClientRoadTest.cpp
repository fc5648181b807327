/*
 * Runs a second NetManager as a game client against the fixture's server manager over loopback
 * UDP, stepping both by hand. Each Receive on one side takes one handshake datagram, so tests
 * alternate manager->Receive and client->Receive in the order the datagrams travel. The client has
 * its own settable clock `now`, which drives its resend and give-up times. Messages shown to the
 * player are read back from the script table Notices. The last two tests use the fixture alone,
 * for datagram routing and statistics periods.
 */
#include "net/NetManagerFixture.h"

namespace {

using Bytes = TestClient::Bytes;

// A second manager as the game client of the fixture's server.
class NetClientRoad : public NetManagerFixture {
protected:
    void SetUp() override
    {
        NetManagerFixture::SetUp();
        client.reset(new ClockedNetManager());
        // The client's clock starts apart from the server's; only the client's resend timing
        // depends on it.
        client->now = 500000;
    }
    void TearDown() override
    {
        // Torn down in the reverse order of SetUp: the client goes before the fixture's own
        // teardown.
        client.reset();
        NetManagerFixture::TearDown();
    }
    std::string Target() const { return "127.0.0.1:" + std::to_string(port); }

    std::unique_ptr<ClockedNetManager> client;
};

// Counts Notices entries that contain `fragment`. string.find with plain set to true matches it
// literally, and QuoteString turns it into a Lua string literal.
int CountNotices(const char* fragment)
{
    gScript.DoString("Count = 0 for _, n in ipairs(Notices) do if string.find(n, %s, 1, true) then Count = Count + 1 end end",
                     Script::QuoteString(fragment).c_str());
    return gScript.GetGlobals().GetField("Count").ToInt();
}

} // namespace

// The full road: Connect sends the challenge request, the server answers, and the client sends its
// connect request. The server accepts, and the client opens the channel, becoming Connected with
// the server as clientId 0. Only when the server admits the open does its peer 0 move to loading
// the map.
TEST_F(NetClientRoad, HandshakeOfTwoManagersEndsConnected)
{
    ASSERT_TRUE(client->Connect(Target().c_str(), String(""), 0, 0));
    EXPECT_EQ(client->GetState(), ENetChallengeRequested);
    manager->Receive();  // challenge out
    client->Receive();   // connect request out
    EXPECT_EQ(client->GetState(), ENetConnectRequested);
    manager->Receive();  // accepted
    client->Receive();   // open sent on the new channel
    EXPECT_EQ(client->GetState(), ENetConnected);
    ASSERT_EQ(client->GetPeerCount(), 1);
    EXPECT_EQ(client->GetServerPeer()->clientId, 0);
    manager->Receive();  // open admitted: the server sends the map
    EXPECT_EQ(manager->GetPeer(0)->state, EStateLoadingMap);
    EXPECT_EQ(manager->GetChallenges()[0].state, EChallengeOpened);
}

// With the wrong password, the server's answer to the connect request sends the client back to
// Idle and posts exactly one level-2 notice.
TEST_F(NetClientRoad, PasswordRejectionReturnsTheClientToIdle)
{
    manager->serverInfo.password = String("right");
    ASSERT_TRUE(client->Connect(Target().c_str(), String("wrong"), 0, 0));
    manager->Receive();
    client->Receive();
    manager->Receive();
    client->Receive();
    EXPECT_EQ(client->GetState(), ENetIdle);
    EXPECT_EQ(CountNotices("2:Please enter a password"), 1);
}

TEST_F(NetClientRoad, ChallengeRequestIsRepeatedTwiceThenAbandoned)
{
    // A socket that reads nothing stands in for a silent server.
    TestClient silent(NetAddress(htonl(INADDR_LOOPBACK), port));
    // The target is the silent socket's own port, so challenge requests land where nothing
    // answers.
    std::string target = "127.0.0.1:" + std::to_string(silent.GetLocalPort());
    // Counts the challenge-request datagrams the silent socket has received since the last call.
    auto requests = [&silent] {
        int n = 0;
        Bytes d;
        while (silent.ReceiveRaw(d, 20))
            n += d == Bytes{0xFF, 0xFF, 0xFF, 0xFF, 2};
        return n;
    };
    // Early on, and with the clock's 32-bit count wrapping in the first wait.
    const uint64_t starts[] = {500000, (uint64_t(1) << 32) - 2000};
    int abandoned = 0;
    for (uint64_t start : starts) {
        SCOPED_TRACE(start);
        client->now = start;
        ASSERT_TRUE(client->Connect(target.c_str(), String(""), 0, 0));
        EXPECT_EQ(requests(), 1);
        client->now += 5000;
        client->Receive();
        // A resend needs strictly more than 5000 ms. Requests go at start, +5001 and +10002, and
        // at +15003 the client gives up instead of sending a fourth.
        EXPECT_EQ(requests(), 0); // exactly 5.0 s: nothing yet
        client->now += 1;
        client->Receive();
        EXPECT_EQ(requests(), 1);
        client->now += 5001;
        client->Receive();
        EXPECT_EQ(requests(), 1);
        EXPECT_EQ(client->GetState(), ENetChallengeRequested);
        client->now += 5001;
        client->Receive();
        EXPECT_EQ(requests(), 0);
        EXPECT_EQ(client->GetState(), ENetIdle);
        // Notices is not cleared between the two starts, so the count grows by one for each start.
        EXPECT_EQ(CountNotices("1:Net Error: Given address does not reply"), ++abandoned);
    }
}

// Without a port the default is used. A port in the text is used otherwise, but a non-zero port
// argument overrides it, so 5000 beats :4000. A password with a space fails Connect as well.
TEST_F(NetClientRoad, ConnectPortRulesAndUnresolvableHosts)
{
    ASSERT_TRUE(client->Connect("127.0.0.1", String(""), 0, 0));
    EXPECT_EQ(client->serverAddress.port, NetManager::kDefaultPort);
    ASSERT_TRUE(client->Connect("127.0.0.1:4000", String(""), 0, 0));
    EXPECT_EQ(client->serverAddress.port, 4000);
    ASSERT_TRUE(client->Connect("127.0.0.1:4000", String(""), 5000, 0));
    EXPECT_EQ(client->serverAddress.port, 5000);
    EXPECT_FALSE(client->Connect("1.2.3", String(""), 0, 0));
    EXPECT_EQ(client->GetState(), ENetIdle);
    EXPECT_EQ(CountNotices("1:Net Error: Couldn't resolve address: 1.2.3"), 1);
    EXPECT_FALSE(client->Connect("127.0.0.1", String("bad pass"), 0, 0));
}

// Disconnect switches the server off and runs the script's Left hook once. The client's next
// Receive finds the close, drops its only peer and goes Idle.
TEST_F(NetClientRoad, ServerClosingTheConnectionEndsTheClients)
{
    ASSERT_TRUE(client->Connect(Target().c_str(), String(""), 0, 0));
    manager->Receive();
    client->Receive();
    manager->Receive();
    client->Receive();
    ASSERT_EQ(client->GetState(), ENetConnected);
    manager->Disconnect();
    EXPECT_EQ(manager->GetState(), ENetOff);
    EXPECT_EQ(LuaCount("Left"), 1);
    client->Receive();
    EXPECT_EQ(client->GetState(), ENetIdle);
    EXPECT_EQ(client->GetPeerCount(), 0);
    EXPECT_EQ(CountNotices("Connection closed from other side"), 1);
}

// Forged errors and closes come from two strangers: another loopback address, and another port on
// the server's own host. They arrive at each handshake stage, and none may change the client's
// state or reach Notices, because none comes from the server's address.
TEST_F(NetClientRoad, ErrorsAndClosesFromOtherAddressesLeaveTheConnectionAlone)
{
    ASSERT_TRUE(client->Connect(Target().c_str(), String(""), 0, 0));
    sockaddr_in own{};
    socklen_t length = sizeof(own);
    // getsockname gives the client's bound port, so the strangers can aim at it.
    ASSERT_EQ(getsockname(client->GetSocketDescriptor(), reinterpret_cast<sockaddr*>(&own), &length), 0);
    NetAddress clientAddress(htonl(INADDR_LOOPBACK), ntohs(own.sin_port));
    // Another machine, and another program on the server's own machine.
    TestClient elsewhere(clientAddress, LoopbackAddress(5));
    TestClient sameHost(clientAddress);
    const Bytes forged[] = {
        {0xFF, 0xFF, 0xFF, 0xFF, 0, 0},                            // not a server
        {0xFF, 0xFF, 0xFF, 0xFF, 0, 1, '9', 0, '1', '.', '4', 0}, // version
        {0xFF, 0xFF, 0xFF, 0xFF, 0, 3},                            // password
        {0xFF, 0xFF, 0xFF, 0xFF, 0, 5},                            // challenge again
        {0xFF, 0xFF, 0xFF, 0xFF, 0, 6},                            // full
        {0xFF, 0xFF, 0xFF, 0xFF, 0, 12},                           // frame too large
        {0xFF, 0xFF, 0xFF, 0xFF, 1},                               // closed
    };
    auto forge = [&] {
        for (TestClient* stranger : {&elsewhere, &sameHost}) {
            for (const Bytes& datagram : forged)
                stranger->SendRaw(datagram);
        }
        client->Receive();
    };

    forge();
    EXPECT_EQ(client->GetState(), ENetChallengeRequested);
    manager->Receive(); // challenge out
    client->Receive();  // connect request out
    ASSERT_EQ(client->GetState(), ENetConnectRequested);
    forge();
    EXPECT_EQ(client->GetState(), ENetConnectRequested);
    manager->Receive(); // accepted
    client->Receive();
    ASSERT_EQ(client->GetState(), ENetConnected);
    forge();
    EXPECT_EQ(client->GetState(), ENetConnected);
    EXPECT_EQ(client->GetPeerCount(), 1);
    manager->Receive(); // the open reaches the server: the connection runs
    EXPECT_EQ(manager->GetPeer(0)->state, EStateLoadingMap);
    EXPECT_EQ(LuaCount("Notices"), 0) << LuaItem("Notices", 1).ToString();

    // The server's own close still ends it.
    manager->Disconnect();
    client->Receive();
    EXPECT_EQ(client->GetState(), ENetIdle);
    EXPECT_EQ(CountNotices("Connection closed from other side"), 1);
}

// The leading bytes route each datagram. None of these draws a reply, a peer or an alert.
TEST_F(NetManagerFixture, DatagramsAreRoutedByTheirLeadingBytes)
{
    TestClient& client = NewClient();
    // Query and short NAT-like datagrams, and channel bytes from a stranger:
    // all dropped without a reply.
    const Bytes dropped[] = {{';'}, {0xFE, 0xFD, 0, 1}, {0xFD, 0xFC}, {0xFD, 0xFC, 0x1E, 0x66, 0x6A, 0xB2, 9},
                             {0, 0, 0, 1, 0, 0, 0, 0, 10}, {0xFF, 0xFF, 0xFF}};
    for (const Bytes& d : dropped)
        EXPECT_TRUE(Exchange(client, d).empty());
    // A datagram larger than the protocol's arrives cut: it is dropped whole.
    Bytes big = TestClient::OutOfBand({2});
    big.resize(3000, 0);
    EXPECT_TRUE(Exchange(client, big).empty());
    EXPECT_EQ(manager->GetPeerCount(), 0);
    EXPECT_TRUE(Alerts().empty());
}

// One request in and one reply out. Moving the clock past statsPeriod lets the next Receive copy
// the counts into the Previous fields and zero them; the 17 bytes are that single reply.
TEST_F(NetManagerFixture, StatisticsPeriodsCloseOnTime)
{
    TestClient& client = NewClient();
    Exchange(client, TestClient::OutOfBand({2}));
    EXPECT_EQ(manager->datagramsReceived, 1u);
    EXPECT_EQ(manager->datagramsSent, 1u);
    manager->now += manager->statsPeriod + 1;
    manager->Receive();
    EXPECT_EQ(manager->datagramsReceivedPrevious, 1u);
    EXPECT_EQ(manager->bytesSentPrevious, 17u);
    EXPECT_EQ(manager->datagramsReceived, 0u);
}
