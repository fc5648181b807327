#include "e2e/ServerProcess.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace {

// A sphere body of size 1 (radius 1.1) at a point, for the scripts below.
const char* const kMakeBall = R"(
function MakeBall(x, y, z)
    local ball = ENTITY.Create(0)
    ENTITY.SetPosition(ball, x, y, z)
    ENTITY.PO_Create(ball, 1, 1.0)
    return ball
end
)";

// The demo level on the real server: a ball that the scripts make in the air
// falls to the floor, and the level's movable crate ("crate_phys", a dynamic
// object of its own) thrown up by a script impulse goes up and comes down.
// The script reports heights on the console.
TEST(PhysicsObjectE2E, ScriptBallAndLevelCrateFall)
{
    ServerProcess server;
    server.AppendToLoader(std::string(kMakeBall) + R"(
local probe = {}
local loadLevel = Game.LoadLevel
function Game:LoadLevel(name)
    loadLevel(self, name)
    local ball = MakeBall(4, 6, 12)
    probe.ball = ball
    probe.crate = WORLD.FindEntityByName("crate_phys")
    probe.time = 0
    probe.highest = -100
    probe.reported = false
    local _, y0 = ENTITY.GetPosition(probe.crate)
    probe.crateStart = y0
    MsgBox(string.format("Bodies: ball %s crate %s dynamic %s", tostring(ENTITY.PO_Exist(ball)),
        tostring(ENTITY.PO_Exist(probe.crate)), tostring(not ENTITY.PO_IsFixed(probe.crate))))
    -- Straight up through the crate's centre of mass, the middle of its box
    -- (its origin is the level's).
    local cx, cy, cz = ENTITY.GetCenter(probe.crate)
    ENTITY.PO_Impulse(probe.crate, cx, cy, cz, 0, 1000, 0)
end
local tick = Game_Tick
function Game_Tick(delta)
    tick(delta)
    if not probe.ball or probe.reported then return end
    probe.time = probe.time + delta
    local _, y = ENTITY.GetPosition(probe.crate)
    if y - probe.crateStart > probe.highest then probe.highest = y - probe.crateStart end
    if probe.time > 3 then
        probe.reported = true
        local _, by = ENTITY.GetPosition(probe.ball)
        MsgBox(string.format("Fell: ball %.1f crate rose %s and is back %s", by,
            tostring(probe.highest > 1), tostring(y - probe.crateStart < 0.3)))
    end
end
)");
    server.Start();
    ASSERT_TRUE(server.WaitForOutput("Script Message: Bodies: ball true crate true dynamic true")) << server.Output();
    // The ball (radius 1.1) rests on the floor at y = 0.
    ASSERT_TRUE(server.WaitForOutput("Script Message: Fell: ball 1.1 crate rose true and is back true", 15000))
        << server.Output();
    server.Type("quit\r");
    EXPECT_EQ(server.WaitForExit(), 0) << server.Output();
}

// Every physics-object entry on real bodies (a ball, a player, the level's
// crate) with sound and broken arguments: the server keeps stepping, and a
// ball made afterwards still falls.
TEST(PhysicsObjectE2E, EveryEntryOnRealBodiesKeepsTheWorldSound)
{
    ServerProcess server;
    server.AppendToLoader(std::string(kMakeBall) + R"(
local probe = {}
local loadLevel = Game.LoadLevel
function Game:LoadLevel(name)
    loadLevel(self, name)
    local ball = MakeBall(4, 3, 12)
    local player = ENTITY.Create(0)
    ENTITY.SetPosition(player, 10, 0, 10)
    ENTITY.PO_Create(player, 100, 1.0)
    local crate = WORLD.FindEntityByName("crate_phys")
    local calls = 0
    for name, entry in pairs(ENTITY) do
        if string.sub(name, 1, 3) == "PO_" and name ~= "PO_Remove" and name ~= "PO_Create" then
            for _, e in ipairs({ball, player, crate}) do
                entry(e)
                entry(e, 1, 2, 3, 4, 5, 6, 7)
                entry(e, 0/0, 1e300, -1, 0.01, 10000, 0, 0)
                entry(e, -1e300, 0/0, 0/0, 0/0, 0/0, 0/0, 0/0)
                entry(e, 3, 0, 0, 0, 0, 0, 0)
                calls = calls + 5
            end
        end
    end
    probe.ball = MakeBall(12, 6, 12)
    probe.time = 0
    MsgBox("Entries: calls=" .. calls)
end
local tick = Game_Tick
function Game_Tick(delta)
    tick(delta)
    if not probe.ball or probe.done then return end
    probe.time = probe.time + delta
    if probe.time > 2 then
        probe.done = true
        local _, y = ENTITY.GetPosition(probe.ball)
        MsgBox(string.format("After entries: ball %.1f", y))
    end
end
)");
    server.Start();
    ASSERT_TRUE(server.WaitForOutput("Script Message: Entries: calls=")) << server.Output();
    ASSERT_TRUE(server.WaitForOutput("Script Message: After entries: ball 1.1", 15000)) << server.Output();
    server.Type("quit\r");
    EXPECT_EQ(server.WaitForExit(), 0) << server.Output();
}

} // namespace
