// The server's configuration file as an administrator meets it: lines the
// server cannot read, values that would run code, a save that cannot be
// written, and the map list on the command line.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "ListingQueryClient.h"
#include "ServerProcess.h"
#include "TestClient.h"

namespace {

std::string ReadConfig(const ServerProcess& server)
{
    std::ifstream in(server.Root() + "/Bin/config.ini", std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The console shows the map once start-up, and its save, are done.
const char* const StartedLine = "Map DM_Sacred";

TEST(ConfigE2E, UnreadableLinesAreWarnedAboutAndKeptThroughEverySave)
{
    ServerProcess server;
    server.WriteConfig("ServerName = My Server\nMaxPlayers = 12 -- for the weekend\n");
    server.Start();
    ASSERT_TRUE(server.WaitForOutput(StartedLine)) << server.Output();
    EXPECT_NE(server.Output().find("Cannot read line 1 of config.ini, kept as it is: ServerName = My Server"),
              std::string::npos)
        << server.Output();
    EXPECT_NE(server.Output().find("Cannot read line 2 of config.ini, kept as it is: MaxPlayers = 12 -- for the weekend"),
              std::string::npos)
        << server.Output();
    std::string started = ReadConfig(server);
    EXPECT_NE(started.find("\nServerName = My Server\n"), std::string::npos) << started;
    EXPECT_NE(started.find("\nMaxPlayers = 12 -- for the weekend\n"), std::string::npos) << started;

    server.Type("quit\r");
    EXPECT_EQ(server.WaitForExit(), 0) << server.Output();
    std::string stopped = ReadConfig(server);
    EXPECT_NE(stopped.find("\nServerName = My Server\n"), std::string::npos) << stopped;
    EXPECT_NE(stopped.find("\nMaxPlayers = 12 -- for the weekend\n"), std::string::npos) << stopped;
    EXPECT_NE(stopped.find("ServerPort = " + std::to_string(server.Port()) + "\n"), std::string::npos) << stopped;
}

// A file saved by an editor that starts it with a UTF-8 byte-order mark:
// the first setting is read like any other. Before, its line was named as
// unreadable, the limit of 16 held, and the line went to the end of the
// saved file, still unread.
TEST(ConfigE2E, ByteOrderMarkBeforeTheFirstSettingIsSkipped)
{
    ServerProcess server;
    server.WriteConfig("\xEF\xBB\xBFMaxPlayers = 12\r\nServerName = \"Marked\"\r\n");
    server.Start();
    ASSERT_TRUE(server.WaitForOutput(StartedLine)) << server.Output();
    EXPECT_EQ(server.Output().find("Cannot read line"), std::string::npos) << server.Output();
    server.Type("status\r");
    EXPECT_TRUE(server.WaitForOutput("Players: 0/12 ")) << server.Output();
    server.Type("quit\r");
    EXPECT_EQ(server.WaitForExit(), 0) << server.Output();
    std::string saved = ReadConfig(server);
    EXPECT_EQ(saved.find("\xEF\xBB\xBF"), std::string::npos) << saved;
    size_t at = saved.find("\nMaxPlayers = 12\n");
    EXPECT_NE(at, std::string::npos) << saved;
    EXPECT_EQ(saved.find("MaxPlayers = 12", at + 2), std::string::npos) << saved;
    EXPECT_NE(saved.find("\nServerName = \"Marked\"\n"), std::string::npos) << saved;
}

// A value that is code is refused, not run: this one would never end.
TEST(ConfigE2E, CodeInAValueIsRefusedWithoutRunning)
{
    const std::string line = "ServerMapsFFA = { (function() while true do end end)() }";
    ServerProcess server;
    server.WriteConfig(line + "\n");
    server.Start();
    ASSERT_TRUE(server.WaitForOutput(StartedLine)) << server.Output();
    EXPECT_NE(server.Output().find("kept as it is: " + line), std::string::npos) << server.Output();
    EXPECT_NE(ReadConfig(server).find("\n" + line + "\n"), std::string::npos) << ReadConfig(server);
}

// The save goes through config.ini.tmp; a directory in its place makes the
// write fail even for the superuser.
TEST(ConfigE2E, FailedSaveIsWarnedAboutAndTheFileKept)
{
    ServerProcess server;
    server.WriteConfig("MaxPlayers = 5\n");
    std::string written = ReadConfig(server);
    server.WriteFile("Bin/config.ini.tmp/blocker", "");
    server.Start();
    ASSERT_TRUE(server.WaitForOutput("Cannot save the settings to config.ini: ")) << server.Output();
    EXPECT_EQ(ReadConfig(server), written);
    server.Type("quit\r");
    // The quit's save fails as well: a failure, as the status says.
    EXPECT_EQ(server.WaitForExit(), 1) << server.Output();
    EXPECT_EQ(ReadConfig(server), written);
}

// Reports what the Engine received, then ends the server deliberately.
const char* const ReportLevelAndExit = R"(
function Game:LoadLevel(name)
    MsgBox("map=" .. name .. " port=" .. tostring(DuskMenu.port))
    Exit()
end
)";

// A first map that is no name (a number, an empty text) starts the default
// map, and the configured port still reaches the Engine.
TEST(ConfigE2E, FirstMapThatIsNoNameStartsTheDefaultMapOnTheConfiguredPort)
{
    for (const char* maps : {"{ 7, \"Hall\" }", "{ \"\", \"Hall\" }"}) {
        ServerProcess server;
        server.WriteConfig(std::string("ServerMapsFFA = ") + maps + "\n");
        server.AppendToLoader(ReportLevelAndExit);
        server.Start();
        EXPECT_EQ(server.WaitForExit(), 0) << server.Output();
        EXPECT_NE(server.Output().find("Script Message: map=DM_Sacred port=" + std::to_string(server.Port())),
                  std::string::npos)
            << maps << "\n"
            << server.Output();
    }
}

// How long to wait for each of that many servers started side by side:
// they start, and compete for the machine, all at once.
int SideBySideWaitMs(size_t servers)
{
    return 30000 + 3000 * static_cast<int>(servers);
}

// One server per config.ini text, each with the script appended to its
// loader, started together so that a table of cases costs one start-up.
std::vector<std::unique_ptr<ServerProcess>> StartSideBySide(const std::vector<std::string>& configs,
                                                            const char* loaderScript)
{
    std::vector<std::unique_ptr<ServerProcess>> servers;
    for (const std::string& config : configs) {
        servers.push_back(std::make_unique<ServerProcess>());
        servers.back()->WriteConfig(config);
        servers.back()->AppendToLoader(loaderScript);
        servers.back()->Start();
    }
    return servers;
}

// A first map that is not one word of the command line would add options of
// its own or join the rest of the line into one word: it is refused by name
// and the default map starts. The servers of the table run side by side.
TEST(ConfigE2E, MapNameThatIsNotOneWordIsRefusedByName)
{
    struct Case {
        const char* configured;  // as config.ini writes it
        const char* name;        // as the warning shows it
    };
    const Case cases[] = {
        {R"("DM_Sacred +password secret")", "DM_Sacred +password secret"},
        {R"("DM\"Sacred")", "DM\"Sacred"},
        {R"("DM_Sacred\009+private")", "DM_Sacred\t+private"},
        {R"("+password")", "+password"},
        {R"("-game")", "-game"},
    };
    std::vector<std::string> configs;
    for (const Case& c : cases)
        configs.push_back(std::string("ServerMapsFFA = { ") + c.configured + ", \"Hall\" }\n");
    std::vector<std::unique_ptr<ServerProcess>> servers = StartSideBySide(configs, ReportLevelAndExit);
    for (size_t i = 0; i < servers.size(); ++i) {
        ServerProcess& server = *servers[i];
        SCOPED_TRACE(cases[i].name);
        EXPECT_EQ(server.WaitForExit(SideBySideWaitMs(servers.size())), 0) << server.Output();
        EXPECT_NE(server.Output().find(std::string("WARNING: Map name refused, it is not a single word: \"") +
                                       cases[i].name + "\" in ServerMapsFFA; starting DM_Sacred"),
                  std::string::npos)
            << server.Output();
        EXPECT_NE(server.Output().find("Script Message: map=DM_Sacred port=" + std::to_string(server.Port())),
                  std::string::npos)
            << server.Output();
    }
}

// The words of a refused map name never reach the Engine: no password is
// set, so a client without one is let in.
TEST(ConfigE2E, MapNameCannotSetAPassword)
{
    ServerProcess server;
    server.WriteConfig("ServerMapsFFA = { \"DM_Sacred +password secret\" }\n");
    server.Start({"+interface", "127.0.0.1"});
    ASSERT_TRUE(server.WaitForOutput(StartedLine)) << server.Output();
    TestClient client(NetAddress(htonl(INADDR_LOOPBACK), static_cast<uint16_t>(server.Port())), LoopbackAddress(1));
    EXPECT_TRUE(client.Handshake("nv2", "", "")) << "rejected with " << client.lastError << "\n" << server.Output();
    client.Close();
    server.Type("quit\r");
    EXPECT_EQ(server.WaitForExit(), 0) << server.Output();
}

// A port outside 1..65535 would wrap to another one (92596 to 27060): it is
// refused by its value and the default port 3455 reaches the Engine. The
// Engine's port is read before the socket opens, so a default port taken by
// something else on this machine does not matter here.
const char* const ReportPortAndExit = R"(
function Game:Init()
    MsgBox("port=" .. tostring(DuskMenu.port))
    Exit()
end
)";

