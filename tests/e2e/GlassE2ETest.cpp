#include "e2e/ServerProcess.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// The demo level's pane "glass_skylight" (2 x 2 at height 4.5 over hall a) on
// the real server: a heavy ball dropped onto it from high up breaks it
// through the pane body's collision listener. The scripts hear
// "BROKEN_GLASS" with the impact point and the frame counter, and the pane's
// fragments ("glass_skylightphys00" onwards), outside the World before,
// are in it by then.
TEST(GlassE2E, HeavyBallBreaksTheLevelsPane)
{
    ServerProcess server;
    server.AppendToLoader(R"(
-- Falling bodies here reach about 7 m/s: panes break from 2 m/s on.
Tweak = Tweak or {}
Tweak.Glass = {MinimalGlassBreakMass = 20, MinimalGlassBreakSpeed = 2, ActivationDelay = 1, ActivationSpeed = 1,
    TimeToDelete = 30, TimeToDeleteRnd = 10, ExplosionRangeModifier = 0.6}
-- FindEntityByName gives 0 for no entity.
local function Found(name)
    local e = WORLD.FindEntityByName(name)
    return e ~= nil and e ~= 0
end
local loadLevel = Game.LoadLevel
function Game:LoadLevel(name)
    loadLevel(self, name)
    local ball = ENTITY.Create(0)
    ENTITY.SetPosition(ball, 11, 16, 11)
    ENTITY.PO_Create(ball, 1, 0.5)
    ENTITY.PO_SetMass(ball, 100)
    MsgBox("Pane ready: " .. tostring(Found("glass_skylight")) .. " " .. tostring(Found("glass_skylightphys00")))
end
local getMsg = Game_GetMsg
function Game_GetMsg(name, a, b, c, d)
    getMsg(name, a, b, c, d)
    if name == "BROKEN_GLASS" then
        local pieces = 0
        for i = 0, 10 do
            if Found(string.format("glass_skylightphys%02d", i)) then
                pieces = pieces + 1
            end
        end
        local onPane = math.abs(a - 11) < 1.2 and math.abs(b - 4.5) < 0.7 and math.abs(c - 11) < 1.2
        MsgBox(string.format("Broken glass on the pane %s at frame>0 %s with pieces %s", tostring(onPane),
            tostring(d > 0), tostring(pieces > 0)))
    end
end
)");
    server.Start();
    ASSERT_TRUE(server.WaitForOutput("Script Message: Pane ready: true false")) << server.Output();
    ASSERT_TRUE(server.WaitForOutput("Script Message: Broken glass on the pane true at frame>0 true with pieces true", 15000))
        << server.Output();
    server.Type("quit\r");
    EXPECT_EQ(server.WaitForExit(), 0) << server.Output();
}

} // namespace
