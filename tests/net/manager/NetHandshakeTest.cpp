#include <cctype>

#include "net/NetManagerFixture.h"

namespace {

using Bytes = TestClient::Bytes;

Bytes ErrorReply(uint8_t code)
{
    return Bytes{0xFF, 0xFF, 0xFF, 0xFF, 0, code};
}

} // namespace

TEST_F(NetManagerFixture, ChallengeIsTenCharactersOfItsSource)
{
    TestClient& client = NewClient();
    Bytes reply = Exchange(client, TestClient::OutOfBand({2}));
    ASSERT_EQ(reply.size(), 17u);
    EXPECT_EQ(Bytes(reply.begin(), reply.begin() + 5), (Bytes{0xFF, 0xFF, 0xFF, 0xFF, 3}));
    for (int i = 5; i < 15; ++i)
        EXPECT_TRUE(std::isalnum(reply[static_cast<size_t>(i)])) << i;
    EXPECT_EQ(reply[15], 0);
    std::string first(reinterpret_cast<const char*>(&reply[5]), 10);

    // The same source asking again within the time slot gets the same text.
    manager->now += 2999;
    reply = Exchange(client, TestClient::OutOfBand({2}));
    ASSERT_EQ(reply.size(), 17u);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&reply[5]), 10), first);

    // Another address gets a text of its own.
    EXPECT_NE(ChallengeOf(NewClient()), first);
}

TEST_F(NetManagerFixture, AcceptedClientsTakeTheLowestFreeId)
{
    TestClient& a = NewClient();
    TestClient& b = NewClient();
    EXPECT_EQ(Connect(a), (Bytes{0xFF, 0xFF, 0xFF, 0xFF, 5, 0}));
    EXPECT_EQ(Connect(b), (Bytes{0xFF, 0xFF, 0xFF, 0xFF, 5, 1}));
    ASSERT_EQ(manager->GetPeerCount(), 2);

    // Client 0 leaves (gone once its channel stayed silent after the
    // notice); the next client gets 0 again, never a duplicate.
    a.Close();
    manager->Receive();
    manager->now += NetPeer::kCloseNoticeGraceMs + 1;
    manager->Receive();
    manager->Receive();
    EXPECT_EQ(manager->GetPeerCount(), 1);
    ASSERT_EQ(LuaCount("Left"), 1);
    EXPECT_EQ(LuaItem("Left", 1).ToInt(), 0);
    TestClient& c = NewClient();
    EXPECT_EQ(Connect(c), (Bytes{0xFF, 0xFF, 0xFF, 0xFF, 5, 0}));
}

