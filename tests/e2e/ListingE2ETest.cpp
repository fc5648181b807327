// The server's listing against real browsers (qstat, gamedig) and our own
// query client: what they show, the listing modes, passwords, challenges,
// the reply limits, and what goes to a master.

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <linux/if_ether.h>
#include <linux/filter.h>
#include <linux/if_packet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <initializer_list>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "ListingQueryClient.h"
#include "NetworkHooks.h"
#include "ServerProcess.h"
#include "support/RunProgram.h"
#include "TestClient.h"

namespace {

using Bytes = ListingQueryClient::Bytes;
using Listing = ListingQueryClient::Listing;

// "run <chunk>" runs script text inside the server's tick; the demo's own
// listing refresh is held back so the test's records stay as set. Custom
// keys: the demo's "rounds", a number from "12abc", a text, and a name with
// a blank that is refused.
const char* const kListingHooks = R"(
Showcase.listingSeconds = 1e9
local consoleCommand = Hud_OnConsoleCommand
function Hud_OnConsoleCommand(text)
    local _, _, chunk = string.find(text, "^run (.*)$")
    if chunk then
        assert(loadstring(chunk))()
        listingRuns = (listingRuns or 0) + 1
        MsgBox("RAN " .. listingRuns .. ".")
    else
        consoleCommand(text)
    end
end
function DuskMenu_MultiplayerErrorCallback(code, text) MsgBox("ERROR " .. tostring(text)) end
local setupKeys = Game_SetupCustomGameSpyVariables
function Game_SetupCustomGameSpyVariables()
    setupKeys()
    NET.SetupGameSpyVariable("level", false, "12abc")
    NET.SetupGameSpyVariable("motd", true, "hello there")
    NET.SetupGameSpyVariable("bad key", true, "refused")
end
)";

// Slots 0 and 5 of the player list (slot, name, score, ping, deaths, team).
const char* const kSetPlayers = "run GAMESPY.SetPlayerInfo(5, 'Bob', 7, 40, 2, 1) "
                                "GAMESPY.SetPlayerInfo(0, 'Alice', 5, 30, 1, 0)";

// What a browser prints, its errors included.
std::string Browse(const std::vector<std::string>& command)
{
    RunOptions options;
    options.captureOutput = true;
    options.errors = ErrorOutput::Capture;
    return RunProgram(command.front(), std::vector<std::string>(command.begin() + 1, command.end()), options).output;
}

// Debian installs qstat as quakestat.
std::string QstatProgram()
{
    return FindOnPath({"quakestat", "qstat"});
}

// gamedig's command line up to its arguments: the installed program, else
// the one npx has.
std::vector<std::string> GamedigProgram()
{
    if (!FindOnPath({"gamedig"}).empty())
        return {"gamedig"};
    return {"npx", "--no-install", "gamedig"};
}

// A gamedig query of the demo server's query port in the given protocol.
std::vector<std::string> GamedigQuery(const std::string& type, int port)
{
    std::vector<std::string> command = GamedigProgram();
    for (const std::string& argument :
         {std::string("--type"), type, std::string("--host"), std::string("127.0.0.1"), std::string("--port"),
          std::to_string(port), std::string("--givenPortOnly")})
        command.push_back(argument);
    return command;
}

// Where the text first appears, or npos.
size_t Find(const std::string& text, const std::string& what)
{
    return text.find(what);
}

class ListingE2E : public ::testing::Test {
protected:
    void StartServer(const std::string& config = "", const std::vector<std::string>& extra = {},
                     const std::string& hooks = "")
    {
        server.WriteConfig("MaxPlayers = 8\nServerName = \"Listing Test\"\n" + config);
        server.AppendToLoader(std::string(kListingHooks) + hooks);
        std::vector<std::string> arguments = {"+interface", "127.0.0.1"};
        arguments.insert(arguments.end(), extra.begin(), extra.end());
        server.Start(arguments);
        ASSERT_TRUE(server.WaitForOutput("Map DM_Sacred")) << server.Output();
        port = static_cast<uint16_t>(server.Port());
    }

