// The WORLD and MDL libraries on the real server: the demo's console
// command "trace" reads what a line through the level hits, the level's
// portals are listed at load, joining players run, and a fixture's table of
// cases calls every entry of both libraries with good and bad arguments.
#include "e2e/FixtureScripts.h"
#include "e2e/ServerProcess.h"
#include "TestClient.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>

namespace {

// The entity number the demo's trace line names after "hits <name> (entity ".
int HitEntity(const std::string& output, const std::string& name)
{
    const std::string wanted = "hits " + name + " (entity ";
    const size_t at = output.rfind(wanted);
    int entity = 0;
    if (at == std::string::npos || std::sscanf(output.c_str() + at + wanted.size(), "%d", &entity) != 1)
        return 0;
    return entity;
}

TEST(ScriptBindings2WorldE2E, TheTraceCommandReadsTheFloorAndThePortalsAreListedAtLoad)
{
    ServerProcess server;
    // The floor's entity number, as the scripts find it by name.
    server.AppendToLoader(R"(
local onCommand = Hud_OnConsoleCommand
function Hud_OnConsoleCommand(text)
    if text == "floor" then
        DSConsole_AddMessage("floor is entity " .. WORLD.FindEntityByName("hall_a_floor"))
        return
    end
    onCommand(text)
end
)");
    // Wide enough for a whole trace line.
    server.SetTerminalSize(24, 200);
    server.Start({"+interface", "127.0.0.1"});
    ASSERT_TRUE(server.WaitForOutput("Map DM_Sacred")) << server.Output();
    ASSERT_TRUE(server.WaitForOutput("Portals (1): door_portal")) << server.Output();
    ASSERT_TRUE(server.WaitForOutput("Anti-portals (1): pillar_antyp_antyp0")) << server.Output();

    server.Type("trace\r");
    ASSERT_TRUE(server.WaitForOutput("Trace 12.00,3.00,3.00 to 12.00,-3.00,3.00 hits hall_a_floor (entity "))
        << server.Output();
    ASSERT_TRUE(server.WaitForOutput(") at 12.00,0.00,3.00 distance 3.00 normal 0.00,1.00,0.00")) << server.Output();
    const int floor = HitEntity(server.Output(), "hall_a_floor");
    server.Type("floor\r");
    ASSERT_TRUE(server.WaitForOutput("floor is entity " + std::to_string(floor))) << server.Output();
    EXPECT_GT(floor, 0);

    // Across hall b onto the east wall, through the air, and a bad command.
    server.Type("trace 20 2 5.5 40 2 5.5\r");
    ASSERT_TRUE(server.WaitForOutput("hits wall_east (entity ")) << server.Output();
    ASSERT_TRUE(server.WaitForOutput(") at 32.00,2.00,5.50 distance 12.00 normal -1.00,")) << server.Output();
    server.Type("trace 3 3 14 3.5 3 14\r");
    ASSERT_TRUE(server.WaitForOutput("Trace 3.00,3.00,14.00 to 3.50,3.00,14.00 hits nothing")) << server.Output();
    server.Type("trace 1 2\r");
    ASSERT_TRUE(server.WaitForOutput("Usage: trace [x y z x2 y2 z2]")) << server.Output();

    server.Type("quit\r");
    EXPECT_EQ(server.WaitForExit(), 0) << server.Output();
}

TEST(ScriptBindings2WorldE2E, AJoiningPlayersModelPlaysTheRun)
{
    ServerProcess server;
    server.WriteConfig("MaxPlayers = 8\n");
    server.Start({"+interface", "127.0.0.1"});
    ASSERT_TRUE(server.WaitForOutput("Map DM_Sacred")) << server.Output();
    TestClient client(NetAddress(htonl(INADDR_LOOPBACK), static_cast<uint16_t>(server.Port())), LoopbackAddress(1));
    ASSERT_TRUE(client.Handshake("nv2", "", "")) << client.lastError << server.Output();
    client.Open();
    ASSERT_TRUE(client.WaitForPlaying(20000)) << server.Output();
    const std::string wanted = "Player " + std::to_string(client.clientId) + " plays run (animation ";
    bool seen = false;
    for (int t = 0; t < 10000 && !seen; t += 20) {
        seen = server.WaitForOutput(wanted, 20);
        client.Pump(0);
    }
    ASSERT_TRUE(seen) << server.Output();
    int animation = -1;
    const std::string& out = server.Output();
    ASSERT_EQ(std::sscanf(out.c_str() + out.find(wanted) + wanted.size(), "%d", &animation), 1);
    // Index 0 is the ragdoll pose; the run is loaded after it.
    EXPECT_GT(animation, 0);
    client.Close();
    server.Type("quit\r");
    EXPECT_EQ(server.WaitForExit(), 0) << server.Output();
}

// Every entry of WORLD and MDL with good and bad arguments on the running
// server: nothing but the argument error is raised, the checked answers hold,
// the key counts with pairs are the libraries' 76 and 72, and the server
// then quits with status 0.
TEST(ScriptBindings2WorldE2E, EveryWorldAndModelEntrySurvivesGoodAndBadArguments)
{
    const std::string fixture = FixtureText("world_mdl_cases.lua");
    ASSERT_NE(fixture.find("RunWorldMdlCases"), std::string::npos);
    ServerProcess server;
    server.AppendToLoader(fixture);
    server.SetTerminalSize(24, 200);
    server.Start({"+interface", "127.0.0.1"});
    ASSERT_TRUE(server.WaitForOutput("Map DM_Sacred")) << server.Output();
    server.Type("worldcases\r");
    ASSERT_TRUE(server.WaitForOutput("Script Message: World and model cases: WORLD=76 MDL=72 answers=15/15 failures=0 "
                                     "calls=",
                                     300000))
        << OutputTail(server.Output());
    server.Type("quit\r");
    EXPECT_EQ(server.WaitForExit(30000), 0) << OutputTail(server.Output());
}

} // namespace
