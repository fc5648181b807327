// What a hostile sender can do to the handshake's shared resources: the
// challenge table, the reply budget, the connection slots and the password
// guess limit, and datagrams longer than the protocol allows.

#include <cstring>

#include "net/NetManagerFixture.h"

namespace {

using Bytes = TestClient::Bytes;

const Bytes kGetChallenge = {0xFF, 0xFF, 0xFF, 0xFF, 2};
const Bytes kClosed = {0xFF, 0xFF, 0xFF, 0xFF, 1};

Bytes ErrorReply(uint8_t code)
{
    return Bytes{0xFF, 0xFF, 0xFF, 0xFF, 0, code};
}

Bytes Accepted(uint8_t id)
{
    return Bytes{0xFF, 0xFF, 0xFF, 0xFF, 5, id};
}

class HandshakeLimits : public NetManagerFixture {
protected:
    // A client bound to 127.0.0.n.
    TestClient& ClientAt(uint32_t n)
    {
        clients.emplace_back(new TestClient(NetAddress(htonl(INADDR_LOOPBACK), port), LoopbackAddress(n)));
        return *clients.back();
    }

    // A get-challenge handed straight to the manager from a forged address.
    void ForgedGetChallenge(uint32_t hostOrderAddress)
    {
        NetMessage request(MAX_UDP_PACKET_SIZE);
        request.WriteU32(0xFFFFFFFFu);
        request.WriteU8(OOB_GET_CHALLENGE);
        request.Finish();
        manager->HandleOutOfBand(request, NetAddress(htonl(hostOrderAddress), 40000));
    }

    bool HasEntryFor(uint32_t hostOrderAddress)
    {
        for (const ChallengeEntry& e : manager->GetChallenges()) {
            if (e.address == NetAddress(htonl(hostOrderAddress), 40000))
                return true;
        }
        return false;
    }

    // Every datagram the client has waiting, taken within a short wait.
    std::vector<Bytes> Drain(TestClient& client)
    {
        std::vector<Bytes> all;
        Bytes d;
        while (client.ReceiveRaw(d, 20))
            all.push_back(d);
        return all;
    }
};

bool Contains(const std::vector<Bytes>& all, const Bytes& wanted)
{
    for (const Bytes& d : all) {
        if (d == wanted)
            return true;
    }
    return false;
}

} // namespace

TEST_F(HandshakeLimits, ForgedChallengeRequestsFillNoTableAndANewcomerConnects)
{
    TestClient& early = ClientAt(2);
    std::string challenge = ChallengeOf(early);
    ASSERT_EQ(challenge.size(), 10u);
    for (uint32_t i = 1; i <= 2000; ++i) {
        manager->now += 1;
        ForgedGetChallenge(0x0A000000u + i);
    }
    EXPECT_TRUE(manager->GetChallenges().empty());
    EXPECT_FALSE(HasEntryFor(0x0A000001u));

    // Both the early client and a newcomer complete the handshake; each
    // takes an entry only then.
    EXPECT_EQ(Exchange(early, TestClient::ConnectRequest("1.4nv2", "dn7", challenge, false, "", false, 0)),
              Accepted(0));
    TestClient& newcomer = ClientAt(3);
    EXPECT_EQ(Connect(newcomer), Accepted(1));
    EXPECT_EQ(manager->GetChallenges().size(), 2u);
}

TEST_F(HandshakeLimits, AChallengeHoldsOnlyForItsSourceAndForThirtyToSixtySeconds)
{
    TestClient& owner = ClientAt(2);
    TestClient& other = ClientAt(3);
    std::string challenge = ChallengeOf(owner);
    ASSERT_EQ(challenge.size(), 10u);
    const Bytes request = TestClient::ConnectRequest("1.4nv2", "dn7", challenge, false, "", false, 0);
    // Another source cannot use it, nor can a made-up one pass.
    EXPECT_EQ(Exchange(other, request), ErrorReply(5));
    EXPECT_EQ(Exchange(other, TestClient::ConnectRequest("1.4nv2", "dn7", "AAAAAAAAAA", false, "", false, 0)),
              ErrorReply(5));
    EXPECT_TRUE(manager->GetChallenges().empty());
    // Its owner can, until the slot after the one it was issued in ends.
    manager->now += 60000;
    EXPECT_EQ(Exchange(owner, request), ErrorReply(5));
    EXPECT_EQ(Connect(owner), Accepted(0));
}

TEST_F(HandshakeLimits, EachSourceHasItsOwnChallengeBudget)
{
    // A source gets 10 challenges at once; another port of the same address
    // still gets its own.
    TestClient& eager = NewClient();
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(ChallengeOf(eager).size(), 10u) << i;
    for (int i = 0; i < 20; ++i)
        EXPECT_TRUE(Exchange(eager, kGetChallenge).empty()) << i;
    TestClient& neighbour = NewClient();
    EXPECT_EQ(ChallengeOf(neighbour).size(), 10u);
}

