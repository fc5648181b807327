#include "e2e/ServerProcess.h"
#include "e2e/WorldFixtureScript.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// On the demo level: the door's portal switches, the crate blown into the
// parts of its package (the level's item package), and the column's mesh
// group (5) once activated: drawing, collision group, removal at once.
const char* const kSwitches = R"(
local loadLevel = Game.LoadLevel
function Game:LoadLevel(name)
    loadLevel(self, name)
    local door = "door_portal"
    local before = WORLD.IsPortalEnabled(door)
    WORLD.EnablePortal(door, false)
    local off = WORLD.IsPortalEnabled(door)
    WORLD.EnablePortal(door, true)
    Report("Portal follows EnablePortal", before == true and off == false and WORLD.IsPortalEnabled(door) == true)

    local crate = WORLD.FindEntityByName("crate_phys")
    local reported = ENTITY.ExplodeItem(crate, "../Data/Levels/dm_sacred/crate_parts.dat", 50, 3, 30, 1,
        "crate_part3")
    local parts = WORLD.GetLastExplodedEntities()
    Report("Crate parts", table.getn(parts) == 4 and reported == parts[3]
        and ENTITY.GetName(parts[1]) == "crate_part1" and ENTITY.PO_Exist(parts[4]))

    PHYSICS.ActiveMeshGroupActivate(5)
    local low = WORLD.FindEntityByName("column_physdest_actgrp5_low")
    WORLD.EnableDrawMeshGroup(5, false)
    local hidden = not ENTITY.IsDrawEnabled(low)
    WORLD.EnableDrawMeshGroup(5)
    Report("Group drawing", low ~= 0 and hidden and ENTITY.IsDrawEnabled(low))
    WORLD.SetCollisionGroupMeshGroup(5, 12)
    Report("Group collision group", ENTITY.PO_GetCollisionGroup(low) == 12)
    WORLD.SetTimeToDeleteMeshGroup(5)
    Report("Group removed at once", not Found("column_physdest_actgrp5_low")
        and not Found("column_physdest_actgrp5_high"))
end
)";

TEST(WorldSwitchesE2E, PortalSwitchesItemPartsAndMeshGroupOperations)
{
    ServerProcess server;
    // The helpers come first in the one string because the hook calls Found and Report, which
    // kWorldFixtureHelpers defines.
    server.AppendToLoader(std::string(kWorldFixtureHelpers) + kSwitches);
    server.Start({"+interface", "127.0.0.1"});
    // A check that fails prints "<text> false", so its "true" line never appears and the wait
    // fails with the whole server output attached.
    for (const char* line : {"Portal follows EnablePortal true", "Crate parts true", "Group drawing true",
                             "Group collision group true", "Group removed at once true"})
        ASSERT_TRUE(server.WaitForOutput(std::string("Script Message: ") + line)) << server.Output();
    server.Type("quit\r");
    EXPECT_EQ(server.WaitForExit(), 0) << server.Output();
}

} // namespace
