/*
 * Writes a three-part item package into the server's data and hooks the level load so the game
 * scripts break and damage an item. One script message then reports every result, the test matches
 * it whole, and finally it quits the server and expects exit code 0.
 */
#include "e2e/ServerProcess.h"
#include "physics/ItemPackageFixture.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// An item with a body on the demo level, blown into the parts of a package
// and damaged into one of them by the game scripts on the real server.
TEST(ItemsE2E, ScriptsBreakAndDamageAnItem)
{
    ServerProcess server;
    const std::vector<uint8_t> package = ItemPackage({{"lid", {0.0f, 0.5f, 0.0f}, 0.25f},
                                                      {"side_pinned", {0.5f, 0.0f, 0.0f}, 0.25f},
                                                      {"floorboard", {0.0f, -0.5f, 0.0f}, 0.25f}});
    server.WriteFile("data/items/crate.pkg", std::string(package.begin(), package.end()));
    // Wrapping Game.LoadLevel runs the item code only after the level exists, and printing all
    // four results on one line lets a single output match check them together.
    server.AppendToLoader(R"(
local loadLevel = Game.LoadLevel
function Game:LoadLevel(name)
    loadLevel(self, name)
    local item = ENTITY.Create(0)
    ENTITY.SetPosition(item, 11, 8, 11)
    ENTITY.PO_Create(item, 1, 0.5)
    local lid = ENTITY.ExplodeItem(item, "../Data/Items/crate.pkg", 10, 5, 30, 1, "lid")
    local parts = WORLD.GetLastExplodedEntities()
    local named = lid ~= 0 and lid == WORLD.FindEntityByName("lid")
    local damaged = ENTITY.DamageItem(item, "../Data/Items/crate.pkg", "floorboard")
    local bare = ENTITY.ExplodeItem(ENTITY.Create(0), "../Data/Items/crate.pkg")
    MsgBox(string.format("Item parts: %d lid %s damaged %s bare %s", table.getn(parts), tostring(named),
        tostring(damaged ~= 0 and damaged == WORLD.FindEntityByName("floorboard")), tostring(bare)))
end
)");
    server.Start();
    // Three parts come from the three package entries, and both name lookups must match. The
    // entity made without PO_Create must explode into nil.
    ASSERT_TRUE(server.WaitForOutput("Script Message: Item parts: 3 lid true damaged true bare nil")) << server.Output();
    server.Type("quit\r");
    EXPECT_EQ(server.WaitForExit(), 0) << server.Output();
}

} // namespace