TEST_F(HandshakeLimits, ThePortsOfOneAddressShareOneConnectReplyBudget)
{
    // Junk connect requests, twice from each of 50 ports of one address:
    // the address gets the replies one source could, not 50 times that.
    const Bytes junk = {0xFF, 0xFF, 0xFF, 0xFF, 4, 'j', 'u', 'n', 'k'};
    std::vector<TestClient*> ports;
    for (int i = 0; i < 50; ++i)
        ports.push_back(&ClientAt(2));
    auto repliesTo = [&](int rounds) {
        for (int round = 0; round < rounds; ++round) {
            for (TestClient* p : ports)
                p->SendRaw(junk);
        }
        manager->Receive();
        int replies = 0;
        Bytes d;
        for (TestClient* p : ports) {
            while (p->ReceiveRaw(d, 0))
                ++replies;
        }
        return replies;
    };
    EXPECT_EQ(repliesTo(2), static_cast<int>(ConnectReplyBudget::kBurstPerAddress));
    // Another address connects at once.
    EXPECT_EQ(Connect(ClientAt(3)), Accepted(0));
    // A second later the address has a second's rate again.
    manager->now += 1000;
    EXPECT_EQ(repliesTo(1), static_cast<int>(ConnectReplyBudget::kRatePerAddress));
}

TEST_F(HandshakeLimits, ARequestThatEchoesItsChallengeIsAnsweredWhateverJunkSpent)
{
    // Junk from one port of the client's own address spends that address's
    // replies, and junk from thousands of forged addresses the shared ones.
    const Bytes junk = {0xFF, 0xFF, 0xFF, 0xFF, 4, 'j', 'u', 'n', 'k'};
    TestClient& flooder = ClientAt(2);
    for (int i = 0; i < 100; ++i)
        flooder.SendRaw(junk);
    manager->Receive();
    Drain(flooder);
    NetMessage forged(MAX_UDP_PACKET_SIZE);
    forged.WriteBytes(junk.data(), static_cast<int>(junk.size()));
    forged.Finish();
    for (uint32_t i = 1; i <= 5000; ++i)
        manager->HandleOutOfBand(forged, NetAddress(htonl(0x0A000000u + i), 40000));
    flooder.SendRaw(junk);
    manager->Receive();
    EXPECT_TRUE(Drain(flooder).empty());

    // A client beside the flooder, and one from a new address, each echo
    // the challenge issued to them and are let in at once.
    EXPECT_EQ(Connect(ClientAt(2)), Accepted(0));
    EXPECT_EQ(Connect(ClientAt(3)), Accepted(1));
}

TEST_F(HandshakeLimits, ACutDatagramIsDroppedAndTheNextOneRead)
{
    TestClient& longest = ClientAt(2);
    TestClient& tooLong = ClientAt(3);
    // A get-challenge padded to the size given, past its type byte.
    auto padded = [](size_t size) {
        Bytes d = kGetChallenge;
        d.resize(size, 0);
        return d;
    };
    tooLong.SendRaw(padded(MAX_UDP_PACKET_SIZE + 1));
    longest.SendRaw(padded(MAX_UDP_PACKET_SIZE));
    manager->Receive();
    Bytes reply;
    EXPECT_FALSE(tooLong.ReceiveRaw(reply, 50));
    ASSERT_TRUE(longest.ReceiveRaw(reply, 50));
    EXPECT_EQ(reply.size(), 17u);
}

TEST_F(HandshakeLimits, ConnectionsPerAddressAreCapped)
{
    struct Case {
        const char* name;
        const char* cfg; // Lua run before the server starts again
        int acceptedFromOneAddress;
    };
    const Case cases[] = {
        {"default", "Cfg.MaxClientsPerAddress = nil", NetManager::kDefaultMaxClientsPerAddress},
        {"configured", "Cfg.MaxClientsPerAddress = 2", 2},
        {"no cap", "Cfg.MaxClientsPerAddress = 0", 7},
    };
    for (const Case& c : cases) {
        gScript.DoString("%s", c.cfg);
        clients.clear();
        manager->now += 3000; // entries of earlier cases are past the repeat guard
        ASSERT_TRUE(manager->StartServer(String("DM_Test"), String(""), String("127.0.0.1"), port));
        manager->serverInfo.maxPlayers = 8;
        for (int i = 0; i < c.acceptedFromOneAddress; ++i) {
            manager->now += 100;
            EXPECT_EQ(Connect(ClientAt(2)), Accepted(static_cast<uint8_t>(i))) << c.name << i;
        }
        manager->now += 100;
        TestClient& over = ClientAt(2);
        Bytes refused = Connect(over);
        if (c.acceptedFromOneAddress < 7) {
            EXPECT_EQ(refused, ErrorReply(6)) << c.name;
            // Another address is not held to it.
            EXPECT_EQ(Connect(ClientAt(3)), Accepted(static_cast<uint8_t>(c.acceptedFromOneAddress))) << c.name;
        } else {
            EXPECT_EQ(refused, Accepted(7)) << c.name;
        }
    }
}

