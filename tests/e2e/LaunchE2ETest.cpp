#include "e2e/ServerProcess.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>

namespace {

// Reports where the crate is before the launch and twice after it, a second
// apart, so that the test sees it fly and then stay.
const char* const kCrateProbe = R"(
local probe = { time = -1, hits = 0 }
local getMsg = Game_GetMsg
function Game_GetMsg(name, a, ...)
    if name == "COLLISION_WITH_OTHER_ENTITY" and a == Launch.crate then
        probe.hits = probe.hits + 1
    end
    getMsg(name, a, unpack(arg))
end
local loadLevel = Game.LoadLevel
function Game:LoadLevel(name)
    loadLevel(self, name)
    local crate = WORLD.FindEntityByName("crate_phys")
    local x, y, z = ENTITY.GetPosition(crate)
    MsgBox(string.format("Crate ready at %.2f,%.2f,%.2f", x, y, z))
end
local fire = Launch.Fire
function Launch:Fire()
    fire(self)
    probe.time = 0
    probe.reports = 0
end
local tick = Game_Tick
function Game_Tick(delta)
    tick(delta)
    if probe.time < 0 or probe.reports >= 2 then return end
    probe.time = probe.time + delta
    if probe.time >= probe.reports + 1 then
        probe.reports = probe.reports + 1
        local x, y, z = ENTITY.GetPosition(Launch.crate)
        -- Its box (half size 1) against the wall's face at x = 0.
        local atWall = x > 0.9 and x < 1.2 and math.abs(y - 2) < 0.01 and math.abs(z - 10.5) < 0.01
        local stayed = probe.x == nil or x == probe.x
        probe.x = x
        MsgBox(string.format("Crate %d at the wall %s, stayed %s, hits %d", probe.reports, tostring(atWall),
            tostring(stayed), probe.hits))
    end
end
)";

// Console commands of the test: "where" prints the crate's box centre (each
// report numbered, the console redraws old lines); "blast x y z" sets off a
// small blast at a point, whose EXPLOSION messages boom.lua prints.
const char* const kCrateCommands = R"(
local wheres = 0
local onCommand = Hud_OnConsoleCommand
function Hud_OnConsoleCommand(text)
    local _, _, x, y, z = string.find(text, "^blast (%S+) (%S+) (%S+)$")
    if x then
        WORLD.Explosion2(tonumber(x), tonumber(y), tonumber(z), 50, 2, -1, 0, 10)
        DSConsole_AddMessage("Blast set off")
        return
    elseif text == "where" then
        wheres = wheres + 1
        local cx, cy, cz = ENTITY.GetCenter(WORLD.FindEntityByName("crate_phys"))
        DSConsole_AddMessage(string.format("Where %d: %.2f,%.2f,%.2f", wheres, cx, cy, cz))
        return
    end
    onCommand(text)
end
)";

struct Point {
    float x = 0.0f, y = 0.0f, z = 0.0f;
};

// The three numbers after the last occurrence of the head in the output.
bool ReadPoint(ServerProcess& server, const std::string& head, Point& out)
{
    if (!server.WaitForOutput(head, 10000))
        return false;
    server.WaitForOutput("\x01never", 100); // the rest of the line
    const std::string& text = server.Output();
    const size_t at = text.rfind(head);
    return std::sscanf(text.c_str() + at + head.size(), "%f,%f,%f", &out.x, &out.y, &out.z) == 3;
}

float Distance(const Point& a, const Point& b)
{
    return std::sqrt((a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y) + (a.z - b.z) * (a.z - b.z));
}

} // namespace

// The launched crate stays together: where the console says it hit, its box
// is (the box blasts look for, grown from the vertices a client draws), and
// a small blast there reaches it.
TEST(LaunchE2E, TheCratesBoxIsWhereItHitAndABlastThereReachesIt)
{
    ServerProcess server;
    server.AppendToLoader(kCrateCommands);
    server.Start({"+interface", "127.0.0.1"});
    ASSERT_TRUE(server.WaitForOutput("Map DM_Sacred")) << server.Output();
    server.Type("launch\r");
    Point hit;
    ASSERT_TRUE(ReadPoint(server, "COLLISION_WITH_OTHER_ENTITY: crate_phys hit wall_west at ", hit))
        << server.Output();
    server.WaitForOutput("\x01never", 500); // it sticks: let a few steps pass
    server.Type("where\r");
    Point centre;
    ASSERT_TRUE(ReadPoint(server, "Where 1: ", centre)) << server.Output();
    EXPECT_LT(Distance(centre, hit), 1.5f) << "hit " << hit.x << "," << hit.y << "," << hit.z << " box centre "
                                           << centre.x << "," << centre.y << "," << centre.z;

    char command[96];
    std::snprintf(command, sizeof(command), "blast %.2f %.2f %.2f\r", hit.x, hit.y, hit.z);
    server.Type(command);
    ASSERT_TRUE(server.WaitForOutput("Blast set off")) << server.Output();
    EXPECT_TRUE(server.WaitForOutput("EXPLOSION: crate_phys at", 15000)) << server.Output();
    server.Type("quit\r");
    EXPECT_EQ(server.WaitForExit(), 0) << server.Output();
}

// The demo's "launch" on the real server: the level's crate flies west as a
// sticking missile, reports its one hit on the console, and stays at the
// wall.
TEST(LaunchE2E, CrateFliesIntoTheWestWallSticksAndReportsOnce)
{
    ServerProcess server;
    server.AppendToLoader(kCrateProbe);
    server.Start({"+interface", "127.0.0.1"});
    ASSERT_TRUE(server.WaitForOutput("Crate ready at")) << server.Output();
    server.Type("launch\r");
    ASSERT_TRUE(server.WaitForOutput("Crate launched")) << server.Output();
    // The console shows the hit: the crate's box (half size 1) against the
    // wall's face at x = 0.
    ASSERT_TRUE(server.WaitForOutput("COLLISION_WITH_OTHER_ENTITY: crate_phys hit wall_west at 1.0,2.0,10.5"))
        << server.Output();
    // A second after the launch the crate is at the wall; a second later it
    // is still there, and the hit was reported once.
    ASSERT_TRUE(server.WaitForOutput("Script Message: Crate 1 at the wall true, stayed true, hits 1", 15000))
        << server.Output();
    ASSERT_TRUE(server.WaitForOutput("Script Message: Crate 2 at the wall true, stayed true, hits 1", 15000))
        << server.Output();
    server.Type("quit\r");
    EXPECT_EQ(server.WaitForExit(), 0) << server.Output();
}
