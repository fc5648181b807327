#include <arpa/inet.h>
#include <gtest/gtest.h>

#include <csignal>
#include <fstream>
#include <sstream>
#include <string>

#include "DemoServerFixture.h"
#include "TestClient.h"

namespace {

// Voluntary context switches of the program's main thread so far.
long VoluntarySwitches(pid_t pid)
{
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("voluntary_ctxt_switches:", 0) == 0)
            return std::stol(line.substr(line.find(':') + 1));
    }
    return -1;
}

// Lets the run go on for a while without waiting for anything in particular.
void Idle(ServerProcess& server, int milliseconds)
{
    server.WaitForOutput("text that never comes", milliseconds);
}

TEST(AdminE2E, DamagedLevelShowsOnTheConsoleAndInStatus)
{
    ServerProcess server;
    // A loose level file wins over the levels pack.
    server.WriteFile("data/levels/dm_sacred/dm_sacred.mpk", "this is not a level");
    server.Start();
    ASSERT_TRUE(server.WaitForOutput("Map DM_Sacred failed to load")) << server.Output();
    // A console line, written once: never a raw print over the screen, nor
    // again at each redraw.
    Idle(server, 1000);
    EXPECT_EQ(CountOf(server.Output(), "Level file damaged: "), 1u) << server.Output();
    server.Type("status\r");
    EXPECT_TRUE(server.WaitForOutput("Map: DM_Sacred (failed to load)")) << server.Output();
    server.Type("quit\r");
    EXPECT_EQ(server.WaitForExit(), 0);
}

TEST(AdminE2E, DamagedScriptsPackIsNamed)
{
    ServerProcess server;
    server.WriteFile("data/lscripts.pak", "garbage where the scripts should be");
    server.Start();
    EXPECT_TRUE(server.WaitForOutput("Pack damaged: ../data/lscripts.pak")) << server.Output();
    // Without its scripts the server cannot run; it ends on its own.
    EXPECT_GE(server.WaitForExit(), 0);
}

// The demo game with the versions a test client speaks, and a word when the
// game closes.
const char* const ClientHooks = R"(
DH_VERSION = "1.4"
DH_NETVERSION = "dn7"
local close = Game.Close
function Game:Close()
    close(self)
    MsgBox("GAME CLOSED")
end
)";

TEST(AdminE2E, StopSignalsEndTheServerAsQuitDoes)
{
    for (int signal : {SIGTERM, SIGINT, SIGHUP}) {
        SCOPED_TRACE(strsignal(signal));
        ServerProcess server;
        server.AppendToLoader(ClientHooks);
        server.Start({"+interface", "127.0.0.1"});
        ASSERT_TRUE(server.WaitForOutput("Map DM_Sacred (")) << server.Output();
        TestClient client(NetAddress(htonl(INADDR_LOOPBACK), static_cast<uint16_t>(server.Port())));
        ASSERT_TRUE(client.Handshake("1.4nv2", "dn7", "")) << client.lastError << server.Output();
        client.Open();
        ASSERT_TRUE(client.WaitForPlaying(20000)) << server.Output();

        // The start-up save is done; a new file proves the save at the stop.
        server.RemoveFile("Bin/config.ini");
        size_t before = server.Output().size();
        server.Signal(signal);
        EXPECT_EQ(server.WaitForExit(), 0) << server.Output();
        EXPECT_TRUE(server.FileExists("Bin/config.ini"));
        std::string after = server.Output().substr(before);
        EXPECT_NE(after.find("Script Message: GAME CLOSED"), std::string::npos) << after;
        // The terminal is back on its normal screen.
        EXPECT_NE(after.find("\x1b[?1049l"), std::string::npos) << after;

        client.Pump(500);
        EXPECT_TRUE(client.closedByServer);
    }
}

TEST(AdminE2E, BrokenPipeIsIgnored)
{
    ServerProcess server;
    server.Start();
    ASSERT_TRUE(server.WaitForOutput("Map DM_Sacred (")) << server.Output();
    server.Signal(SIGPIPE);
    Idle(server, 300);
    server.Type("quit\r");
    EXPECT_EQ(server.WaitForExit(), 0) << server.Output();
}

TEST(AdminE2E, HugeLineInANarrowTerminalLeavesTheServerAlive)
{
    ServerProcess server;
    // The console wraps everything at one column: these words go past it,
    // straight to the terminal.
    server.AppendToLoader(R"(
local loadLevel = Game.LoadLevel
function Game:LoadLevel(name)
    loadLevel(self, name)
    io.stderr:write("LEVEL READY\n")
end
local onCommand = Hud_OnConsoleCommand
function Hud_OnConsoleCommand(text)
    io.stderr:write("COMMAND " .. string.len(text) .. "\n")
    onCommand(text)
end
)");
    server.SetTerminalSize(24, 2);
    server.Start();
    ASSERT_TRUE(server.WaitForOutput("LEVEL READY")) << server.Output();
    server.Type(std::string(30000, 'x') + "\r");
    server.Type("ping\r");
    // The typed line stops at its limit; the echo, the unknown-command
    // answer and the next command all follow.
    EXPECT_TRUE(server.WaitForOutput("COMMAND 4", 30000)) << server.Output().substr(0, 2000);
    EXPECT_NE(server.Output().find("COMMAND 1024"), std::string::npos);
    server.Type("quit\r");
    EXPECT_EQ(server.WaitForExit(), 0);
}

TEST(AdminE2E, IdleServerWakesForItsStepsAndKeysOnly)
{
    ServerProcess server;
    server.Start();
    ASSERT_TRUE(server.WaitForOutput("Map DM_Sacred (")) << server.Output();
    Idle(server, 500);
    long before = VoluntarySwitches(server.Pid());
    Idle(server, 2000);
    long after = VoluntarySwitches(server.Pid());
    ASSERT_GE(before, 0);
    // 45 steps a second and the redraws; a 1 ms sleep loop makes ~2000.
    EXPECT_LT(after - before, 500) << after - before;
    // Keys are still handled while the server waits; an intact level
    // shows in status as just its name.
    server.Type("status\r");
    EXPECT_TRUE(server.WaitForOutput("Map: DM_Sacred  Mode:")) << server.Output();
    server.Type("quit\r");
    EXPECT_EQ(server.WaitForExit(), 0);
    EXPECT_EQ(server.Output().find("failed to load"), std::string::npos);
}

} // namespace