TEST_F(NetManagerFixture, EveryRejectionCodeInCheckOrder)
{
    manager->serverInfo.password = String("secret");
    manager->pureScripts = 1;
    manager->scriptsChecksum = 0x12345678;
    manager->serverInfo.maxPlayers = 1;

    struct Case {
        const char* name;
        std::string version, netVersion;
        bool challenge;       // a get-challenge first
        int echoMode;         // 0 right echo, 1 wrong echo
        std::string pass;     // encoded with the entry's challenge
        int answerLength;     // > 0: a raw answer of this many 'A's instead
        bool secure;
        uint32_t checksum;
        uint8_t code;
    };
    const Case cases[] = {
        {"version", "1.3nv2", "dn7", true, 0, "secret", 0, true, 0x12345678, 1},
        {"net version", "1.4nv2", "dn6", true, 0, "secret", 0, true, 0x12345678, 2},
        {"long answer", "1.4nv2", "dn7", true, 0, "", 254, true, 0x12345678, 11},
        {"no challenge", "1.4nv2", "dn7", false, 0, "secret", 0, true, 0x12345678, 5},
        {"password", "1.4nv2", "dn7", true, 0, "wrong", 0, true, 0x12345678, 3},
        {"scripts", "1.4nv2", "dn7", true, 0, "secret", 0, true, 0x1234567, 14},
        {"echo never issued", "1.4nv2", "dn7", true, 1, "secret", 0, true, 0x12345678, 5},
    };
    for (const Case& c : cases) {
        TestClient& client = NewClient();
        std::string challenge = c.challenge ? ChallengeOf(client) : std::string("AAAAAAAAAA");
        String answer("");
        if (c.answerLength > 0)
            answer = String(std::string(static_cast<size_t>(c.answerLength), 'A').c_str());
        else
            MakePasswordAnswer(String(c.pass.c_str()), String(challenge.c_str()), answer);
        std::string echo = c.echoMode == 0 ? challenge : std::string("BBBBBBBBBB");
        Bytes reply = Exchange(client, TestClient::ConnectRequest(c.version, c.netVersion, echo, false,
                                                                  answer.Text(), c.secure,
                                                                  c.checksum));
        ASSERT_GE(reply.size(), 6u) << c.name;
        EXPECT_EQ(Bytes(reply.begin(), reply.begin() + 6), ErrorReply(c.code)) << c.name;
        if (c.code == 1) {
            // Both version texts follow: the server's, then the client's.
            Bytes texts(reply.begin() + 6, reply.end());
            Bytes expected;
            for (char ch : std::string("1.4nv2"))
                expected.push_back(static_cast<uint8_t>(ch));
            expected.push_back(0);
            for (char ch : std::string("1.3nv2"))
                expected.push_back(static_cast<uint8_t>(ch));
            expected.push_back(0);
            EXPECT_EQ(texts, expected);
        } else {
            EXPECT_EQ(reply.size(), 6u) << c.name;
        }
    }

    // 8: a second request for an entry already accepted.
    TestClient& first = NewClient();
    std::string challenge = ChallengeOf(first);
    String answer("");
    MakePasswordAnswer(String("secret"), String(challenge.c_str()), answer);
    Bytes request = TestClient::ConnectRequest("1.4nv2", "dn7", challenge, false, answer.c_str(), true, 0x12345678);
    EXPECT_EQ(Exchange(first, request), (Bytes{0xFF, 0xFF, 0xFF, 0xFF, 5, 0}));
    EXPECT_EQ(Exchange(first, request), ErrorReply(8));

    // 6: the one player slot is taken.
    TestClient& second = NewClient();
    challenge = ChallengeOf(second);
    MakePasswordAnswer(String("secret"), String(challenge.c_str()), answer);
    EXPECT_EQ(Exchange(second, TestClient::ConnectRequest("1.4nv2", "dn7", challenge, false, answer.c_str(), true,
                                                          0x12345678)),
              ErrorReply(6));

    // 9: an open from an address without an accepted connect.
    EXPECT_EQ(manager->GetPeerCount(), 1);
    EXPECT_FALSE(manager->CheckOpenRequest(NetAddress(htonl(INADDR_LOOPBACK), second.GetLocalPort())));
    Bytes reply;
    ASSERT_TRUE(second.ReceiveRaw(reply, 200));
    EXPECT_EQ(reply, ErrorReply(9));
    // The accepted one may open, once.
    EXPECT_TRUE(manager->CheckOpenRequest(NetAddress(htonl(INADDR_LOOPBACK), first.GetLocalPort())));
}

TEST_F(NetManagerFixture, VersionEchoIsCutAndUnprintableTextShowsAsQuestionMarks)
{
    TestClient& client = NewClient();
    std::string challenge = ChallengeOf(client);
    Bytes reply = Exchange(client, TestClient::ConnectRequest(std::string(1300, 'v'), "dn7", challenge, false, "",
                                                              false, 0));
    ASSERT_GT(reply.size(), 6u);
    // Server text, then the client's cut to 64 characters.
    EXPECT_EQ(reply.size(), 6u + 7u + 65u);

    reply = Exchange(client, TestClient::ConnectRequest("1.4\x01nv2", "dn7", challenge, false, "", false, 0));
    ASSERT_GT(reply.size(), 6u);
    std::string tail(reply.begin() + 6 + 7, reply.end());
    EXPECT_EQ(tail, std::string("???", 4));

    // A request cut inside its texts is a parse failure, code 1.
    Bytes cut = TestClient::OutOfBand({4, '1', '.', '4'});
    reply = Exchange(client, cut);
    ASSERT_GE(reply.size(), 6u);
    EXPECT_EQ(reply[5], 1);
}