    void Run(const std::string& command)
    {
        server.Type(command + "\r");
        std::string done = "RAN " + std::to_string(++runs) + ".";
        EXPECT_TRUE(server.WaitForOutput(done)) << command << "\n" << server.Output();
    }

    // The three-flag answer to our own client.
    Listing Query(ListingQueryClient& client)
    {
        static const uint8_t id[4] = {1, 2, 3, 4};
        client.Send(ListingQueryClient::ThreeFlagQuery(id, true, true, true));
        std::vector<Bytes> got = client.Receive(2000, 1);
        Listing listing;
        EXPECT_EQ(got.size(), 1u);
        if (!got.empty()) {
            EXPECT_TRUE(ListingQueryClient::ParseThreeFlag(got[0], true, true, true, listing));
        }
        return listing;
    }

    std::string Mode()
    {
        ListingQueryClient client(port);
        return Query(client).Rule("gamemode");
    }

    std::string Address() const { return "127.0.0.1:" + std::to_string(port); }

    ServerProcess server;
    uint16_t port = 0;
    int runs = 0;
};

// What every browser must show of the demo server with players in slots 0
// and 5.
void ExpectDemoListing(const std::string& output, const std::string& tool)
{
    SCOPED_TRACE(tool + ":\n" + output);
    EXPECT_NE(Find(output, "Listing Test"), std::string::npos);
    EXPECT_NE(Find(output, "DM_Sacred"), std::string::npos);
    EXPECT_NE(Find(output, "Alice"), std::string::npos);
    EXPECT_NE(Find(output, "Bob"), std::string::npos);
    EXPECT_EQ(Find(output, "bad key"), std::string::npos);
}

TEST_F(ListingE2E, QstatShowsTheDemoInBothQueryForms)
{
    std::string qstat = QstatProgram();
    ASSERT_FALSE(qstat.empty()) << "qstat is not installed (scripts/install-deps)";
    StartServer();
    Run(kSetPlayers);
    // gs2: the three-flag form; gs4: the challenge form.
    for (const char* type : {"-gs2", "-gs4"}) {
        std::string output = Browse({qstat, "-P", "-R", "-raw", ",", type, Address()});
        ExpectDemoListing(output, qstat + " " + type);
        // Name, map, max players and players: "Listing Test,DM_Sacred,8,2".
        EXPECT_NE(Find(output, "Listing Test,DM_Sacred,8,2,"), std::string::npos) << output;
        EXPECT_NE(Find(output, "level=12,"), std::string::npos) << output;
        EXPECT_NE(Find(output, "motd=hello there"), std::string::npos) << output;
        EXPECT_NE(Find(output, "rounds=0"), std::string::npos) << output;
        EXPECT_NE(Find(output, "gamemode=closedwaiting"), std::string::npos) << output;
        EXPECT_NE(Find(output, "passworded=0"), std::string::npos) << output;
    }
}

TEST_F(ListingE2E, GamedigShowsTheDemoInBothQueryForms)
{
    StartServer();
    Run(kSetPlayers);
    for (const char* type : {"protocol-gamespy2", "protocol-gamespy3"}) {
        std::string output = Browse(GamedigQuery(type, port));
        ExpectDemoListing(output, type);
        // gamedig keeps the order of the answer: slot order.
        EXPECT_LT(Find(output, "Alice"), Find(output, "Bob")) << output;
        EXPECT_NE(Find(output, "\"maxplayers\":8"), std::string::npos) << output;
        EXPECT_NE(Find(output, "\"level\":\"12\""), std::string::npos) << output;
        EXPECT_NE(Find(output, "\"motd\":\"hello there\""), std::string::npos) << output;
        EXPECT_NE(Find(output, "\"gamemode\":\"closedwaiting\""), std::string::npos) << output;
    }
}