TEST(ConfigE2E, PortOutsideTheRangeIsRefusedByItsValue)
{
    struct Case {
        const char* configured;
        const char* shown;
    };
    const Case ports[] = {{"92596", "92596"}, {"0", "0"}, {"-1", "-1"}, {"65536", "65536"}, {"1e300", "1e+300"}};
    std::vector<std::string> configs;
    for (const Case& port : ports)
        configs.push_back(std::string("ServerPort = ") + port.configured + "\n");
    std::vector<std::unique_ptr<ServerProcess>> servers = StartSideBySide(configs, ReportPortAndExit);
    for (size_t i = 0; i < servers.size(); ++i) {
        ServerProcess& server = *servers[i];
        SCOPED_TRACE(ports[i].configured);
        EXPECT_EQ(server.WaitForExit(SideBySideWaitMs(servers.size())), 0) << server.Output();
        EXPECT_NE(server.Output().find(std::string("WARNING: ServerPort ") + ports[i].shown +
                                       " is outside 1..65535; using 3455"),
                  std::string::npos)
            << server.Output();
        EXPECT_NE(server.Output().find("Script Message: port=3455"), std::string::npos) << server.Output();
    }
}

// Whether a warning names the setting: "WARNING: <key> ".
bool WarnsAbout(const ServerProcess& server, const std::string& key)
{
    return server.Output().find("WARNING: " + key + " ") != std::string::npos;
}

