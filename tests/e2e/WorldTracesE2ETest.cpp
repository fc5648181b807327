/*
 * Two tests, each appending the shared helpers and one LoadLevel hook to the loader and waiting
 * for the hook's report lines in the server output. The first checks that a hit packs ten trace
 * results, of which the script reads the hit flag, the distance, the hit point, a userdata body at
 * 9 and the entity at 10, while a miss or a first-hit trace packs one; it then breaks the pane
 * with the body its own trace returned. The second checks sight between a bodiless entity and the
 * crate.
 */
#include "e2e/ServerProcess.h"
#include "e2e/WorldFixtureScript.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// The traces on the demo level: straight down onto the crate (a movable
// physics object owned by its entity), the same line against fixed geometry
// only (the floor under the crate), a line through empty air, and up into the
// glass pane, whose body then breaks the pane through CheckStartGlass.
const char* const kTraces = R"(
-- The cuts are random: a sliver too thin for a body is dropped, so any
-- fragment of the pane counts, not only the first.
function AnyFragment(pane)
    for i = 0, 10 do
        if Found(string.format("%sphys%02d", pane, i)) then return true end
    end
    return false
end
local loadLevel = Game.LoadLevel
function Game:LoadLevel(name)
    loadLevel(self, name)
    local crate = WORLD.FindEntityByName("crate_phys")
    local cx, cy, cz = ENTITY.GetCenter(crate)
    local top = cy + 0.5

    local hit, count = Pack(WORLD.LineTrace(cx, 5, cz, cx, -5, cz))
    Report("Crate trace", count == 10 and hit[1] == true and Near(hit[2], 5 - top) and Near(hit[3], cx)
        and Near(hit[4], top) and Near(hit[5], cz) and Near(hit[7], 1) and type(hit[9]) == "userdata"
        and hit[10] == crate)
    hit, count = Pack(WORLD.LineTraceHitPlayerBalls(cx, 5, cz, cx, -5, cz))
    Report("Crate trace with the players' spheres", count == 10 and hit[10] == crate)
    hit, count = Pack(WORLD.LineTraceFixedGeom(cx, 5, cz, cx, -5, cz))
    Report("Fixed trace passes the crate", count == 10 and Near(hit[2], 5) and Near(hit[4], 0)
        and hit[10] ~= crate)

    hit, count = Pack(WORLD.LineTrace(3, 3, 14, 3.5, 3, 14))
    Report("Trace through the air", count == 1 and hit[1] == false)
    hit, count = Pack(WORLD.LineTraceFirstHit(3, 3, 14, 3.5, 3, 14))
    local free = count == 1 and hit[1] == false
    hit, count = Pack(WORLD.LineTraceFirstHit(cx, 5, cz, cx, -5, cz))
    Report("First-hit traces", free and count == 1 and hit[1] == true)

    hit, count = Pack(WORLD.LineTrace(11, 1, 11, 11, 8, 11))
    Report("Pane trace", count == 10 and Near(hit[3], 11) and Near(hit[4], 4.5) and type(hit[9]) == "userdata")
    Report("Forged and missing bodies break nothing", WORLD.CheckStartGlass(ToLightUD(4096), 11, 4.5, 11) == false
        and WORLD.CheckStartGlass(nil, 11, 4.5, 11) == false and Found("glass_skylight"))
    PANE_FRAME = WORLD.GetFrameCounter()
    Report("Pane breaks", WORLD.CheckStartGlass(hit[9], 11, 4.5, 11, 1, 0, -1, 0) == true)
    Report("Pane gone, fragments in", not Found("glass_skylight") and AnyFragment("glass_skylight"))
end
local getMsg = Game_GetMsg
function Game_GetMsg(name, a, b, c, d, e, f, g, h, i, j)
    getMsg(name, a, b, c, d, e, f, g, h, i, j)
    if name == "BROKEN_GLASS" then
        Report("BROKEN_GLASS at the break point in this frame", Near(a, 11) and Near(b, 4.5) and Near(c, 11)
            and d == WORLD.GetFrameCounter() and d == PANE_FRAME)
    end
end
)";

TEST(WorldTracesE2E, TracesGiveTenResultsOrOneAndAPaneBodyBreaksItsPane)
{
    // The crate trace runs down from y 5 and must hit the crate's top at its centre y plus 0.5, so
    // hit[2] is 5 minus that: a centre at y 0.5 gives a top of 1 and a distance of 4. The
    // fixed-geometry trace along the same line passes the crate and stops on the floor at y 0, 5
    // away.
    ServerProcess server;
    server.AppendToLoader(std::string(kWorldFixtureHelpers) + kTraces);
    server.Start({"+interface", "127.0.0.1"});
    // "BROKEN_GLASS ..." stands before "Pane breaks true" because Report evaluates CheckStartGlass
    // first, and the script's Game_GetMsg prints its line while the pane breaks; PANE_FRAME, a
    // global set just before that call, lets that handler compare the message's frame with the
    // frame of the break.
    for (const char* line : {"Crate trace true", "Crate trace with the players' spheres true",
                             "Fixed trace passes the crate true", "Trace through the air true",
                             "First-hit traces true", "Pane trace true", "Forged and missing bodies break nothing true",
                             "BROKEN_GLASS at the break point in this frame true", "Pane breaks true",
                             "Pane gone, fragments in true"})
        ASSERT_TRUE(server.WaitForOutput(std::string("Script Message: ") + line)) << server.Output();
    server.Type("quit\r");
    EXPECT_EQ(server.WaitForExit(), 0) << server.Output();
}

// Sight of a viewer without a body: a line from it to the crate must pass
// the level. The crate is hidden from traces so that only what lies between
// counts; from below the floor the floor is in the way.
const char* const kSight = R"(
local loadLevel = Game.LoadLevel
function Game:LoadLevel(name)
    loadLevel(self, name)
    local crate = WORLD.FindEntityByName("crate_phys")
    local cx, cy, cz = ENTITY.GetPosition(crate)
    ENTITY.EnableLineTraceCollisions(crate, false)
    local viewer = ENTITY.Create(0)
    ENTITY.SetPosition(viewer, cx, cy + 3, cz)
    Report("Sees the crate from above", ENTITY.SeesEntity(viewer, crate))
    ENTITY.SetPosition(viewer, cx, -2, cz)
    Report("Floor between", WORLD.LineTrace(cx, -2, cz, cx, cy, cz) == true)
    Report("Sees the crate from below the floor", ENTITY.SeesEntity(viewer, crate))
end
)";

// The crate's line-trace collisions are off, so a line from the viewer can end on the crate only
// when nothing of the level lies between; the viewer, made with ENTITY.Create(0), is moved from 3
// above the crate to y -2, under the floor.
TEST(WorldTracesE2E, AViewerWithoutABodyDoesNotSeeThroughTheFloor)
{
    ServerProcess server;
    server.AppendToLoader(std::string(kWorldFixtureHelpers) + kSight);
    server.Start({"+interface", "127.0.0.1"});
    // The last line expects "false": from under the floor SeesEntity must fail, and the "Floor
    // between" trace over the same line shows the floor is what blocks it.
    for (const char* line :
         {"Sees the crate from above true", "Floor between true", "Sees the crate from below the floor false"})
        ASSERT_TRUE(server.WaitForOutput(std::string("Script Message: ") + line)) << server.Output();
    server.Type("quit\r");
    EXPECT_EQ(server.WaitForExit(), 0) << server.Output();
}

} // namespace