TEST_F(NetManagerFixture, PasswordGuessesAreLimitedPerAddress)
{
    manager->serverInfo.password = String("right");
    TestClient& client = NewClient();
    // A refused entry is free again, so the guesses follow each other.
    for (int i = 0; i < NetManager::kPasswordFailuresPerMinute; ++i)
        EXPECT_EQ(Connect(client, "guess"), ErrorReply(3)) << i;
    // Out of guesses: even the right password is refused for now.
    EXPECT_EQ(Connect(client, "right"), ErrorReply(3));
    manager->now += 60000;
    EXPECT_EQ(Connect(client, "right"), (Bytes{0xFF, 0xFF, 0xFF, 0xFF, 5, 0}));
    // The callback heard the rejections; the password itself is nowhere.
    gScript.DoString("AllNotices = table.concat(Notices, '\\n')");
    std::string notices = gScript.GetGlobals().GetField("AllNotices").ToString();
    EXPECT_NE(notices.find("bad password given"), std::string::npos);
    EXPECT_EQ(notices.find("right"), std::string::npos);
    EXPECT_TRUE(gScript.GetGlobals().GetField("Password").IsNil());
}

TEST_F(NetManagerFixture, SpectatorAndPlayerSlotsAreCountedApart)
{
    manager->serverInfo.maxSpectators = 1;
    manager->serverInfo.maxPlayers = 2;
    EXPECT_EQ(Connect(NewClient(), "", true), (Bytes{0xFF, 0xFF, 0xFF, 0xFF, 5, 0}));
    EXPECT_EQ(Connect(NewClient(), "", true), ErrorReply(6));
    EXPECT_EQ(Connect(NewClient(), "", false), (Bytes{0xFF, 0xFF, 0xFF, 0xFF, 5, 1}));
    EXPECT_TRUE(manager->CanConnectNewClient(false));
    EXPECT_FALSE(manager->CanConnectNewClient(true));
}

TEST_F(NetManagerFixture, RepliesToOneSourceAreLimited)
{
    // Distinct ports of one address share its budget of 200 challenges.
    int replies = 0;
    for (int i = 0; i < 260; ++i) {
        TestClient& client = NewClient();
        if (!Exchange(client, TestClient::OutOfBand({2})).empty())
            ++replies;
    }
    EXPECT_GE(replies, 200);
    EXPECT_LT(replies, 260);
    // The budget comes back with time.
    manager->now += 5000;
    EXPECT_FALSE(Exchange(NewClient(), TestClient::OutOfBand({2})).empty());
}

TEST_F(NetManagerFixture, OutOfBandTypesAreServedOnlyInTheirStates)
{
    TestClient& client = NewClient();
    // A client's messages (challenge, accepted) mean nothing to a server.
    EXPECT_TRUE(Exchange(client, TestClient::OutOfBand({3, 'A', 0, 0})).empty());
    EXPECT_TRUE(Exchange(client, TestClient::OutOfBand({5, 0})).empty());
    EXPECT_TRUE(Exchange(client, TestClient::OutOfBand({9})).empty());
    EXPECT_TRUE(Exchange(client, TestClient::OutOfBand({})).empty());
    EXPECT_EQ(manager->GetPeerCount(), 0);
    EXPECT_TRUE(Alerts().empty());
}

TEST_F(NetManagerFixture, ClientIdsStayBelow255)
{
    manager->serverInfo.maxPlayers = 1000;
    // One address each, so neither the per-address cap nor the per-source
    // reply limit applies, and all within the time a connection has to open.
    auto clientAt = [this](uint32_t n) -> TestClient& {
        clients.emplace_back(new TestClient(NetAddress(htonl(INADDR_LOOPBACK), port), LoopbackAddress(n)));
        return *clients.back();
    };
    for (int i = 0; i <= NetManager::kMaxClientId; ++i) {
        ASSERT_EQ(Connect(clientAt(static_cast<uint32_t>(i) + 2)),
                  (Bytes{0xFF, 0xFF, 0xFF, 0xFF, 5, static_cast<uint8_t>(i)}))
            << i;
    }
    // Every id of 0..254 is held: the next client finds no room.
    EXPECT_EQ(Connect(clientAt(300)), ErrorReply(6));
}

TEST_F(NetManagerFixture, PureScriptsWithoutAPackIsDropped)
{
    gScript.DoString("Cfg.PureScripts = true");
    manager->dataRoot = String("/nonexistent-data-root");
    ASSERT_TRUE(manager->StartServer(String("DM_Test"), String(""), String("127.0.0.1"), port));
    EXPECT_EQ(manager->pureScripts, 0);
    EXPECT_EQ(manager->scriptsChecksum, 0u);
    // Clients are not turned away with code 14 for it.
    EXPECT_EQ(Connect(NewClient(), "", false), (Bytes{0xFF, 0xFF, 0xFF, 0xFF, 5, 0}));
}