// A rule of the second listing service's status answer (port + 123, "s"):
// its fields are each a length byte (the length plus one) and the text, the
// rules key, value, key, value. "<missing>" when the answer has none.
std::string SecondListingRule(int gamePort, const std::string& key)
{
    ListingQueryClient browser(static_cast<uint16_t>(gamePort + 123));
    browser.Send({'s'});
    std::vector<ListingQueryClient::Bytes> answers = browser.Receive(2000, 1);
    if (answers.empty())
        return "<no answer>";
    const std::string answer(answers[0].begin(), answers[0].end());
    const std::string field = std::string(1, static_cast<char>(key.size() + 1)) + key;
    size_t at = answer.find(field);
    if (at == std::string::npos || at + field.size() >= answer.size())
        return "<missing>";
    size_t length = static_cast<unsigned char>(answer[at + field.size()]);
    if (length == 0)
        return "<missing>";
    return answer.substr(at + field.size() + 1, length - 1);
}

// Every player limit is taken or refused aloud, and the limit that holds is
// what status and both listings show, what the handshake enforces and what
// the file keeps.
// Client ids run 0..254, so 0..255 players can be enforced; 0 leaves no
// player slot while the spectators' slot stays open. A quoted number is that
// number; a boolean, a list or a text is refused by its value, and a
// fraction gives its whole part. Before: "0" and "300" slipped past the
// check (0/0 with every client refused, 0/300 with 255 let in), true and
// { 3 } stopped the start, 2.9 became 2 unannounced, and 0 was refused.
TEST(ConfigE2E, PlayerLimitIsTakenOrRefusedByItsValueAndWhatHoldsIsShown)
{
    struct Case {
        const char* configured;  // as config.ini writes it
        const char* warning;     // after "WARNING: MaxPlayers "; null: none
        int limit;               // what holds
    };
    const Case limits[] = {
        {"0", nullptr, 0},
        {"\"0\"", nullptr, 0},
        {"\"12\"", nullptr, 12},
        {"0x10", nullptr, 16},
        {"\"300\"", "\"300\" is outside 0..255; using 16", 16},
        {"true", "true is not a number; using 16", 16},
        {"{ 3 }", "{ 3 } is not a number; using 16", 16},
        {"\"abc\"", "\"abc\" is not a number; using 16", 16},
        {"2.9", "2.9 is not a whole number; using 2", 2},
        {"1e20", "1e+20 is outside 0..255; using 16", 16},
        {"-3", "-3 is outside 0..255; using 16", 16},
        {"4294967297", "4294967297 is outside 0..255; using 16", 16},
        {"256", "256 is outside 0..255; using 16", 16},
    };
    std::vector<std::string> configs;
    for (const Case& limit : limits)
        configs.push_back(std::string("MaxPlayers = ") + limit.configured + "\n");
    std::vector<std::unique_ptr<ServerProcess>> servers = StartSideBySide(configs, "");
    for (size_t i = 0; i < servers.size(); ++i) {
        ServerProcess& server = *servers[i];
        const Case& c = limits[i];
        SCOPED_TRACE(c.configured);
        ASSERT_TRUE(server.WaitForOutput(StartedLine, SideBySideWaitMs(servers.size()))) << server.Output();
        if (c.warning)
            EXPECT_NE(server.Output().find(std::string("WARNING: MaxPlayers ") + c.warning), std::string::npos)
                << server.Output();
        else
            EXPECT_FALSE(WarnsAbout(server, "MaxPlayers")) << server.Output();
        server.Type("status\r");
        EXPECT_TRUE(server.WaitForOutput("Players: 0/" + std::to_string(c.limit) + " ",
                                         SideBySideWaitMs(servers.size())))
            << server.Output();

        // One address each, so that the per-address limit stays out of it.
        NetAddress at(htonl(INADDR_LOOPBACK), static_cast<uint16_t>(server.Port()));
        std::vector<std::unique_ptr<TestClient>> clients;
        for (int n = 0; n <= c.limit; ++n)
            clients.push_back(std::make_unique<TestClient>(at, LoopbackAddress(static_cast<uint32_t>(n + 1))));
        for (int n = 0; n < c.limit; ++n)
            EXPECT_TRUE(clients[n]->Handshake("nv2", "", "")) << "client " << n << " refused with "
                                                              << clients[n]->lastError;
        EXPECT_FALSE(clients[c.limit]->Handshake("nv2", "", ""));
        EXPECT_EQ(clients[c.limit]->lastError, 6);
        // The listings report the limit that holds.
        ListingQueryClient browser(static_cast<uint16_t>(server.Port()));
        const uint8_t id[4] = {1, 2, 3, 4};
        browser.Send(ListingQueryClient::ThreeFlagQuery(id, true, false, false));
        std::vector<ListingQueryClient::Bytes> answers = browser.Receive(2000, 1);
        ListingQueryClient::Listing listing;
        EXPECT_TRUE(answers.size() == 1 &&
                    ListingQueryClient::ParseThreeFlag(answers[0], true, false, false, listing));
        EXPECT_EQ(listing.Rule("maxplayers"), std::to_string(c.limit));
        EXPECT_EQ(SecondListingRule(server.Port(), "maxplayers"), std::to_string(c.limit));
        EXPECT_EQ(SecondListingRule(server.Port(), "cfg_maxplayers"), std::to_string(c.limit));
        // The spectators' one slot is counted apart from the players'.
        TestClient spectator(at, LoopbackAddress(300));
        spectator.asSpectator = true;
        EXPECT_TRUE(spectator.Handshake("nv2", "", "")) << "spectator refused with " << spectator.lastError;
        spectator.Close();
        for (auto& client : clients)
            client->Close();
        server.Type("quit\r");
        EXPECT_EQ(server.WaitForExit(SideBySideWaitMs(servers.size())), 0) << server.Output();
        // What held is what the file now says.
        EXPECT_NE(ReadConfig(server).find("\nMaxPlayers = " + std::to_string(c.limit) + "\n"), std::string::npos)
            << ReadConfig(server);
    }
}

