// The network manager's NAT negotiation on real sockets: cookies only from
// the configured listing master, the server's texts to the scripts, and the
// client's listed connect.
#include <gtest/gtest.h>

#include <arpa/inet.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "LoopbackEnd.h"
#include "net/NetManagerFixture.h"
#include "engine/Engine.h"
#include "net/listing/NatNegotiation.h"
#include "net/listing/NatNegotiationCallbacks.h"
#include "net/listing/RecordingServerListing.h"

namespace {

using Bytes = std::vector<uint8_t>;
const Bytes kMagicBytes = {0xFD, 0xFC, 0x1E, 0x66, 0x6A, 0xB2};

Bytes Packet(uint8_t type, const Bytes& cookie, const Bytes& body = {})
{
    Bytes p = kMagicBytes;
    p.push_back(3);
    p.push_back(type);
    p.insert(p.end(), cookie.begin(), cookie.end());
    p.insert(p.end(), body.begin(), body.end());
    return p;
}

Bytes AddressBody(const NetAddress& a, uint8_t error)
{
    Bytes b(4);
    std::memcpy(b.data(), &a.address, 4);
    b.insert(b.end(), {uint8_t(a.port >> 8), uint8_t(a.port), 0, error});
    return b;
}

// A client message under the instance key the master learnt from the
// heartbeat (bytes 1..4 of it).
Bytes CookieMessage(const Bytes& key, const Bytes& cookie)
{
    Bytes m = {0xFE, 0xFD, 0x06};
    m.insert(m.end(), key.begin(), key.end());
    m.insert(m.end(), {0, 0, 0, 2});
    Bytes header = Packet(0, cookie);
    m.insert(m.end(), header.begin(), header.end());
    return m;
}

class NatManagerTest : public ScriptFixture {
protected:
    void SetUp() override
    {
        ScriptFixture::SetUp();
        gScript.DoString("%s", kNetTestScripts);
        gScript.DoString("Cfg.ListingMaster = '127.0.0.1:%d'", master.port);
        manager.reset(new ClockedNetManager());
    }
    void TearDown() override
    {
        manager.reset();
        gEngine = nullptr;
        ScriptFixture::TearDown();
    }

    // A public server reporting to the master, which keeps the instance key
    // of the first heartbeat.
    void StartServer()
    {
        engine.masterServerAvailable = 1;
        gEngine = &engine;
        manager->isPublic = 1;
        port = FindFreeUdpPort();
        ASSERT_TRUE(manager->StartServer(String("DM_Test"), String(""), String("127.0.0.1"), port));
        // The first heartbeat leaves with the first frame.
        manager->Receive();
        Bytes heartbeat = master.Receive(500);
        ASSERT_GE(heartbeat.size(), 5u);
        ASSERT_EQ(heartbeat[0], 3);
        key.assign(heartbeat.begin() + 1, heartbeat.begin() + 5);
    }
    Bytes CookieMessage(const Bytes& cookie) const { return ::CookieMessage(key, cookie); }
    Bytes WithKey(Bytes head, const Bytes& tail) const
    {
        head.insert(head.end(), key.begin(), key.end());
        head.insert(head.end(), tail.begin(), tail.end());
        return head;
    }
    NetAddress ServerAddress() const { return NetAddress(htonl(INADDR_LOOPBACK), port); }

    // Lets the manager drain its socket after the datagrams had time to come.
    void Pump()
    {
        usleep(5000);
        manager->Receive();
    }

    std::vector<std::string> Notices()
    {
        std::vector<std::string> out;
        for (int i = 1; i <= gScript.GetGlobals().GetField("Notices").GetN(); ++i)
            out.push_back(gScript.GetGlobals().GetField("Notices").GetIndex(i).ToString());
        return out;
    }
    bool HasNotice(const std::string& text)
    {
        for (const std::string& n : Notices()) {
            if (n == text)
                return true;
        }
        return false;
    }

