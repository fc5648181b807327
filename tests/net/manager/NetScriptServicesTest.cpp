/*
 * Calls the NetManager query and administration methods directly on a server fixture with
 * connected test clients. The methods look peers up by clientId: 255 means the server itself, and
 * an id no peer has gives a neutral answer such as 9999 ping, 0 loss or no action. Peer(i) indexes
 * by connection order, and several tests rewrite a peer's clientId to show that lookup follows the
 * id and not the position. A NetManager built with no connection is also checked for its fallback
 * answers.
 */
#include "net/NetManagerFixture.h"

#include <string>

namespace {

using Bytes = TestClient::Bytes;

// A server with `count` accepted clients, ids 0, 1, ...
class NetScriptServices : public NetManagerFixture {
protected:
    // Each client must get a six-byte reply from Connect, and the peer count must then equal
    // `count`.
    void ConnectClients(int count)
    {
        for (int i = 0; i < count; ++i)
            ASSERT_EQ(Connect(NewClient()).size(), 6u);
        ASSERT_EQ(manager->GetPeerCount(), count);
    }
    NetPeer& Peer(int i) { return *manager->GetPeer(i); }
};

TEST_F(NetScriptServices, PingOfLocalSideUnknownIdAndTenSampleMean)
{
    ConnectClients(1);
    // Id 255 is the server's own side, so its ping is 0.
    EXPECT_EQ(manager->GetClientPing(255), 0.0);
    EXPECT_EQ(manager->GetClientPing(7), 9999.0);
    EXPECT_EQ(manager->GetClientPing(0), 0.0); // no samples yet
    // Twelve samples: only the ten newest count, integer mean.
    for (uint32_t s : {500u, 500u, 10u, 20u, 30u, 40u, 50u, 60u, 70u, 80u, 90u, 101u})
        Peer(0).pingHistory.Add(s);
    // Only 10, 20, ..., 90 and 101 count. Their sum is 551, and integer division by ten gives 55.
    EXPECT_EQ(manager->GetClientPing(0), 55.0);
}

TEST_F(NetScriptServices, IdsAboveOneHundredTwentySevenAreFound)
{
    ConnectClients(1);
    // 200 does not fit a signed byte, so this test covers lookup with ids above 127.
    Peer(0).clientId = 200;
    Peer(0).pingHistory.Add(42);
    EXPECT_EQ(manager->GetClientPing(200), 42.0);
    manager->SetSpectator(200, 1);
    EXPECT_EQ(manager->IsSpectator(200), 1);
    // The low byte of a signed reading (-56) names no one else.
    EXPECT_EQ(manager->GetClientPing(56), 9999.0);
}

TEST_F(NetScriptServices, PacketLossIsZeroWithoutCountedDatagrams)
{
    ConnectClients(1);
    EXPECT_EQ(manager->GetClientPacketLoss(0), 0.0f);
    EXPECT_EQ(manager->GetClientPacketLoss(255), 0.0f);
    EXPECT_EQ(manager->GetClientPacketLoss(9), 0.0f);
    // Loss is lost over expected datagrams: 2 / 8 = 0.25. With no expected datagrams it is 0
    // rather than a division by zero.
    Peer(0).summary.datagramsExpected = 8;
    Peer(0).summary.datagramsLost = 2;
    EXPECT_EQ(manager->GetClientPacketLoss(0), 0.25f);
}

TEST_F(NetScriptServices, SharedIdSetsEverySpectatorFlagAndReadsTheFirst)
{
    ConnectClients(3);
    // Peers 0 and 2 now both carry id 0.
    Peer(2).clientId = 0; // two connections share id 0
    manager->SetSpectator(0, 1);
    EXPECT_TRUE(Peer(0).spectator);
    EXPECT_TRUE(Peer(2).spectator);
    EXPECT_FALSE(Peer(1).spectator);
    // After peer 2's flag is cleared, IsSpectator(0) still answers 1 from peer 0, the first match.
    Peer(2).spectator = false;
    EXPECT_EQ(manager->IsSpectator(0), 1);
    EXPECT_EQ(manager->IsSpectator(9), 0);
    manager->SetSpectator(9, 1); // no such id: nothing
    // 255 is the server's own flag.
    EXPECT_EQ(manager->IsSpectator(255), 0);
    manager->SetSpectator(255, 1);
    EXPECT_EQ(manager->IsSpectator(255), 1);
    EXPECT_FALSE(Peer(1).spectator);
}

TEST_F(NetScriptServices, ServerOwnIdIs255WithConnections)
{
    ConnectClients(1);
    EXPECT_EQ(manager->GetClientID(), 255);
    EXPECT_EQ(manager->GetLastFrameLatency(), 0);
}

TEST_F(NetScriptServices, StatsAveragingAcceptsOneToOneThousandTwentyThree)
{
    ConnectClients(2);
    struct Case {
        int count;
        bool accepted;
    };
    // 0, 1024 and -5 are out of range. The second 1023 is refused because the value is already
    // 1023, so an unchanged value produces no echo.
    for (Case c : {Case{0, false}, Case{1024, false}, Case{-5, false}, Case{1023, true}, Case{1023, false}}) {
        SCOPED_TRACE(c.count);
        gScript.DoString("Cfg.NetcodeStatsNumberToAverageFrom = nil");
        uint16_t before = manager->statsPeriodsToAverage;
        manager->SetStatsNrToAvg(c.count);
        ScriptValue echoed = gScript.GetGlobals().GetField("Cfg").GetField("NetcodeStatsNumberToAverageFrom");
        if (c.accepted) {
            EXPECT_EQ(echoed.ToInt(), c.count);
            EXPECT_EQ(manager->statsPeriodsToAverage, c.count);
            // An accepted count also resizes every peer's stats ring to that count.
            for (int i = 0; i < 2; ++i)
                EXPECT_EQ(Peer(i).statsRing.Count(), c.count);
        } else {
            EXPECT_TRUE(echoed.IsNil());
            EXPECT_EQ(manager->statsPeriodsToAverage, before);
        }
    }
}

TEST_F(NetScriptServices, SendVariableToLocalServerCallsTheScripts)
{
    gScript.DoString("function Game_InterpretVariable(name, value) Heard = name .. '=' .. value end");
    manager->SendVariable(255, "gravity", "9.8");
    EXPECT_EQ(std::string(gScript.GetGlobals().GetField("Heard").ToString()), "gravity=9.8");
    // An id no connection has does nothing (no script call).
    gScript.DoString("Heard = nil");
    manager->SendVariable(4, "gravity", "1");
    EXPECT_TRUE(gScript.GetGlobals().GetField("Heard").IsNil());
}

// DisconnectClient does nothing for 255 or for an unknown id. For id 0 it disconnects only that
// peer and sends the four 0xFF bytes plus OOB_CLOSED three times.
TEST_F(NetScriptServices, DisconnectSendsTheCloseNoticeThreeTimes)
{
    ConnectClients(2);
    TestClient& first = *clients[0];
    manager->DisconnectClient(255);
    manager->DisconnectClient(9);
    EXPECT_FALSE(Peer(0).IsDisconnected());
    EXPECT_FALSE(Peer(1).IsDisconnected());
    manager->DisconnectClient(0);
    EXPECT_TRUE(Peer(0).IsDisconnected());
    EXPECT_FALSE(Peer(1).IsDisconnected());
    int notices = 0;
    Bytes datagram;
    while (first.ReceiveRaw(datagram, 20))
        if (datagram == Bytes{0xFF, 0xFF, 0xFF, 0xFF, OOB_CLOSED})
            ++notices;
    EXPECT_EQ(notices, 3);
}

TEST_F(NetScriptServices, BanKeepsOneAddressTextAndTheConnection)
{
    ConnectClients(2);
    // Banning 255 or an unknown id adds nothing.
    manager->BanClient(255);
    manager->BanClient(9);
    EXPECT_EQ(manager->banList.Count(), 0);
    manager->BanClient(0);
    // The repeat ban leaves one entry: the address text is stored only once.
    manager->BanClient(0);
    ASSERT_EQ(manager->banList.Count(), 1);
    EXPECT_EQ(std::string(manager->banList[0].Text()), "127.0.0.1");
    EXPECT_FALSE(Peer(0).IsDisconnected());
    EXPECT_EQ(manager->GetPeerCount(), 2);
    // A banned address gets no challenge; the live connections stay.
    TestClient& again = NewClient();
    // A new client from the banned address gets no reply to its first out-of-band request, and no
    // peer is added.
    EXPECT_TRUE(Exchange(again, TestClient::OutOfBand({2})).empty());
    EXPECT_EQ(manager->GetPeerCount(), 2);
}

TEST_F(NetScriptServices, ClientSideCommandsDoNothingOnAClientWithoutConnection)
{
    // A default NetManager is a client with no connection. Its own ping reads 9999, where a server
    // reads 0, and the setters and BanClient change nothing.
    NetManager client;
    EXPECT_EQ(client.GetClientPing(255), 9999.0);
    EXPECT_EQ(client.GetClientID(), 255);
    EXPECT_EQ(client.IsSpectator(255), 0);
    EXPECT_EQ(client.GetLastFrameLatency(), 0);
    client.SetSpectator(255, 1);
    client.SetServerFramerate(30);
    client.BanClient(0);
    EXPECT_EQ(client.banList.Count(), 0);
}

bool Contains(const String& text, const char* part) { return std::string(text.Text()).find(part) != std::string::npos; }

TEST_F(NetScriptServices, StatisticsReportWithNoneOneAndTwoPeers)
{
    // With no peers, the report still has its header and speed sections and ends with "No peers.".
    String none = manager->PrintStatistics();
    EXPECT_TRUE(Contains(none, "NETWORK PROTOCOL STATISTICS\n\n    FPS: "));
    EXPECT_TRUE(Contains(none, "\n    Stats update period: 1000 ms\n    Server\n\n    SPEEDS\n"));
    EXPECT_TRUE(Contains(none, "\n\n    No peers."));

    ConnectClients(1);
    Peer(0).pingHistory.Add(40);
    Peer(0).ping = 40;
    String one = manager->PrintStatistics();
    EXPECT_FALSE(Contains(one, "No peers."));
    EXPECT_TRUE(Contains(one, "THROUGH CHANNELS - avg of last 1 updates\n"));
    EXPECT_TRUE(Contains(one, "\n        Ping: 40 ms (averaged 40 ms)"));
    EXPECT_TRUE(Contains(one, "frames per second"));
    // With one peer the report prints no per-peer section. Peer sections appear once there are two
    // peers.
    EXPECT_FALSE(Contains(one, "PEER 0"));
    EXPECT_FALSE(Contains(one, "bandwidth limiter")); // only a connected client reports it

    ASSERT_EQ(Connect(NewClient()).size(), 6u);
    String two = manager->PrintStatistics();
    EXPECT_TRUE(Contains(two, "\n\n    PEER 0 - average of last 1 updates"));
    EXPECT_TRUE(Contains(two, "\n\n    PEER 1 - average of last 1 updates"));
    // The peer without samples prints no ping line.
    std::string text = two.Text();
    // find and rfind agree only when "Ping:" occurs once, and only peer 0 has a ping sample.
    EXPECT_EQ(text.find("Ping:"), text.rfind("Ping:"));
}

} // namespace
