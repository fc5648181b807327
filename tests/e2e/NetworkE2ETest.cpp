#include <arpa/inet.h>
#include <gtest/gtest.h>

#include <unistd.h>

#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "NetworkHooks.h"
#include "ServerProcess.h"
#include "TestClient.h"
#include "core/String.h"
#include "fs/StdioFile.h"
#include "net/manager/ConnectionCredentials.h"
#include "net/channel/NetMessage.h"
#include "net/channel/NetPeer.h"
#include "support/RunProgram.h"

namespace {

using Bytes = TestClient::Bytes;

const std::string kVersion = kNetworkTestVersion;
const std::string kNetVersion = kNetworkTestNetVersion;

std::string EnvOr(const char* name, const char* fallback)
{
    const char* value = std::getenv(name);
    return value && *value ? value : fallback;
}

// The demo scripts with the hooks appended, packed in place of the tree's
// scripts pack: no loose scripts, so the server has its scripts checksum.
bool PackScriptsWithHooks(const std::string& root)
{
    namespace fs = std::filesystem;
    fs::path source = fs::path(EnvOr("ENGINE_SOURCE_DIR", ENGINE_SOURCE_DIR_DEFAULT)) / "data/lscripts";
    fs::path work = fs::path(root + "-scripts");
    fs::remove_all(work);
    fs::copy(source, work, fs::copy_options::recursive);
    std::ofstream(work / "loader.lua", std::ios::app) << "\n" << NetworkHooks << "\n";
    fs::path tool = fs::path(EnvOr("ENGINE_BUILD_DIR", ENGINE_BUILD_DIR_DEFAULT)) / "tools/pak/pak";
    const bool packed = RunProgram(tool, {"create", root + "/data/lscripts.pak", work}).status == 0;
    fs::remove_all(work);
    return packed;
}

// The cksum of a file, as the server takes it of its scripts pack.
uint32_t FileChecksum(const std::string& path)
{
    StdioFile file;
    if (!file.Open(path.c_str(), "rb"))
        return 0;
    uint32_t crc = file.ComputeCrc();
    file.Close();
    return crc;
}

Bytes Error(uint8_t code)
{
    return Bytes{0xFF, 0xFF, 0xFF, 0xFF, 0, code};
}

Bytes Accepted(uint8_t id)
{
    return Bytes{0xFF, 0xFF, 0xFF, 0xFF, 5, id};
}

// The real server on the demo data, bound to 127.0.0.1 and a free port.
class NetworkE2E : public ::testing::Test {
protected:
    void StartServer(const std::string& extraConfig = "", const std::vector<std::string>& arguments = {})
    {
        server.WriteConfig("MaxPlayers = 8\n" + extraConfig);
        port = static_cast<uint16_t>(server.Port());
        ASSERT_TRUE(PackScriptsWithHooks(server.Root()));
        checksum = FileChecksum(server.Root() + "/data/lscripts.pak");
        std::vector<std::string> args = {"+interface", "127.0.0.1"};
        args.insert(args.end(), arguments.begin(), arguments.end());
        server.Start(args);
        ASSERT_TRUE(server.WaitForOutput("LOADED DM_Sacred")) << server.Output();
    }

    TestClient& NewClient()
    {
        clients.emplace_back(new TestClient(NetAddress(htonl(INADDR_LOOPBACK), port)));
        return *clients.back();
    }

    // The server's next out-of-band reply; channel datagrams (keep-alives of
    // an accepted client) are passed over.
    Bytes Exchange(TestClient& client, const Bytes& request, int timeoutMs = 5000)
    {
        client.SendRaw(request);
        Bytes reply;
        while (client.ReceiveRaw(reply, timeoutMs)) {
            if (reply.size() >= 4 && reply[0] == 0xFF && reply[1] == 0xFF && reply[2] == 0xFF && reply[3] == 0xFF)
                return reply;
        }
        return Bytes();
    }

    std::string Challenge(TestClient& client)
    {
        Bytes reply = Exchange(client, TestClient::OutOfBand({2}));
        if (reply.size() != 17)
            return "";
        return std::string(reinterpret_cast<const char*>(&reply[5]), 10);
    }

