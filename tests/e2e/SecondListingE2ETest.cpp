// The second listing service and NAT cookies, seen from outside the running
// server: a real browser (qstat) on the query port, a fake listing master
// and a fake negotiation service on 127.0.0.1.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "LoopbackEnd.h"
#include "ServerProcess.h"
#include "support/RunProgram.h"

namespace {

// The console shows every text the network hands the scripts.
const char* const ShowNetworkTexts = R"(
function DuskMenu_MultiplayerErrorCallback(code, text)
    MsgBox("MPERR " .. tostring(code) .. " " .. tostring(text))
end
)";

// Players in slots 0 and 3 (team 1, red) and 5 (team 0, blue), in a team mode.
const char* const ListedPlayers = R"(
MPCfg = { GameMode = "Team Deathmatch" }
local update = Showcase.UpdateListing
function Showcase.UpdateListing()
    update()
    GAMESPY.SetPlayerInfo(0, "Ann", 7, 30, 1, 1)
    GAMESPY.SetPlayerInfo(3, "Cid", 2, 50, 0, 1)
    GAMESPY.SetPlayerInfo(5, "Bob", 3, 40, 2, 0)
end
)";

NetAddress ServerAt(int port)
{
    return NetAddress(htonl(INADDR_LOOPBACK), static_cast<uint16_t>(port));
}

const std::vector<uint8_t> kMagic = {0xFD, 0xFC, 0x1E, 0x66, 0x6A, 0xB2};

// The instance key of the first listing's heartbeat (kind 3, key in bytes
// 1..4): the master learns it there.
std::vector<uint8_t> HeartbeatKey(const LoopbackEnd& master)
{
    for (int i = 0; i < 20; ++i) {
        std::vector<uint8_t> d = master.Receive(500);
        if (d.size() >= 5 && d[0] == 3)
            return std::vector<uint8_t>(d.begin() + 1, d.begin() + 5);
    }
    return {};
}

// FE FD 06, instance key, message key, negotiation header with the cookie.
std::vector<uint8_t> CookieMessage(const std::vector<uint8_t>& key, uint32_t cookie)
{
    std::vector<uint8_t> m = {0xFE, 0xFD, 0x06};
    m.insert(m.end(), key.begin(), key.end());
    m.insert(m.end(), {0, 0, 0, 9});
    m.insert(m.end(), kMagic.begin(), kMagic.end());
    m.push_back(3);
    m.push_back(0);
    for (int shift = 24; shift >= 0; shift -= 8)
        m.push_back(static_cast<uint8_t>(cookie >> shift));
    return m;
}

std::vector<uint8_t> Negotiation(uint8_t type, const std::vector<uint8_t>& cookieBytes, std::vector<uint8_t> body)
{
    std::vector<uint8_t> m = kMagic;
    m.push_back(3);
    m.push_back(type);
    m.insert(m.end(), cookieBytes.begin(), cookieBytes.end());
    m.insert(m.end(), body.begin(), body.end());
    return m;
}

// Whether a UDP socket of this machine is bound to the port on 127.0.0.1,
// from the kernel's table (/proc/net/udp: "0100007F:PORT" in hex).
bool IsBoundOnLoopback(int port)
{
    char wanted[32];
    std::snprintf(wanted, sizeof(wanted), " 0100007F:%04X ", port);
    FILE* table = std::fopen("/proc/net/udp", "r");
    if (!table)
        return false;
    char line[512];
    bool bound = false;
    while (!bound && std::fgets(line, sizeof(line), table))
        bound = std::strstr(line, wanted) != nullptr;
    std::fclose(table);
    return bound;
}

long long NowMs()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

} // namespace

TEST(SecondListingE2E, QstatReadsTheServerOnTheSecondService)
{
    std::string qstat = FindOnPath({"qstat", "quakestat"});
    if (qstat.empty())
        GTEST_SKIP() << "qstat is not installed";
    ServerProcess server;
    server.AppendToLoader(ListedPlayers);
    server.Start({"+interface", "127.0.0.1"});
    ASSERT_TRUE(server.WaitForOutput("Map DM_Sacred (")) << server.Output();

    // qstat adds 123 to the game port it is given.
    RunOptions options;
    options.captureOutput = true;
    options.errors = ErrorOutput::Capture;
    std::string out = RunProgram(qstat, {"-eye", "127.0.0.1:" + std::to_string(server.Port()), "-P", "-R", "-raw", "|"},
                                 options)
                          .output;
    EXPECT_NE(out.find("Demo Server"), std::string::npos) << out;
    EXPECT_NE(out.find("DM_Sacred"), std::string::npos) << out;
    EXPECT_NE(out.find("Ann"), std::string::npos) << out;
    EXPECT_NE(out.find("Bob"), std::string::npos) << out;
    EXPECT_NE(out.find("redteam=1 4"), std::string::npos) << out;
    EXPECT_NE(out.find("blueteam=6"), std::string::npos) << out;
    EXPECT_NE(out.find("os=Linux"), std::string::npos) << out;
    EXPECT_NE(out.find("cfg_votingallowed=00000000000000000000"), std::string::npos) << out;
    // Ann is listed before Bob: slot order.
    EXPECT_LT(out.find("Ann"), out.find("Bob")) << out;
}