// Every other number the server takes from the configuration is taken or
// refused the same way: named with its value and the value used, and that
// value is what the saved file holds after quit. Before, each was taken
// silently (wrapped to 32 bits, clamped or turned into "no limit"), one of
// another type was passed over unnamed and saved as it was, and a boolean
// frag limit stopped the start.
TEST(ConfigE2E, NumbersOutsideWhatTheServerCanEnforceAreRefusedByTheirValue)
{
    struct Case {
        const char* line;
        const char* warning;  // after "WARNING: "; null: none about the key
        const char* saved;
    };
    const Case cases[] = {
        {"ServerFPS = 1e20", "ServerFPS 1e+20 is outside 30..120; using 120", "ServerFPS = 120"},
        {"ServerFPS = -3", "ServerFPS -3 is outside 30..120; using 30", "ServerFPS = 30"},
        {"MaxSpectators = 4294967297", "MaxSpectators 4294967297 is outside 0..255; using 1", "MaxSpectators = 1"},
        {"MaxClientsPerAddress = -3", "MaxClientsPerAddress -3 is outside 0..255; using 4", "MaxClientsPerAddress = 4"},
        {"NetcodeServerFramerate = 4294967297", "NetcodeServerFramerate 4294967297 is outside 1..1000; using 25",
         "NetcodeServerFramerate = 25"},
        {"NetcodeServerFramerate = 0", "NetcodeServerFramerate 0 is outside 1..1000; using 25",
         "NetcodeServerFramerate = 25"},
        {"NetcodeLocalPlayerSynchroEveryNFrames = -3",
         "NetcodeLocalPlayerSynchroEveryNFrames -3 is outside 0..2147483647; using 0",
         "NetcodeLocalPlayerSynchroEveryNFrames = 0"},
        {"NetcodeMaxPlayerActionsPassed = 1e20", "NetcodeMaxPlayerActionsPassed 1e+20 is outside 1..50; using 50",
         "NetcodeMaxPlayerActionsPassed = 50"},
        {"NetcodeMinUpstreamFrameSize = -3", "NetcodeMinUpstreamFrameSize -3 is outside 0..1300; using 0",
         "NetcodeMinUpstreamFrameSize = 0"},
        {"NetcodeStatsUpdateDelay = 4294967297", "NetcodeStatsUpdateDelay 4294967297 is outside 1..65535; using 1000",
         "NetcodeStatsUpdateDelay = 1000"},
        {"NetcodeStatsNumberToAverageFrom = -3", "NetcodeStatsNumberToAverageFrom -3 is outside 1..1023; using 1",
         "NetcodeStatsNumberToAverageFrom = 1"},
        {"ListingReplyBytesPerSecond = 1e20",
         "ListingReplyBytesPerSecond 1e+20 is outside 1..1000000000; using 65536",
         "ListingReplyBytesPerSecond = 65536"},
        {"NetcodeEnemyPredictionInterpolationFactor = -3",
         "NetcodeEnemyPredictionInterpolationFactor -3 is outside 0..1; using 0",
         "NetcodeEnemyPredictionInterpolationFactor = 0"},
        // Of another type: a quoted number is that number; anything else is
        // refused by its value.
        {"ServerFPS = \"60\"", nullptr, "ServerFPS = 60"},
        {"ServerFPS = \"fast\"", "ServerFPS \"fast\" is not a number; using 45", "ServerFPS = 45"},
        {"NetcodeServerFramerate = true", "NetcodeServerFramerate true is not a number; using 25",
         "NetcodeServerFramerate = 25"},
        {"MaxSpectators = { 2, \"x\" }", "MaxSpectators { 2, \"x\" } is not a number; using 1", "MaxSpectators = 1"},
        {"MaxSpectators = \"0x2\"", nullptr, "MaxSpectators = 2"},
        {"NetcodeStatsUpdateDelay = \"2.5\"", "NetcodeStatsUpdateDelay \"2.5\" is not a whole number; using 2",
         "NetcodeStatsUpdateDelay = 2"},
        {"NetcodeEnemyPredictionInterpolationFactor = \"0.5\"", nullptr,
         "NetcodeEnemyPredictionInterpolationFactor = 0.5"},
        {"NetcodeEnemyPredictionInterpolationFactor = false",
         "NetcodeEnemyPredictionInterpolationFactor false is not a number; using 0",
         "NetcodeEnemyPredictionInterpolationFactor = 0"},
        // The game's limits, which the listings report.
        {"FragLimit = true", "FragLimit true is not a number; using 20", "FragLimit = 20"},
        {"TimeLimit = \"30\"", nullptr, "TimeLimit = 30"},
    };
    std::vector<std::string> configs;
    for (const Case& c : cases)
        configs.push_back(std::string(c.line) + "\n");
    std::vector<std::unique_ptr<ServerProcess>> servers = StartSideBySide(configs, "");
    for (size_t i = 0; i < servers.size(); ++i) {
        ServerProcess& server = *servers[i];
        SCOPED_TRACE(cases[i].line);
        ASSERT_TRUE(server.WaitForOutput(StartedLine, SideBySideWaitMs(servers.size()))) << server.Output();
        const std::string key(cases[i].line, std::strchr(cases[i].line, ' '));
        if (cases[i].warning)
            EXPECT_NE(server.Output().find(std::string("WARNING: ") + cases[i].warning), std::string::npos)
                << server.Output();
        else
            EXPECT_FALSE(WarnsAbout(server, key)) << server.Output();
        server.Type("quit\r");
        EXPECT_EQ(server.WaitForExit(SideBySideWaitMs(servers.size())), 0) << server.Output();
        EXPECT_NE(ReadConfig(server).find(std::string("\n") + cases[i].saved + "\n"), std::string::npos)
            << ReadConfig(server);
    }
}