// Replies of more than one datagram in the challenge form, as both browsers
// read them.
class SplitListingE2E : public ListingE2E {
protected:
    struct Player {
        int slot;
        std::string name;
        int score, ping, deaths, team;
    };

    // The script function ListTestPlayers, which lists the players.
    static std::string ListingScript(const std::vector<Player>& players)
    {
        std::string script = "function ListTestPlayers()\n";
        for (const Player& p : players)
            script += "GAMESPY.SetPlayerInfo(" + std::to_string(p.slot) + ", '" + p.name + "', " +
                      std::to_string(p.score) + ", " + std::to_string(p.ping) + ", " + std::to_string(p.deaths) +
                      ", " + std::to_string(p.team) + ")\n";
        return script + "end\n";
    }

    // Lists the players, checks that the reply takes more than one datagram
    // and over 1,400 bytes, and that qstat and gamedig show every player
    // with every field.
    void ExpectBothBrowsersRead(const std::vector<Player>& players)
    {
        const std::string qstat = QstatProgram();
        ASSERT_FALSE(qstat.empty()) << "qstat is not installed (scripts/install-deps)";
        Run("run ListTestPlayers()");

        ListingQueryClient client(port);
        const uint8_t id[4] = {6, 6, 6, 6};
        int32_t challenge = 0;
        ASSERT_TRUE(client.GetChallenge(id, challenge));
        client.Send(ListingQueryClient::ChallengedQuery(id, challenge, true, true, true));
        std::vector<Bytes> packets = client.Receive(1000);
        size_t bytes = 0;
        for (const Bytes& packet : packets)
            bytes += packet.size();
        EXPECT_GT(packets.size(), 1u);
        EXPECT_GT(bytes, 1400u);
        Listing listing;
        EXPECT_TRUE(ListingQueryClient::ParseSplit(packets, listing));

        // qstat: one line per player, "name,score,ping,team,".
        std::string output = Browse({qstat, "-P", "-R", "-raw", ",", "-gs4", Address()});
        EXPECT_NE(Find(output, "Listing Test,DM_Sacred,16," + std::to_string(players.size()) + ","),
                  std::string::npos)
            << output;
        for (const Player& p : players) {
            std::string line = "\n" + p.name + "," + std::to_string(p.score) + "," + std::to_string(p.ping) + "," +
                               std::to_string(p.team) + ",";
            EXPECT_NE(Find(output, line), std::string::npos) << "qstat: " << p.name << "\n" << output;
        }
        EXPECT_EQ(Find(output, "-32767"), std::string::npos) << output;

        // gamedig: the players in slot order with every field.
        output = Browse(GamedigQuery("protocol-gamespy3", port));
        EXPECT_NE(Find(output, "\"hostname\":\"Listing Test\""), std::string::npos) << output;
        EXPECT_NE(Find(output, "\"numplayers\":" + std::to_string(players.size())), std::string::npos) << output;
        size_t last = 0;
        for (const Player& p : players) {
            std::string entry = "{\"name\":\"" + p.name + "\",\"raw\":{\"score\":" + std::to_string(p.score) +
                                ",\"deaths\":" + std::to_string(p.deaths) + ",\"ping\":" + std::to_string(p.ping) +
                                ",\"team\":" + std::to_string(p.team) + "}}";
            size_t at = Find(output, entry);
            EXPECT_NE(at, std::string::npos) << "gamedig: " << p.name << "\n" << output;
            if (at != std::string::npos) {
                EXPECT_GT(at, last);
                last = at;
            }
        }
    }
};

// The most custom keys, with players in slots 0 and 5.
TEST_F(SplitListingE2E, TheMostCustomKeys)
{
    const std::vector<Player> players = {{0, "Alice", 5, 30, 1, 0}, {5, "Bob", 7, 40, 2, 1}};
    StartServer("MaxPlayers = 16\n", {}, R"(
local setupMore = Game_SetupCustomGameSpyVariables
function Game_SetupCustomGameSpyVariables()
    setupMore()
    for i = 1, 146 do NET.SetupGameSpyVariable("key" .. i, false, tostring(i)) end
end
)" + ListingScript(players));
    ExpectBothBrowsersRead(players);
}

