#include <gtest/gtest.h>

#include "ServerProcess.h"

namespace {

// Once the level is loaded the demo rules create the player from the demo's
// generated model, let the World tick it a few steps and report.
const char* const CreatePlayerAndTick = R"(
local loadLevel = Game.LoadLevel
function Game:LoadLevel(name)
    loadLevel(self, name)
    local missing = CreatePlayer("nosuch")
    Game.testPlayer = CreatePlayer("player")
    MsgBox("player=" .. type(Game.testPlayer) .. " missing=" .. tostring(missing))
    Game.testTicks = 0
end
local tick = Game_Tick
function Game_Tick(delta)
    tick(delta)
    if Game.testTicks then
        Game.testTicks = Game.testTicks + 1
        if Game.testTicks == 10 then
            MsgBox("ticked " .. tostring(Game.testPlayer))
            Exit()
        end
    end
end
)";

TEST(PlayerModelE2E, CreatePlayerMakesThePlayerModelOfTheDemoData)
{
    ServerProcess server;
    server.AppendToLoader(CreatePlayerAndTick);
    server.Start();
    EXPECT_EQ(server.WaitForExit(), 0) << server.Output();
    const std::string& out = server.Output();
    EXPECT_NE(out.find("Script Message: player=number missing=nil"), std::string::npos) << out;
    EXPECT_NE(out.find("Script Message: ticked "), std::string::npos) << out;
    // Only the model that does not exist is reported.
    EXPECT_NE(out.find("Missing model: nosuch"), std::string::npos) << out;
    EXPECT_EQ(out.find("Missing model: player"), std::string::npos) << out;
}

} // namespace
