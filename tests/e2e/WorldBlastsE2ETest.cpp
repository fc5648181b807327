#include "e2e/ServerProcess.h"
#include "e2e/WorldFixtureScript.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// The EXPLOSION and BROKEN_GLASS messages kept as they arrive (all
// arguments, in order).
const char* const kHelpers = R"(
Explosions, Panes = {}, {}
local getMsg = Game_GetMsg
function Game_GetMsg(name, a, b, c, d, e, f, g, h, i, j)
    getMsg(name, a, b, c, d, e, f, g, h, i, j)
    if name == "EXPLOSION" then
        table.insert(Explosions, { a, b, c, d, e, f, g, h })
    elseif name == "BROKEN_GLASS" then
        table.insert(Panes, { a, b, c, d, frame = WORLD.GetFrameCounter() })
    end
end
-- The EXPLOSION record of the entity, or nil.
function ExplosionOf(entity)
    for _, m in ipairs(Explosions) do
        if m[1] == entity then return m end
    end
end
)";

// Blasts on the demo level right after it loads: two Explosion2 calls by the
// crate report it with the serials 1 and 2 and the call's own arguments in
// the message's order (entity, position, serial, owner client, user value,
// damage); a MultiplayerExplosion counts on its own counter; the first blast
// also takes the destructible column, whose halves come into the World; a
// blast under the pane breaks it there and then.
const char* const kBlasts = R"(
-- Which fragments a blast lets go at once depends on the pane's random cuts.
local function AnyFragment()
    for i = 0, 99 do
        if Found(string.format("glass_skylightphys%02d", i)) then return true end
    end
    return false
end
local loadLevel = Game.LoadLevel
function Game:LoadLevel(name)
    loadLevel(self, name)
    local crate = WORLD.FindEntityByName("crate_phys")
    local cx, cy, cz = ENTITY.GetCenter(crate)
    local x, y, z = cx - 1, cy, cz + 1
    Report("Column standing", Found("column_statdest_actgrp5") and not Found("column_physdest_actgrp5_low"))

    WORLD.Explosion2(x, y, z, 100, 4, 7, 42, 80)
    local m = ExplosionOf(crate)
    Report("First blast", m ~= nil and Near(m[2], x) and Near(m[3], y) and Near(m[4], z) and m[5] == 1
        and m[6] == 7 and m[7] == 42 and m[8] > 0 and m[8] <= 80)
    Report("Column replaced by its halves", not Found("column_statdest_actgrp5")
        and Found("column_physdest_actgrp5_low") and Found("column_physdest_actgrp5_high"))

    Explosions = {}
    WORLD.Explosion2(x, y, z, 100, 4)
    m = ExplosionOf(crate)
    Report("Second blast", m ~= nil and m[5] == 2 and m[6] == -1 and m[7] == 0 and m[8] == 0)

    Explosions = {}
    WORLD.MultiplayerExplosion(x, y, z, 100, 4, 3, 5, 10)
    m = ExplosionOf(crate)
    Report("Multiplayer blast", m ~= nil and m[5] == 1 and m[6] == 3 and m[7] == 5)

    Report("Pane in place", Found("glass_skylight") and not AnyFragment())
    WORLD.Explosion2(11, 4.2, 11, 50, 3)
    local p = Panes[1]
    Report("BROKEN_GLASS at the blast", p ~= nil and Near(p[1], 11) and Near(p[2], 4.2) and Near(p[3], 11)
        and p[4] == p.frame)
    Report("Pane gone, fragments in", not Found("glass_skylight") and AnyFragment())
end
)";

TEST(WorldBlastsE2E, BlastsReportSerialsInOrderTakeTheColumnAndBreakThePane)
{
    ServerProcess server;
    server.AppendToLoader(std::string(kWorldFixtureHelpers) + kHelpers + kBlasts);
    server.Start({"+interface", "127.0.0.1"});
    for (const char* line : {"Column standing true", "First blast true", "Column replaced by its halves true",
                             "Second blast true", "Multiplayer blast true", "Pane in place true",
                             "BROKEN_GLASS at the blast true", "Pane gone, fragments in true"})
        ASSERT_TRUE(server.WaitForOutput(std::string("Script Message: ") + line)) << server.Output();
    server.Type("quit\r");
    EXPECT_EQ(server.WaitForExit(), 0) << server.Output();
}

// The demo's console command: a blast by the pane (serial 1) breaks it, one
// by the crate (serial 2) reaches the crate; the console shows both messages.
TEST(WorldBlastsE2E, BoomShowsTheMessagesTheScriptsReceive)
{
    ServerProcess server;
    server.Start({"+interface", "127.0.0.1"});
    ASSERT_TRUE(server.WaitForOutput("Map ")) << server.Output();
    server.Type("boom\r");
    for (const char* text : {"Boom by glass_skylight at 11.00,4.50,11.00", "BROKEN_GLASS at 11.00,4.50,11.00 frame ",
                             "Boom by crate_phys at", "EXPLOSION: crate_phys at",
                             " serial 2 owner -1 value 0 damage "})
        ASSERT_TRUE(server.WaitForOutput(text)) << text << "\n" << server.Output();
    server.Type("boom\r");
    ASSERT_TRUE(server.WaitForOutput("Boom: no glass_skylight")) << server.Output();
    server.Type("quit\r");
    EXPECT_EQ(server.WaitForExit(), 0) << server.Output();
}

} // namespace