// All 16 slots with long names: the players' names go on in the next
// datagram.
TEST_F(SplitListingE2E, AllSlotsWithLongNames)
{
    std::vector<Player> players;
    for (int slot = 0; slot < 16; ++slot)
        players.push_back({slot, "P" + std::to_string(slot) + std::string(90, 'n'), slot, 100 + slot, 50 + slot, slot % 2});
    StartServer("MaxPlayers = 16\n", {}, ListingScript(players));
    ExpectBothBrowsersRead(players);
}

TEST_F(ListingE2E, PasswordIsListedAsAFlagOnly)
{
    StartServer("", {"+password", "secret"});
    std::string qstat = QstatProgram();
    ASSERT_FALSE(qstat.empty());
    std::string output = Browse({qstat, "-P", "-R", "-raw", ",", "-gs4", Address()});
    EXPECT_NE(Find(output, "password=1"), std::string::npos) << output;
    EXPECT_NE(Find(output, "passworded=1"), std::string::npos) << output;
    EXPECT_EQ(Find(output, "secret"), std::string::npos) << output;
    output = Browse(GamedigQuery("protocol-gamespy3", port));
    EXPECT_NE(Find(output, "\"password\":true"), std::string::npos) << output;
}

TEST_F(ListingE2E, ListingModeFollowsTheScripts)
{
    server.WriteConfig("MaxPlayers = 1\n");
    server.AppendToLoader(std::string(NetworkHooks) + kListingHooks);
    server.Start({"+interface", "127.0.0.1"});
    ASSERT_TRUE(server.WaitForOutput("LOADED DM_Sacred")) << server.Output();
    port = static_cast<uint16_t>(server.Port());
    EXPECT_EQ(Mode(), "closedwaiting");
    Run("run GAMESPY.SetGameMode(1)");
    EXPECT_EQ(Mode(), "openwaiting");
    Run("run GAMESPY.SetGameMode(2)");
    EXPECT_EQ(Mode(), "openplaying");
    // The one player slot taken: the server is full.
    TestClient client(NetAddress(htonl(INADDR_LOOPBACK), port));
    ASSERT_TRUE(client.Handshake(kNetworkTestVersion, kNetworkTestNetVersion, "")) << server.Output();
    client.Open();
    ASSERT_TRUE(client.WaitForPlaying(20000)) << server.Output();
    Run("run GAMESPY.SetGameMode(1)");
    EXPECT_EQ(Mode(), "closedwaiting");
    Run("run GAMESPY.SetGameMode(3)");
    EXPECT_EQ(Mode(), "exiting");
    Run("run GAMESPY.SetGameMode(4)");
    EXPECT_EQ(Mode(), "exiting");
}

const auto Raw = &ListingQueryClient::Raw;
const auto Texts = &ListingQueryClient::Texts;

