// The demo's multiplayer model on the real server: its scene file is the one
// whose checksum the build took, so a model made from it gets its ragdoll; a
// scene file changed after the build is refused and ends the server.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

#include "ServerProcess.h"

namespace {

const char kCritical[] = "Critical error: error in ragdoll hke!!!";

// The console command "mpmodel" makes a model of the multiplayer model file.
const char kMakeModel[] = R"(
local onCommand = Hud_OnConsoleCommand
function Hud_OnConsoleCommand(text)
    if text == "mpmodel" then
        DSConsole_AddMessage("mp model made: " .. tostring(ENTITY.Create(4, "mp-model-player", "mp")))
        return
    end
    onCommand(text)
end
)";

std::string ShippedScene(const ServerProcess& server)
{
    std::ifstream in(server.Root() + "/data/models/mp-model-player.hke", std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

TEST(DemoMpModelE2E, TheShippedSceneFilePassesTheCheck)
{
    ServerProcess server;
    server.WriteConfig("MaxPlayers = 8\n");
    server.AppendToLoader(kMakeModel);
    server.Start({"+interface", "127.0.0.1"});
    ASSERT_TRUE(server.WaitForOutput("Map DM_Sacred")) << server.Output();
    server.Type("mpmodel\r");
    ASSERT_TRUE(server.WaitForOutput("mp model made: ")) << server.Output();
    EXPECT_EQ(server.Output().find(kCritical), std::string::npos) << server.Output();
    server.Type("quit\r");
    EXPECT_EQ(server.WaitForExit(), 0) << server.Output();
}

TEST(DemoMpModelE2E, AChangedSceneFileEndsTheServer)
{
    ServerProcess server;
    server.WriteConfig("MaxPlayers = 8\n");
    server.AppendToLoader(kMakeModel);
    std::string scene = ShippedScene(server);
    ASSERT_FALSE(scene.empty());
    // One mass changed by a digit: still a valid scene file.
    const size_t mass = scene.find("MASS ");
    ASSERT_NE(mass, std::string::npos);
    scene[mass + 5] = scene[mass + 5] == '1' ? '2' : '1';
    server.WriteFile("data/models/mp-model-player.hke", scene);
    server.Start({"+interface", "127.0.0.1"});
    ASSERT_TRUE(server.WaitForOutput("Map DM_Sacred")) << server.Output();
    server.Type("mpmodel\r");
    EXPECT_TRUE(server.WaitForOutput(kCritical)) << server.Output();
    EXPECT_GE(server.WaitForExit(), 0) << "the server kept running: " << server.Output();
}

} // namespace