// Four clients a machine, whatever number past 32 bits the file gives:
// 4294967297 held one (its low 32 bits) before.
TEST(ConfigE2E, ClientsPerAddressPastThirtyTwoBitsKeepTheDefault)
{
    ServerProcess server;
    server.WriteConfig("MaxClientsPerAddress = 4294967297\n");
    server.Start();
    ASSERT_TRUE(server.WaitForOutput(StartedLine)) << server.Output();
    EXPECT_NE(server.Output().find("WARNING: MaxClientsPerAddress 4294967297 is outside 0..255; using 4"),
              std::string::npos)
        << server.Output();
    NetAddress at(htonl(INADDR_LOOPBACK), static_cast<uint16_t>(server.Port()));
    std::vector<std::unique_ptr<TestClient>> clients;
    for (int c = 0; c < 5; ++c)
        clients.push_back(std::make_unique<TestClient>(at, LoopbackAddress(7)));
    for (int c = 0; c < 4; ++c)
        EXPECT_TRUE(clients[c]->Handshake("nv2", "", "")) << "client " << c << " refused with "
                                                          << clients[c]->lastError;
    EXPECT_FALSE(clients[4]->Handshake("nv2", "", ""));
    EXPECT_EQ(clients[4]->lastError, 6);
    for (auto& client : clients)
        client->Close();
    server.Type("quit\r");
    EXPECT_EQ(server.WaitForExit(), 0) << server.Output();
}