// Our own client's view of both forms, byte for byte.
TEST_F(ListingE2E, AnswersCarryTheExactBytes)
{
    StartServer("", {}, "\nDH_VERSION = \"1.4\"\n");
    Run(kSetPlayers);
    ListingQueryClient client(port);
    const uint8_t id[4] = {0xDE, 0xAD, 0x00, 0x01};
    const std::string idText = Raw({0xDE, 0xAD, 0x00, 0x01});
    const std::string rules =
        Texts({"hostname", "Listing Test", "gamever", "1.4", "mapname", "DM_Sacred", "gametype", "Free For All",
               "numplayers", "2", "numteams", "0", "maxplayers", "8", "gamemode", "closedwaiting", "teamplay", "0",
               "fraglimit", "20", "timelimit", "15", "password", "0", "max_spectators", "1", "passworded", "0",
               "DHTVProxy", "", "rounds", "0", "level", "12", "motd", "hello there"});
    const std::string end = Raw({0});

    client.Send(ListingQueryClient::ThreeFlagQuery(id, true, true, true));
    std::vector<Bytes> got = client.Receive(2000, 1);
    ASSERT_EQ(got.size(), 1u);
    std::string expected = end + idText + rules + end +                                          //
                           Raw({0, 2}) + Texts({"player_", "score_", "deaths_", "ping_", "team_"}) + end + //
                           Texts({"Alice", "5", "1", "30", "0", "Bob", "7", "2", "40", "1"}) +        //
                           Raw({0, 0}) + Texts({"team_t", "score_t"}) + end;
    EXPECT_EQ(std::string(got[0].begin(), got[0].end()), expected);

    // Rules alone.
    client.Send(ListingQueryClient::ThreeFlagQuery(id, true, false, false));
    got = client.Receive(2000, 1);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(std::string(got[0].begin(), got[0].end()), end + idText + rules + end);

    // The challenge form, with the four extra bytes some browsers send.
    client.Send(ListingQueryClient::ChallengeRequest(id, true));
    got = client.Receive(2000, 1);
    ASSERT_EQ(got.size(), 1u);
    int32_t challenge = 0;
    ASSERT_TRUE(ListingQueryClient::ReadChallenge(got[0], id, challenge));
    EXPECT_EQ(std::string(got[0].begin(), got[0].end()), Raw({9}) + idText + Texts({std::to_string(challenge)}));
    client.Send(ListingQueryClient::ChallengedQuery(id, challenge, true, true, true));
    got = client.Receive(2000, 1);
    ASSERT_EQ(got.size(), 1u);
    expected = end + idText + Texts({"splitnum"}) + Raw({0x80, 0}) + rules + end + Raw({1}) +
               Texts({"player_"}) + Raw({0}) + Texts({"Alice", "Bob", ""}) + //
               Texts({"score_"}) + Raw({0}) + Texts({"5", "7", ""}) +        //
               Texts({"deaths_"}) + Raw({0}) + Texts({"1", "2", ""}) +       //
               Texts({"ping_"}) + Raw({0}) + Texts({"30", "40", ""}) +       //
               Texts({"team_"}) + Raw({0}) + Texts({"0", "1", ""}) + end +   //
               Raw({2, 0});
    EXPECT_EQ(std::string(got[0].begin(), got[0].end()), expected);
}

TEST_F(ListingE2E, KeyNumbersRunOutAfterTheHundredAndFortyNinthCustomKey)
{
    // After the three keys of the hooks, 146 more fit.
    StartServer("", {}, R"(
local setupMore = Game_SetupCustomGameSpyVariables
function Game_SetupCustomGameSpyVariables()
    setupMore()
    for i = 1, 150 do NET.SetupGameSpyVariable("k" .. i, true, "") end
end
)");
    ListingQueryClient client(port);
    const uint8_t id[4] = {5, 5, 5, 5};
    int32_t challenge = 0;
    ASSERT_TRUE(client.GetChallenge(id, challenge));
    client.Send(ListingQueryClient::ChallengedQuery(id, challenge, true, false, false));
    Listing listing;
    ASSERT_TRUE(ListingQueryClient::ParseSplit(client.Receive(2000), listing));
    // Empty values: all the keys fit the first datagram, which holds the rules.
    EXPECT_EQ(listing.Rule("k146"), "");
    EXPECT_FALSE(listing.HasRule("k147"));
    EXPECT_EQ(listing.rules.back().first, "k146");
}