TEST_F(HandshakeLimits, AClientThatLeavesFreesItsPlaceUnderTheCap)
{
    std::vector<TestClient*> four;
    for (int i = 0; i < 4; ++i) {
        four.push_back(&ClientAt(2));
        ASSERT_EQ(Connect(*four.back()), Accepted(static_cast<uint8_t>(i)));
    }
    // Gone once its channel stayed silent after the notice.
    four[1]->Close();
    manager->Receive();
    manager->now += NetPeer::kCloseNoticeGraceMs + 1;
    manager->Receive();
    manager->Receive();
    ASSERT_EQ(manager->GetPeerCount(), 3);
    EXPECT_EQ(Connect(ClientAt(2)), Accepted(1));
}

TEST_F(HandshakeLimits, AConnectionThatNeverOpensIsDroppedAfterTenSeconds)
{
    TestClient& idle = ClientAt(2);
    TestClient& opener = ClientAt(3);
    ASSERT_EQ(Connect(idle), Accepted(0));
    ASSERT_EQ(Connect(opener), Accepted(1));
    opener.clientId = 1;
    opener.Open();
    opener.Pump(5);
    manager->Receive();
    ASSERT_EQ(manager->FindPeer(NetAddress(LoopbackAddress(3), opener.GetLocalPort()))->state, EStateLoadingMap);
    Drain(idle);

    // Channel headers alone (keep-alives) do not count as opening.
    manager->now += NetManager::kOpenTimeoutMs - 1;
    idle.SendRaw(Bytes{0, 0, 0, 1, 0, 0, 0, 0});
    manager->Receive();
    EXPECT_EQ(manager->GetPeerCount(), 2);
    EXPECT_EQ(LuaCount("Left"), 0);

    manager->now += 1;
    manager->Receive();
    ASSERT_EQ(manager->GetPeerCount(), 1);
    EXPECT_EQ(manager->GetPeer(0)->GetClientId(), 1);
    ASSERT_EQ(LuaCount("Left"), 1);
    EXPECT_EQ(LuaItem("Left", 1).ToInt(), 0);
    EXPECT_TRUE(Contains(Drain(idle), kClosed));

    // Its slot and id are free again.
    EXPECT_EQ(Connect(ClientAt(4)), Accepted(0));
}

TEST_F(HandshakeLimits, TheConfiguredPlayerLimitHolds)
{
    gScript.DoString("Cfg.MaxPlayers = 2");
    ASSERT_TRUE(manager->StartServer(String("DM_Test"), String(""), String("127.0.0.1"), port));
    EXPECT_EQ(manager->serverInfo.maxPlayers, 2);
    EXPECT_EQ(Connect(ClientAt(2)), Accepted(0));
    EXPECT_EQ(Connect(ClientAt(3)), Accepted(1));
    EXPECT_EQ(Connect(ClientAt(4)), ErrorReply(6));
}

TEST_F(HandshakeLimits, BadAnswersToAServerWithoutPasswordLockNobodyOut)
{
    // Clients behind one address; '!' is outside the answer alphabet, so
    // their answers cannot be decoded.
    for (int i = 0; i < 2 * NetManager::kPasswordFailuresPerMinute; ++i) {
        TestClient& bad = NewClient();
        std::string challenge = ChallengeOf(bad);
        ASSERT_EQ(challenge.size(), 10u) << i;
        EXPECT_EQ(Exchange(bad, TestClient::ConnectRequest("1.4nv2", "dn7", challenge, false, "!!!!", false, 0)),
                  ErrorReply(3))
            << i;
    }
    EXPECT_EQ(Connect(NewClient()), Accepted(0));
}

TEST_F(HandshakeLimits, ARefusedRequestThatDoesNotEchoTheChallengeLeavesItToItsOwner)
{
    // A sender forging the client's address cannot know its challenge: its
    // refused request must not spend the challenge the client is answering,
    // whether the address holds no entry yet (no challenge: code 5) or one
    // from an earlier attempt (wrong challenge: code 4).
    TestClient& client = NewClient();
    std::string challenge = ChallengeOf(client);
    ASSERT_EQ(challenge.size(), 10u);
    const Bytes guessed = TestClient::ConnectRequest("1.4nv2", "dn7", "guessed!!!", false, "", false, 0);
    EXPECT_EQ(Exchange(client, guessed), ErrorReply(5));
    EXPECT_EQ(Exchange(client, TestClient::ConnectRequest("1.4nv2", "dn7", challenge, false, "!!!!", false, 0)),
              ErrorReply(3));
    ASSERT_EQ(ChallengeOf(client), challenge);
    EXPECT_EQ(Exchange(client, guessed), ErrorReply(4));
    EXPECT_EQ(Exchange(client, TestClient::ConnectRequest("1.4nv2", "dn7", challenge, false, "", false, 0)),
              Accepted(0));
}
