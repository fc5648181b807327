#include "e2e/ServerProcess.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace {

// On the real server a player body made by a script (type 100) walks with
// PLAYER.ExecAction: across hall B towards the east wall and, inside the
// ladder zone there, up the ladder while it looks up. The forward direction
// is up x the sideways one, so walking along the view (x, 0, z) passes the
// sideways direction (-z, 0, x).
TEST(ScriptedPlayerE2E, AScriptMadePlayerWalksAndClimbsTheLadder)
{
    ServerProcess server;
    server.AppendToLoader(R"(
local loadLevel = Game.LoadLevel
function Game:LoadLevel(name)
    loadLevel(self, name)
    local e = ENTITY.Create(0)
    ENTITY.SetPosition(e, 27, 0, 2.5)
    ENTITY.PO_Create(e, 100, 1.0)
    CLIMBER = {entity = e, time = 0, top = 0, ladder = false, walked = 0}
end
local tick = Game_Tick
function Game_Tick(delta)
    tick(delta)
    local c = CLIMBER
    if not c then return end
    c.time = c.time + delta
    ENTITY.PO_SetAction(c.entity, 2)
    PLAYER.ExecAction(c.entity, 0, 0.6, 0.8, 0, 0, 0, 0.6)
    local x, y, z = ENTITY.GetPosition(c.entity)
    if c.time < 0.3 then c.walked = x - 27 end
    if y > c.top then c.top = y end
    if ENTITY.PO_IsOnLadder(c.entity) then c.ladder = true end
    if c.time >= 2.0 then
        MsgBox(string.format("Climber: walked=%.2f top=%.2f ladder=%s action=%d end", c.walked, c.top,
            tostring(c.ladder), ENTITY.PO_GetAction(c.entity)))
        CLIMBER = nil
    end
end
)");
    server.Start();
    ASSERT_TRUE(server.WaitForOutput(" end", 20000)) << server.Output();
    const std::string& out = server.Output();
    const size_t at = out.find("Climber: ");
    ASSERT_NE(at, std::string::npos);
    float walked = 0.0f, top = 0.0f;
    char ladder[8] = {};
    int action = -1;
    ASSERT_EQ(std::sscanf(out.c_str() + at, "Climber: walked=%f top=%f ladder=%7s action=%d", &walked, &top, ladder,
                          &action),
              4)
        << out.substr(at);
    EXPECT_GT(walked, 1.0f);             // it walked towards the wall
    EXPECT_EQ(std::string(ladder), "true");
    EXPECT_GT(top, 3.0f);                // and climbed well up the ladder
    EXPECT_EQ(action, 2);                // the scripts' action bits stay set
    server.Type("quit\r");
    EXPECT_EQ(server.WaitForExit(), 0) << server.Output();
}

} // namespace