TEST_F(ListingE2E, StaleOrForeignChallengesGetNothing)
{
    StartServer();
    ListingQueryClient asker(port);
    ListingQueryClient other(port);
    const uint8_t id[4] = {9, 9, 9, 9};
    int32_t challenge = 0;
    ASSERT_TRUE(asker.GetChallenge(id, challenge));
    // Another source port with the same challenge, and a wrong challenge.
    other.Send(ListingQueryClient::ChallengedQuery(id, challenge, true, true, true));
    asker.Send(ListingQueryClient::ChallengedQuery(id, challenge ^ 1, true, true, true));
    EXPECT_TRUE(other.Receive(1000).empty());
    EXPECT_TRUE(asker.Receive(500).empty());
    // ';' queries are not answered either.
    asker.Send({';'});
    EXPECT_TRUE(asker.Receive(500).empty());
    // The right one still works.
    asker.Send(ListingQueryClient::ChallengedQuery(id, challenge, true, false, false));
    Listing listing;
    EXPECT_TRUE(ListingQueryClient::ParseSplit(asker.Receive(2000, 1), listing));
    EXPECT_EQ(listing.Rule("hostname"), "Listing Test");
}

TEST_F(ListingE2E, AFloodFromOneAddressGetsFewReplies)
{
    StartServer();
    ListingQueryClient client(port);
    const uint8_t id[4] = {7, 7, 7, 7};
    Bytes query = ListingQueryClient::ThreeFlagQuery(id, true, true, true);
    int replies = 0;
    auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < 1000; ++i) {
        client.Send(query);
        if (i % 50 == 49) {
            replies += static_cast<int>(client.Receive(0).size());
            std::this_thread::sleep_until(start + std::chrono::milliseconds(i));
        }
    }
    replies += static_cast<int>(client.Receive(300).size());
    // About a second of queries (and the last answers' way back); a busy
    // machine may stretch it, and each further second may bring five more.
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() - 0.3;
    int allowed = seconds <= 1.0 ? 15 : 10 + 5 * static_cast<int>(seconds + 1.0);
    EXPECT_GE(replies, 10);
    EXPECT_LE(replies, allowed) << seconds << " s";
}

// Captures the IPv4 UDP datagrams that leave the server's game port, on
// every interface (outgoing datagrams reach only all-protocol captures) (needs the capture right; root in CI).
class UdpCapture {
public:
    // Only UDP datagrams from the port are kept (a kernel filter), so the
    // other traffic on the machine cannot crowd them out.
    explicit UdpCapture(uint16_t port)
    {
        fd = socket(AF_PACKET, SOCK_DGRAM, htons(ETH_P_ALL));
        if (fd < 0)
            return;
        sock_filter code[] = {
            BPF_STMT(BPF_LD | BPF_B | BPF_ABS, 9),                 // IPv4 protocol
            BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, IPPROTO_UDP, 0, 5),
            BPF_STMT(BPF_LD | BPF_H | BPF_ABS, 6),                 // fragment offset
            BPF_JUMP(BPF_JMP | BPF_JSET | BPF_K, 0x1FFF, 3, 0),
            BPF_STMT(BPF_LDX | BPF_B | BPF_MSH, 0),                // header length
            BPF_STMT(BPF_LD | BPF_H | BPF_IND, 0),                 // source port
            BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, port, 0, 1),
            BPF_STMT(BPF_RET | BPF_K, 0xFFFF),
            BPF_STMT(BPF_RET | BPF_K, 0),
        };
        sock_fprog program{static_cast<unsigned short>(sizeof(code) / sizeof(code[0])), code};
        int buffer = 4 << 20;
        setsockopt(fd, SOL_SOCKET, SO_RCVBUFFORCE, &buffer, sizeof(buffer));
        if (setsockopt(fd, SOL_SOCKET, SO_ATTACH_FILTER, &program, sizeof(program)) != 0) {
            close(fd);
            fd = -1;
        }
    }
    ~UdpCapture()
    {
        if (fd >= 0)
            close(fd);
    }
    bool Ok() const { return fd >= 0; }

    // Destination ports of the datagrams from the port.
    std::vector<uint16_t> FromPort(uint16_t port, int timeoutMs)
    {
        std::vector<uint16_t> destinations;
        auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        while (WaitReadable(fd, end)) {
            uint8_t packet[65536];
            sockaddr_ll from{};
            socklen_t length = sizeof(from);
            ssize_t n = recvfrom(fd, packet, sizeof(packet), 0, reinterpret_cast<sockaddr*>(&from), &length);
            // Loopback shows each datagram twice; the outgoing copy counts.
            if (n < 28 || from.sll_pkttype != PACKET_OUTGOING || from.sll_protocol != htons(ETH_P_IP) ||
                (packet[0] >> 4) != 4 || packet[9] != 17)
                continue;
            size_t header = static_cast<size_t>(packet[0] & 0x0F) * 4;
            if (static_cast<size_t>(n) < header + 8)
                continue;
            uint16_t source = static_cast<uint16_t>(packet[header] << 8 | packet[header + 1]);
            uint16_t destination = static_cast<uint16_t>(packet[header + 2] << 8 | packet[header + 3]);
            if (source == port)
                destinations.push_back(destination);
        }
        return destinations;
    }