    Bytes Connect(TestClient& client, const std::string& challenge, const std::string& password = "",
                  const std::string& version = kVersion, const std::string& netVersion = kNetVersion,
                  const std::string& echo = "", bool secure = false, uint32_t checksum = 0)
    {
        String answer("");
        MakePasswordAnswer(String(password.c_str()), String(challenge.c_str()), answer);
        return Exchange(client, TestClient::ConnectRequest(version, netVersion, echo.empty() ? challenge : echo,
                                                           false, answer.Text(), secure,
                                                           checksum));
    }

    ServerProcess server;
    uint16_t port = 0;
    uint32_t checksum = 0;
    std::vector<std::unique_ptr<TestClient>> clients;
};

} // namespace

TEST_F(NetworkE2E, ChallengeRepliesAndRepeats)
{
    StartServer();
    TestClient& client = NewClient();
    Bytes reply = Exchange(client, TestClient::OutOfBand({2}));
    ASSERT_EQ(reply.size(), 17u) << server.Output();
    EXPECT_EQ(Bytes(reply.begin(), reply.begin() + 5), (Bytes{0xFF, 0xFF, 0xFF, 0xFF, 3}));
    for (size_t i = 5; i < 15; ++i)
        EXPECT_TRUE(std::isalnum(reply[i]));
    EXPECT_EQ(reply[15], 0);
    EXPECT_LE(reply[16], 1);
    std::string first(reinterpret_cast<const char*>(&reply[5]), 10);

    // A repeat is answered as well (the text belongs to the source and the
    // time, so the same one within its slot), and the first text still
    // opens the connection.
    reply = Exchange(client, TestClient::OutOfBand({2}));
    ASSERT_EQ(reply.size(), 17u);
    EXPECT_EQ(Connect(client, first), Accepted(0)) << server.Output();
}

TEST_F(NetworkE2E, AClientConnectsLoadsTheMapPlaysAndLeaves)
{
    StartServer();
    TestClient& first = NewClient();
    ASSERT_EQ(Connect(first, Challenge(first)), Accepted(0)) << server.Output();
    TestClient& second = NewClient();
    ASSERT_EQ(Connect(second, Challenge(second)), Accepted(1));

    first.clientId = 0;
    first.Open();
    ASSERT_TRUE(first.WaitForPlaying(20000)) << server.Output();
    EXPECT_EQ(first.loadedMap, "DM_Sacred");
    EXPECT_GE(first.createBatches, 1);
    EXPECT_TRUE(first.createBatchBeforeSync);
    EXPECT_TRUE(server.WaitForOutput("JOINED 0")) << server.Output();

    // Input frames for a while; the server answers with world frames.
    PlayerInput input;
    input.milliseconds = 22;
    input.actions = 2;
    uint64_t before = first.datagramsReceived;
    for (int i = 0; i < 45; ++i) {
        first.Tick(input);
        usleep(22000);
    }
    EXPECT_GT(first.datagramsReceived, before + 5);
    EXPECT_EQ(first.GetPeer()->state, EStatePlaying);

    first.Close();
    EXPECT_TRUE(server.WaitForOutput("LEFT 0")) << server.Output();
    // The freed id goes to the next client.
    TestClient& third = NewClient();
    EXPECT_EQ(Connect(third, Challenge(third)), Accepted(0));
}