    LoopbackEnd master;
    LoopbackEnd service;
    RecordingServerListing listing;
    Engine engine;
    std::unique_ptr<ClockedNetManager> manager;
    uint16_t port = 0;
    Bytes key;
};

TEST_F(NatManagerTest, OnlyTheListingMastersCookieIsTakenAndAcknowledged)
{
    StartServer();
    LoopbackEnd stranger;
    LoopbackEnd otherHost(0x7F000003); // the master's port on another address
    stranger.SendTo(ServerAddress(), CookieMessage({0, 0, 0, 5}));
    Pump();
    EXPECT_TRUE(stranger.Receive(20).empty());
    EXPECT_TRUE(Notices().empty());
    // The master's address is forgeable: without the heartbeat's instance
    // key nothing is acknowledged or started.
    Bytes forged = key;
    forged[3] ^= 1;
    master.SendTo(ServerAddress(), ::CookieMessage(forged, {0, 0, 0, 6}));
    master.SendTo(ServerAddress(), ::CookieMessage({0, 0, 0, 0}, {0, 0, 0, 7}));
    Pump();
    EXPECT_TRUE(master.Receive(20).empty());
    EXPECT_TRUE(Notices().empty());

    master.SendTo(ServerAddress(), CookieMessage({0, 0, 1, 0}));
    Pump();
    EXPECT_EQ(master.Receive(200), WithKey({0xFE, 0xFD, 0x07}, {0, 0, 0, 2}));
    EXPECT_EQ(Notices(), (std::vector<std::string>{"0:NAT Negotiation: Received client cookie: 256\n"}));
    // No service configured: the negotiation ends at the next pass.
    Pump();
    EXPECT_EQ(Notices().back(), "0:NAT Negotiation error: Unable to communicate with NAT Negotiation Server\n");

    // A client message without a cookie is acknowledged and nothing starts.
    master.SendTo(ServerAddress(), WithKey({0xFE, 0xFD, 0x06}, {0, 0, 0, 3}));
    Pump();
    EXPECT_EQ(master.Receive(200), WithKey({0xFE, 0xFD, 0x07}, {0, 0, 0, 3}));
    EXPECT_EQ(Notices().size(), 2u);
}

TEST_F(NatManagerTest, ServerNegotiatesWithTheConfiguredServiceAndThePartnerItNames)
{
    gScript.DoString("Cfg.NatNegotiationServer = '127.0.0.1:%d'", service.port);
    StartServer();
    LoopbackEnd partner(0x7F000004);
    master.SendTo(ServerAddress(), CookieMessage({0xFF, 0xFF, 0xFF, 0xFE}));
    Pump();
    NetAddress from;
    Bytes init = service.Receive(500, &from);
    ASSERT_GE(init.size(), 14u);
    EXPECT_EQ(from, ServerAddress()); // through the game socket
    EXPECT_EQ(init[13], 1);
    Bytes cookie(init.begin() + 8, init.begin() + 12);
    EXPECT_EQ(cookie, (Bytes{0xFF, 0xFF, 0xFF, 0xFE}));

    service.SendTo(ServerAddress(), Packet(ENatInitAck, cookie));
    service.SendTo(ServerAddress(), Packet(ENatConnect, cookie, AddressBody(partner.Address(), 0)));
    Pump();
    EXPECT_TRUE(HasNotice("0:NAT Negotiation: NN server acknowledged your connection request\n"));
    EXPECT_TRUE(HasNotice("0:NAT Negotiation: direct negotiation with the other client has started\n"));
    EXPECT_FALSE(partner.Receive(500).empty()); // the server's ping
    partner.SendTo(ServerAddress(), Packet(ENatPing, cookie, AddressBody(ServerAddress(), 0)));
    Pump();
    std::string expected = "0:NAT Negotiation succesfull!: Client connecting from " +
                           std::string(partner.Address().ToString().Text()) + "\n";
    EXPECT_TRUE(HasNotice(expected)) << Notices().back();
    EXPECT_EQ(manager->GetState(), ENetServer);
}

// The texts of each end: the server's go out as notices (kind 0), the
// client's failures as connection errors (kind 1), and neither changes the
// manager's state.
TEST_F(NatManagerTest, ProgressAndResultTextsReachTheScripts)
{
    StartServer();
    struct Case {
        void (*call)(NetManager*);
        const char* notice;
    } cases[] = {
        {[](NetManager* m) { NatNegotiationProgressCallback(7, m); },
         "0:NAT Negotiation: unknown negotiate state returned by GameSpy!! State: 7\n"},
        {[](NetManager* m) { NatNegotiationServerDoneCallback(1, NetAddress(), m); },
         "0:NAT Negotiation error: Partner did not register with the NAT Negotiation Server\n"},
        {[](NetManager* m) { NatNegotiationServerDoneCallback(9, NetAddress(), m); },
         "0:NAT Negotiation error: NAT Negotiation server indicated an unknown error condition\n"},
        {[](NetManager* m) { NatNegotiationClientDoneCallback(1, NetAddress(), m); },
         "1:NAT Negotiation error: Partner did not register with the NAT Negotiation Server\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.notice);
        bool clientEnd = c.notice[0] == '1';
        c.call(manager.get());
        EXPECT_EQ(Notices().back(), c.notice);
        // The client's failure leaves it idle; the server's texts change nothing.
        EXPECT_EQ(manager->GetState(), clientEnd ? ENetIdle : ENetServer);
    }
}

class NatClientTest : public NatManagerTest {
protected:
    ListedServerEntry BehindRouter()
    {
        ListedServerEntry entry;
        entry.publicAddress = server.Address();
        entry.hasPrivateAddress = true;
        entry.privateAddress = privateEnd.Address();
        return entry;
    }
    static bool IsGetChallenge(const Bytes& d)
    {
        return d.size() == 5 && d[0] == 0xFF && d[1] == 0xFF && d[2] == 0xFF && d[3] == 0xFF && d[4] == 2;
    }

    LoopbackEnd server{0x7F000005};
    LoopbackEnd privateEnd{0x7F000006};
};

TEST_F(NatClientTest, DirectRoadsSendTheGetChallengeWithoutANegotiation)
{
    // Behind a router, a browsing object is made first and let go unused.
    struct Case {
        const char* name;
        bool hasPrivate;
        bool direct;
        bool sameRouter;
        bool toPrivate;
    } cases[] = {
        {"not behind a router", false, false, false, false},
        {"accepts direct connections", true, true, false, false},
        {"behind the client's own router", true, false, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        listing.events.clear();
        ListedServerEntry entry = BehindRouter();
        entry.hasPrivateAddress = c.hasPrivate;
        entry.acceptsDirectConnections = c.direct;
        manager->ownPublicAddress = c.sameRouter ? entry.publicAddress.address : 0;
        ASSERT_TRUE(manager->ConnectThroughNatNegotiation(entry, String("abc1"), false));
        EXPECT_EQ(manager->GetState(), ENetChallengeRequested);
        EXPECT_TRUE(IsGetChallenge((c.toPrivate ? privateEnd : server).Receive(200)));
        EXPECT_TRUE((c.toPrivate ? server : privateEnd).Receive(20).empty());
        EXPECT_TRUE(master.Receive(20).empty());
        EXPECT_EQ(listing.events, c.hasPrivate ? std::vector<std::string>{"browser duskhammer duskhammer 0 10 1"}
                                               : std::vector<std::string>{});
    }
}

TEST_F(NatClientTest, BehindARouterTheCookieGoesToTheMasterAndTheNegotiationRuns)
{
    ASSERT_TRUE(manager->ConnectThroughNatNegotiation(BehindRouter(), String(""), false));
    EXPECT_EQ(manager->GetState(), ENetNatNegotiating);
    EXPECT_EQ(listing.events, std::vector<std::string>{"browser duskhammer duskhammer 0 10 1"});
    Bytes request = master.Receive(200);
    ASSERT_EQ(request.size(), 21u);
    EXPECT_EQ(request[2], 0x02);
    Bytes named(4);
    uint32_t serverAddress = server.Address().address;
    std::memcpy(named.data(), &serverAddress, 4);
    EXPECT_EQ(Bytes(request.begin() + 3, request.begin() + 7), named);

    // A second listed connect while negotiating changes nothing.
    manager->ConnectToListedServer(BehindRouter());
    EXPECT_TRUE(master.Receive(20).empty());
    EXPECT_EQ(manager->GetState(), ENetNatNegotiating);

    // No service: the client's failure is a connection error and it is idle.
    Pump();
    EXPECT_EQ(Notices().back(), "1:NAT Negotiation error: Unable to communicate with NAT Negotiation Server\n");
    EXPECT_EQ(manager->GetState(), ENetIdle);
}

// The failure text reaches the scripts from inside the negotiation's own
// time-out; a script that disconnects there lets the negotiation go while it
// still runs (the sanitizer build sees a use after free otherwise).
NetManager* gDisconnectedManager = nullptr;

int DisconnectFromScript(lua_State*)
{
    gDisconnectedManager->Disconnect();
    return 0;
}

TEST_F(NatClientTest, AScriptThatDisconnectsFromTheFailureCallbackEndsTheNegotiationSafely)
{
    gDisconnectedManager = manager.get();
    gScript.RegisterFunction("DisconnectFromScript", DisconnectFromScript);
    gScript.DoString("function DuskMenu_MultiplayerErrorCallback(kind, text)"
                     " table.insert(Notices, kind .. ':' .. text) DisconnectFromScript() end");
    ASSERT_TRUE(manager->ConnectThroughNatNegotiation(BehindRouter(), String(""), false));
    ASSERT_EQ(master.Receive(200).size(), 21u);
    Pump();
    EXPECT_EQ(Notices().back(), "1:NAT Negotiation error: Unable to communicate with NAT Negotiation Server\n");
    EXPECT_EQ(manager->GetState(), ENetOff);
    // Connecting again negotiates anew.
    ASSERT_TRUE(manager->ConnectThroughNatNegotiation(BehindRouter(), String(""), false));
    EXPECT_EQ(manager->GetState(), ENetNatNegotiating);
    EXPECT_EQ(master.Receive(200).size(), 21u);
}

// The cookie comes from the system's random source: seeding rand the same
// way before two connects must not repeat it.
TEST_F(NatClientTest, CookiesAreNotTakenFromRand)
{
    Bytes cookies[2];
    for (Bytes& cookie : cookies) {
        std::srand(5);
        ASSERT_TRUE(manager->ConnectThroughNatNegotiation(BehindRouter(), String(""), false));
        Bytes request = master.Receive(200);
        ASSERT_EQ(request.size(), 21u);
        cookie.assign(request.end() - 4, request.end());
    }
    EXPECT_NE(cookies[0], cookies[1]);
}

TEST_F(NatClientTest, ASuccessfulNegotiationSendsTheGetChallengeToThePartner)
{
    gScript.DoString("Cfg.NatNegotiationServer = '127.0.0.1:%d'", service.port);
    ASSERT_TRUE(manager->ConnectThroughNatNegotiation(BehindRouter(), String(""), false));
    NetAddress client;
    Bytes init = service.Receive(500, &client);
    ASSERT_GE(init.size(), 14u);
    EXPECT_EQ(init[13], 0); // the connecting client's role
    Bytes cookie(init.begin() + 8, init.begin() + 12);
    service.SendTo(client, Packet(ENatConnect, cookie, AddressBody(server.Address(), 0)));
    Pump();
    Bytes ping = server.Receive(500);
    ASSERT_FALSE(ping.empty());
    server.SendTo(client, Packet(ENatPing, cookie, AddressBody(client, 0)));
    Pump();
    EXPECT_EQ(manager->GetState(), ENetChallengeRequested);
    EXPECT_TRUE(HasNotice("0:NAT Negotiation complete! Connecting to " + std::string(server.Address().ToString().Text()) +
                          "\n"));
    // Past the answer to its ping, the partner gets the get-challenge.
    Bytes next;
    for (int i = 0; i < 3 && !IsGetChallenge(next); ++i)
        next = server.Receive(200);
    EXPECT_TRUE(IsGetChallenge(next));
}

TEST_F(NatClientTest, APasswordOfOtherCharactersIsRefusedBeforeAnythingChanges)
{
    EXPECT_FALSE(manager->ConnectThroughNatNegotiation(BehindRouter(), String("no way"), false));
    EXPECT_EQ(manager->GetState(), ENetOff);
    EXPECT_TRUE(master.Receive(20).empty());
}

} // namespace