private:
    int fd = -1;
};

TEST_F(ListingE2E, WithoutAMasterOnlyRepliesLeave)
{
    UdpCapture capture(static_cast<uint16_t>(server.Port()));
    if (!capture.Ok())
        GTEST_SKIP() << "no packet capture right here";
    StartServer();
    ListingQueryClient client(port);
    Listing listing = Query(client);
    EXPECT_EQ(listing.Rule("hostname"), "Listing Test");
    std::vector<uint16_t> destinations = capture.FromPort(port, 1500);
    ASSERT_FALSE(destinations.empty());
    for (uint16_t destination : destinations)
        EXPECT_EQ(destination, client.OwnPort());
    EXPECT_EQ(Find(server.Output(), "GameSpy Init Error"), std::string::npos) << server.Output();
}

// A master on 127.0.0.1 that only listens: the next heartbeat's bytes, or
// empty.
std::string NextHeartbeat(ListingQueryClient& master, int timeoutMs)
{
    std::vector<Bytes> got = master.Receive(timeoutMs, 1);
    return got.empty() ? "" : std::string(got[0].begin(), got[0].end());
}

TEST_F(ListingE2E, AMasterGetsHeartbeatsAtStartAndOnModeChanges)
{
    ListingQueryClient master(0);
    StartServer("ListingMaster = \"127.0.0.1:" + std::to_string(master.OwnPort()) + "\"\n");
    std::string first = NextHeartbeat(master, 10000);
    ASSERT_GE(first.size(), 5u);
    EXPECT_EQ(first[0], '\x03');
    // Already what the scripts set with the map, not the record's defaults.
    EXPECT_NE(Find(first, Texts({"hostname", "Listing Test"})), std::string::npos) << first;
    EXPECT_NE(Find(first, Texts({"mapname", "DM_Sacred"})), std::string::npos) << first;
    EXPECT_NE(Find(first, Texts({"gametype", "Free For All"})), std::string::npos) << first;
    EXPECT_NE(Find(first, Texts({"maxplayers", "8"})), std::string::npos) << first;
    // The demo sets no version: empty, not the record's "0.0".
    EXPECT_NE(Find(first, Texts({"gamever", ""})), std::string::npos) << first;
    EXPECT_NE(Find(first, Texts({"gamemode", "closedwaiting"})), std::string::npos);
    EXPECT_NE(Find(first, Texts({"level", "12"})), std::string::npos);
    EXPECT_NE(Find(first, Texts({"statechanged"})), std::string::npos);
    EXPECT_EQ(first.back(), '\0');

    Run("run GAMESPY.SetGameMode(2)");
    std::string changed = NextHeartbeat(master, 10000);
    ASSERT_GE(changed.size(), 5u);
    EXPECT_EQ(changed[0], '\x03');
    EXPECT_EQ(changed.substr(1, 4), first.substr(1, 4)) << "the same instance key";
    EXPECT_NE(Find(changed, Texts({"gamemode", "openplaying"})), std::string::npos);
    EXPECT_NE(Find(changed, Texts({"hostname", "Listing Test"})), std::string::npos);
    EXPECT_NE(Find(changed, Texts({"statechanged", "1"})), std::string::npos);
    // Queries are still answered.
    ListingQueryClient client(port);
    EXPECT_EQ(Query(client).Rule("gamemode"), "openplaying");
}