TEST_F(NetworkE2E, RejectionsInCheckOrder)
{
    StartServer("PureScripts = true\nMaxClientsPerAddress = 0\n", {"+password", "secret7"});
    struct Case {
        const char* name;
        bool challenge;
        std::string password, version, netVersion;
        int answerLength;
        std::string echo;
        bool secure;
        uint32_t checksum;
        uint8_t code;
    };
    // Each request fails its own check and every later one, so the code
    // shows which check comes first.
    const Case cases[] = {
        {"version", true, "secret8", "0.9nv2", "dn6", 300, "ZZZZZZZZZZ", false, 0, 1},
        {"net version", true, "secret8", kVersion, "dn6", 300, "ZZZZZZZZZZ", false, 0, 2},
        {"long answer", true, "", kVersion, kNetVersion, 254, "ZZZZZZZZZZ", false, 0, 11},
        {"no challenge", false, "secret8", kVersion, kNetVersion, 0, "ZZZZZZZZZZ", false, 0, 5},
        {"password", true, "secret8", kVersion, kNetVersion, 0, "", false, 0, 3},
        {"scripts", true, "secret7", kVersion, kNetVersion, 0, "", true, checksum + 1, 14},
        {"echo never issued", true, "secret7", kVersion, kNetVersion, 0, "ZZZZZZZZZZ", true, checksum, 5},
    };
    for (const Case& c : cases) {
        TestClient& client = NewClient();
        std::string challenge = c.challenge ? Challenge(client) : std::string("AAAAAAAAAA");
        String answer("");
        if (c.answerLength > 0)
            answer = String(std::string(static_cast<size_t>(c.answerLength), 'A').c_str());
        else
            MakePasswordAnswer(String(c.password.c_str()), String(challenge.c_str()), answer);
        // An empty echo stands for the challenge itself.
        std::string echo = c.echo.empty() ? challenge : c.echo;
        Bytes reply = Exchange(client, TestClient::ConnectRequest(c.version, c.netVersion, echo, false,
                                                                  answer.Text(), c.secure,
                                                                  c.checksum));
        ASSERT_GE(reply.size(), 6u) << c.name << server.Output();
        EXPECT_EQ(Bytes(reply.begin(), reply.begin() + 6), Error(c.code)) << c.name;
        if (c.code == 1) {
            // Version 1 carries both texts: the server's, then the client's.
            std::string texts(reply.begin() + 6, reply.end());
            EXPECT_EQ(texts, std::string("1.4nv2\0" "0.9nv2\0", 14));
        } else {
            EXPECT_EQ(reply.size(), 6u) << c.name;
        }
    }

    // 9: an open that no accepted connect stands behind (the second one of
    // a client); the server refuses it and ends the connection.
    TestClient& opener = NewClient();
    ASSERT_EQ(Connect(opener, Challenge(opener), "secret7", kVersion, kNetVersion, "", true, checksum), Accepted(0));
    opener.clientId = 0;
    opener.Open();
    ASSERT_TRUE(opener.WaitForPlaying(20000)) << server.Output();
    NetMessage open(MAX_UDP_PACKET_SIZE);
    open.WriteU8(HIGHLAYER_OPEN);
    open.Finish();
    opener.GetPeer()->SendMessage(true, open);
    bool sawNine = false;
    for (int waited = 0; waited < 10000 && !(sawNine && opener.closedByServer); waited += 50) {
        opener.Pump(50);
        for (const Bytes& d : opener.outOfBand)
            sawNine = sawNine || d == Error(9);
    }
    EXPECT_TRUE(sawNine);
    EXPECT_TRUE(opener.closedByServer);
    ASSERT_TRUE(server.WaitForOutput("LEFT 0")) << server.Output();

    // Eight players (Cfg.MaxPlayers) fill the server; a repeated request of
    // an accepted client gets 8, the ninth client 6.
    std::vector<TestClient*> players;
    std::vector<std::string> challenges;
    for (int i = 0; i < 8; ++i) {
        TestClient& client = NewClient();
        challenges.push_back(Challenge(client));
        ASSERT_EQ(Connect(client, challenges.back(), "secret7", kVersion, kNetVersion, "", true, checksum),
                  Accepted(static_cast<uint8_t>(i)))
            << i;
        players.push_back(&client);
    }
    EXPECT_EQ(Connect(*players[0], challenges[0], "secret7", kVersion, kNetVersion, "", true, checksum), Error(8));
    TestClient& late = NewClient();
    EXPECT_EQ(Connect(late, Challenge(late), "secret7", kVersion, kNetVersion, "", true, checksum), Error(6));

    // The password never shows.
    server.WaitForOutput("never", 200);
    EXPECT_EQ(server.Output().find("secret7"), std::string::npos);
}