// Numbers the server cannot hold (too many digits, an infinity, no number at
// all) are lines it cannot read: each is named, kept as written through
// every save, and the next start reads the file the same way. Before, the
// 400 digits (and the others that read as infinity) were saved as "inf",
// which no start could read, and the administrator's line was gone.
TEST(ConfigE2E, NumbersTooLargeToHoldSurviveQuitAsWritten)
{
    const std::string lines[] = {
        "FragLimit = 1" + std::string(399, '0'),
        "TimeLimit = -1e400",
        "WarmUpTime = 0x1p99999",
        "CaptureLimit = inf",
        "WeaponRespawnTime = nan",
        "ServerMapsTDM = { \"DM_Sacred\", 1e999 }",
    };
    std::string text;
    for (const std::string& line : lines)
        text += line + "\n";

    ServerProcess first;
    first.WriteConfig(text);
    first.Start();
    ASSERT_TRUE(first.WaitForOutput(StartedLine)) << first.Output();
    // The console wraps the long line: its start is enough to name it.
    for (size_t i = 0; i < std::size(lines); ++i)
        EXPECT_NE(first.Output().find("Cannot read line " + std::to_string(i + 1) + " of config.ini, kept as it is: " +
                                      lines[i].substr(0, 40)),
                  std::string::npos)
            << lines[i] << "\n"
            << first.Output();
    first.Type("quit\r");
    EXPECT_EQ(first.WaitForExit(), 0) << first.Output();
    std::string saved = ReadConfig(first);
    for (const std::string& line : lines)
        EXPECT_NE(saved.find("\n" + line + "\n"), std::string::npos) << line << "\n" << saved;
    for (const char* written : {"FragLimit = inf", "TimeLimit = -inf", "WarmUpTime = inf", "\"DM_Sacred\", inf"})
        EXPECT_EQ(saved.find(written), std::string::npos) << saved;
    // The settings themselves keep their defaults.
    EXPECT_NE(saved.find("\nFragLimit = 20\n"), std::string::npos) << saved;

    // The next start (on a port of its own) reads the saved file as the
    // first read the original, and keeps the lines again.
    std::string withoutPort;
    std::istringstream savedLines(saved);
    for (std::string line; std::getline(savedLines, line);) {
        if (line.rfind("ServerPort = ", 0) != 0)
            withoutPort += line + "\n";
    }
    ServerProcess next;
    next.WriteConfig(withoutPort);
    next.Start();
    ASSERT_TRUE(next.WaitForOutput(StartedLine)) << next.Output();
    for (const std::string& line : lines)
        EXPECT_NE(next.Output().find("kept as it is: " + line.substr(0, 40)), std::string::npos)
            << line << "\n"
            << next.Output();
    next.Type("quit\r");
    EXPECT_EQ(next.WaitForExit(), 0) << next.Output();
    for (const std::string& line : lines)
        EXPECT_NE(ReadConfig(next).find("\n" + line + "\n"), std::string::npos) << line << "\n" << ReadConfig(next);
}