// A master answers a heartbeat with FE FD, a message type and the instance
// key. Answered, the kit stays quiet; a heartbeat left unanswered for 3 s is
// reported through DuskMenu_MultiplayerErrorCallback (kind 0), and the
// server goes on answering queries and sending heartbeats.
TEST_F(ListingE2E, AMasterThatLeavesAHeartbeatUnansweredIsReportedAndReportingGoesOn)
{
    ListingQueryClient master(0);
    StartServer("ListingMaster = \"127.0.0.1:" + std::to_string(master.OwnPort()) + "\"\n", {},
                "function DuskMenu_MultiplayerErrorCallback(code, text) MsgBox('ERROR ' .. code .. ' ' .. text) end\n");
    std::string first = NextHeartbeat(master, 10000);
    ASSERT_GE(first.size(), 5u);
    Bytes challenge = {0xFE, 0xFD, 0x01};
    challenge.insert(challenge.end(), first.begin() + 1, first.begin() + 5);
    for (char c : std::string("abcdef"))
        challenge.push_back(static_cast<uint8_t>(c));
    challenge.push_back(0);
    master.SendTo(port, challenge);
    std::this_thread::sleep_for(std::chrono::milliseconds(3500));
    Run("run GAMESPY.SetGameMode(2)");
    EXPECT_EQ(Find(server.Output(), "timeout error"), std::string::npos) << server.Output();

    ASSERT_FALSE(NextHeartbeat(master, 10000).empty());
    ASSERT_TRUE(server.WaitForOutput("ERROR 0 GameSpy timeout error!!!", 15000)) << server.Output();
    EXPECT_TRUE(server.WaitForOutput("Description: The master server did not answer the heartbeat"))
        << server.Output();
    EXPECT_EQ(Mode(), "openplaying");
    Run("run GAMESPY.SetGameMode(1)");
    EXPECT_NE(Find(NextHeartbeat(master, 10000), Texts({"gamemode", "openwaiting"})), std::string::npos);
}

// The demo as shipped, against a master that never answers (a bound socket
// that only listens): the console shows the kit's text as the engine words
// it. Before, the demo's callback dropped the text and showed only
// "Network error 0".
TEST(DemoListingE2E, TheConsoleShowsThatTheMasterDoesNotAnswer)
{
    ListingQueryClient master(0);
    ServerProcess server;
    server.WriteConfig("ListingMaster = \"127.0.0.1:" + std::to_string(master.OwnPort()) + "\"\n");
    server.Start({"+interface", "127.0.0.1"});
    ASSERT_TRUE(server.WaitForOutput("Map DM_Sacred")) << server.Output();
    ASSERT_FALSE(NextHeartbeat(master, 10000).empty());
    EXPECT_TRUE(server.WaitForOutput("GameSpy timeout error!!!", 15000)) << server.Output();
    EXPECT_TRUE(server.WaitForOutput("Description: The master server did not answer the heartbeat")) << server.Output();
    EXPECT_EQ(Find(server.Output(), "Network error"), std::string::npos) << server.Output();
    server.Type("quit\r");
    EXPECT_EQ(server.WaitForExit(), 0) << server.Output();
}

TEST_F(ListingE2E, AMasterThatDoesNotResolveLeavesTheServerUnlisted)
{
    StartServer("ListingMaster = \"no-such-master.invalid:27900\"\n");
    ASSERT_TRUE(server.WaitForOutput("ERROR GameSpy Init Error: a DNS lookup (for the master server) failed", 20000))
        << server.Output();
    // The server goes on, but answers no listing queries.
    ListingQueryClient client(port);
    const uint8_t id[4] = {1, 1, 1, 1};
    client.Send(ListingQueryClient::ThreeFlagQuery(id, true, true, true));
    EXPECT_TRUE(client.Receive(1000).empty());
}

} // namespace
