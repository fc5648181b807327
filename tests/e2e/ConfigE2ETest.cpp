// The server's configuration file as an administrator meets it: lines the
// server cannot read, values that would run code, a save that cannot be
// written, and the map list on the command line.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "ServerProcess.h"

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

} // namespace