// A setting a script turned into a NaN cannot be written as a number the
// server reads: the line it was read from is saved instead, and the admin
// is told. Before, "RoundsToWin = nan" (or "-nan") replaced it. The setting
// is the script's own: a number the server reads is refused when read.
const char* const SpoilRoundsToWin = R"(
local init = Game.Init
function Game:Init()
    init(self)
    Cfg.RoundsToWin = 0/0
end
)";

TEST(ConfigE2E, SettingAScriptSpoiledIsSavedAsItWasRead)
{
    ServerProcess server;
    server.WriteConfig("RoundsToWin = 5\n");
    server.AppendToLoader(SpoilRoundsToWin);
    server.Start();
    ASSERT_TRUE(server.WaitForOutput(StartedLine)) << server.Output();
    EXPECT_TRUE(server.WaitForOutput("it would not read back; kept as it was: RoundsToWin = 5")) << server.Output();
    server.Type("quit\r");
    EXPECT_EQ(server.WaitForExit(), 0) << server.Output();
    std::string saved = ReadConfig(server);
    EXPECT_NE(saved.find("\nRoundsToWin = 5\n"), std::string::npos) << saved;
    EXPECT_EQ(saved.find("nan"), std::string::npos) << saved;
}

// A port another program holds: the server names the port and the system's
// reason before it gives up.
TEST(ConfigE2E, PortInUseIsNamedWithTheReason)
{
    ServerProcess server;
    int holder = socket(AF_INET, SOCK_DGRAM, 0);
    ASSERT_GE(holder, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_ANY);
    address.sin_port = htons(static_cast<uint16_t>(server.Port()));
    ASSERT_EQ(bind(holder, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    server.Start();
    EXPECT_NE(server.WaitForExit(), 0) << server.Output();
    close(holder);
    EXPECT_NE(server.Output().find("Net Init Error: Failed to bind socket on port " + std::to_string(server.Port()) +
                                   ": Address already in use"),
              std::string::npos)
        << server.Output();
    EXPECT_NE(server.Output().find("Server initialization failed!"), std::string::npos) << server.Output();
}

} // namespace