TEST(SecondListingE2E, CookieFromTheMasterEndsWithoutAServiceAndForeignCookiesAreIgnored)
{
    LoopbackEnd master;
    LoopbackEnd stranger;
    ServerProcess server;
    server.WriteConfig("ListingMaster = \"127.0.0.1:" + std::to_string(master.port) + "\"\n");
    server.AppendToLoader(ShowNetworkTexts);
    server.Start({"+interface", "127.0.0.1"});
    ASSERT_TRUE(server.WaitForOutput("Map DM_Sacred (")) << server.Output();

    const std::vector<uint8_t> key = HeartbeatKey(master);
    ASSERT_EQ(key.size(), 4u);
    stranger.SendTo(ServerAt(server.Port()), CookieMessage(key, 777));
    EXPECT_TRUE(stranger.Receive(500).empty());
    // From the master's address but under another key: forged.
    std::vector<uint8_t> otherKey = key;
    otherKey[0] ^= 0x80;
    master.SendTo(ServerAt(server.Port()), CookieMessage(otherKey, 555));

    master.SendTo(ServerAt(server.Port()), CookieMessage(key, 16909060));
    std::vector<uint8_t> ack;
    for (int i = 0; i < 20 && (ack.size() < 3 || ack[2] != 0x07); ++i)
        ack = master.Receive(500); // heartbeats of the first listing may come first
    std::vector<uint8_t> expected = {0xFE, 0xFD, 0x07};
    expected.insert(expected.end(), key.begin(), key.end());
    expected.insert(expected.end(), {0, 0, 0, 9});
    EXPECT_EQ(ack, expected);
    ASSERT_TRUE(server.WaitForOutput("NAT Negotiation: Received client cookie: 16909060")) << server.Output();
    ASSERT_TRUE(server.WaitForOutput("NAT Negotiation error: Unable to communicate with NAT Negotiation Server"))
        << server.Output();
    std::string out = server.Output();
    EXPECT_LT(out.find("Received client cookie: 16909060"), out.find("Unable to communicate")) << out;
    EXPECT_EQ(out.find("cookie: 777"), std::string::npos) << out;
    EXPECT_EQ(out.find("cookie: 555"), std::string::npos) << out;
    EXPECT_NE(out.find("MPERR 0 NAT Negotiation: Received client cookie"), std::string::npos) << out;
}

TEST(SecondListingE2E, NegotiationServiceAcknowledgesThenReportsTheMissingPartner)
{
    LoopbackEnd master;
    LoopbackEnd service;
    ServerProcess server;
    server.WriteConfig("ListingMaster = \"127.0.0.1:" + std::to_string(master.port) + "\"\n" +
                       "NatNegotiationServer = \"127.0.0.1:" + std::to_string(service.port) + "\"\n");
    server.AppendToLoader(ShowNetworkTexts);
    server.Start({"+interface", "127.0.0.1"});
    ASSERT_TRUE(server.WaitForOutput("Map DM_Sacred (")) << server.Output();

    const std::vector<uint8_t> key = HeartbeatKey(master);
    ASSERT_EQ(key.size(), 4u);
    master.SendTo(ServerAt(server.Port()), CookieMessage(key, 0x80000001u));
    NetAddress from;
    std::vector<uint8_t> init = service.Receive(3000, &from);
    ASSERT_GE(init.size(), 21u);
    EXPECT_EQ(from, ServerAt(server.Port()));
    EXPECT_TRUE(std::equal(kMagic.begin(), kMagic.end(), init.begin()));
    EXPECT_EQ(init[7], 0);  // INIT
    EXPECT_EQ(init[13], 1); // the listed server's role
    const std::vector<uint8_t> cookie(init.begin() + 8, init.begin() + 12);
    EXPECT_EQ(cookie, (std::vector<uint8_t>{0x80, 0, 0, 1}));

    service.SendTo(ServerAt(server.Port()), Negotiation(1, cookie, {}));
    ASSERT_TRUE(server.WaitForOutput("NAT Negotiation: NN server acknowledged your connection request"))
        << server.Output();
    service.SendTo(ServerAt(server.Port()), Negotiation(5, cookie, {0, 0, 0, 0, 0, 0, 0, 1}));
    ASSERT_TRUE(server.WaitForOutput("NAT Negotiation error: Partner did not register with the NAT Negotiation Server"))
        << server.Output();
    EXPECT_NE(server.Output().find("Received client cookie: -2147483647"), std::string::npos) << server.Output();
}

// The second listing starts after the first listing's reporting start, so
// its query port opens only once the scripts have set up their own listing
// keys (which here take 1.5 s); the game socket is open all that time.
TEST(SecondListingE2E, TheQueryPortOpensAfterTheScriptsSetUpTheirListingKeys)
{
    ServerProcess server;
    server.AppendToLoader(R"(
local setupKeys = Game_SetupCustomGameSpyVariables
function Game_SetupCustomGameSpyVariables()
    setupKeys()
    local start = os.clock()
    while os.clock() - start < 1.5 do end
end
)");
    long long gameOpened = -1;
    long long queryOpened = -1;
    std::thread watch([&] {
        for (long long end = NowMs() + 30000; NowMs() < end && (gameOpened < 0 || queryOpened < 0);) {
            if (gameOpened < 0 && IsBoundOnLoopback(server.Port()))
                gameOpened = NowMs();
            if (queryOpened < 0 && IsBoundOnLoopback(server.Port() + 123))
                queryOpened = NowMs();
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    });
    server.Start({"+interface", "127.0.0.1"});
    bool started = server.WaitForOutput("Map DM_Sacred (");
    watch.join();
    ASSERT_TRUE(started) << server.Output();
    ASSERT_GE(gameOpened, 0);
    ASSERT_GE(queryOpened, 0);
    EXPECT_GE(queryOpened - gameOpened, 1000);
}
