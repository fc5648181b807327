// The server's configuration file as an administrator meets it: lines the
// server cannot read, values that would run code, a save that cannot be
// written, and the map list on the command line.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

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
    EXPECT_EQ(server.WaitForExit(), 0) << server.Output();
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
        EXPECT_EQ(server.WaitForExit(), 0) << server.Output();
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
        EXPECT_EQ(server.WaitForExit(), 0) << server.Output();
        EXPECT_NE(server.Output().find(std::string("WARNING: ServerPort ") + ports[i].shown +
                                       " is outside 1..65535; using the default port 3455"),
                  std::string::npos)
            << server.Output();
        EXPECT_NE(server.Output().find("Script Message: port=3455"), std::string::npos) << server.Output();
    }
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
