#include "e2e/ServerProcess.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace {

// On the real server: three balls high above the level. One keeps the
// world's gravity and falls; one has zero gravity and is held at a sideways
// velocity; one falls with its speed capped at 2. After a second of game time their
// positions show each action acting every step.
TEST(ObjectActionsE2E, ScriptActionsMoveBodiesOnTheServer)
{
    ServerProcess server;
    server.AppendToLoader(R"(
local loadLevel = Game.LoadLevel
function Game:LoadLevel(name)
    loadLevel(self, name)
    BALLS = {}
    for i = 1, 3 do
        local e = ENTITY.Create(0)
        ENTITY.SetPosition(e, i * 10, 500, 0)
        ENTITY.PO_Create(e, 1, 1.0)
        ENTITY.PO_Enable(e)
        BALLS[i] = e
    end
    ENTITY.PO_EnableGravity(BALLS[2], false)
    ENTITY.PO_MaintainVelocity(BALLS[2], true, 0, 0, 4, 1.0)
    ENTITY.PO_EnableSpeedDamping(BALLS[3], true, 2.0, 1.0, 0.5)
    ACTION_TIME = 0
end
local tick = Game_Tick
function Game_Tick(delta)
    tick(delta)
    if not BALLS then return end
    ACTION_TIME = ACTION_TIME + delta
    if ACTION_TIME >= 1.0 then
        local out = {}
        for i = 1, 3 do
            local x, y, z = ENTITY.GetPosition(BALLS[i])
            table.insert(out, string.format("%.2f,%.2f,%.2f", x, y, z))
        end
        MsgBox("Actions: " .. table.concat(out, " ") .. " end")
        BALLS = nil
    end
end
)");
    server.Start();
    ASSERT_TRUE(server.WaitForOutput(" end", 20000)) << server.Output();
    const std::string& out = server.Output();
    size_t at = out.find("Actions: ");
    ASSERT_NE(at, std::string::npos);
    float p[3][3];
    ASSERT_EQ(std::sscanf(out.c_str() + at, "Actions: %f,%f,%f %f,%f,%f %f,%f,%f", &p[0][0], &p[0][1], &p[0][2],
                          &p[1][0], &p[1][1], &p[1][2], &p[2][0], &p[2][1], &p[2][2]),
              9)
        << out.substr(at);
    // Falling under the world's gravity.
    EXPECT_LT(p[0][1], 497.0f);
    // Weightless and held at 4 units a second along z.
    EXPECT_NEAR(p[1][1], 500.0f, 0.05f);
    EXPECT_NEAR(p[1][2], 4.0f, 0.5f);
    // Capped: at most 2 plus one step of gravity a second.
    EXPECT_LT(p[2][1], 500.0f);
    EXPECT_GT(p[2][1], 497.5f);
    server.Type("quit\r");
    EXPECT_EQ(server.WaitForExit(), 0) << server.Output();
}

} // namespace
