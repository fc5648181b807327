#include <gtest/gtest.h>

#include "ServerProcess.h"

namespace {

TEST(WorldE2E, DemoLevelLoadsItsWorldMeshesAndKeepsRunning)
{
    ServerProcess server;
    server.AppendToLoader(R"(
local loadLevel = Game.LoadLevel
function Game:LoadLevel(name)
    loadLevel(self, name)
    local meshes = {}
    for index, meshName in pairs(WORLD.GetEntityList(1)) do
        table.insert(meshes, meshName)
    end
    table.sort(meshes)
    MsgBox("Level " .. name .. " world meshes: " .. table.concat(meshes, ", "))
end
)");
    server.Start();
    // The level's own meshes, sorted; zones, portals, anti-portals and fog
    // volumes are not among them, nor the column's halves, which wait outside
    // the World until a blast takes the column.
    const std::string expected = "Script Message: Level DM_Sacred world meshes: column_statdest_actgrp5, crate_phys, glass_skylight, hall_a_floor, "
                                 "hall_b_barrier_actgrp2, hall_b_block, hall_b_floor, hall_b_step, wall_east, wall_middle_a, "
                                 "wall_middle_b, wall_north, wall_south, wall_west";
    ASSERT_TRUE(server.WaitForOutput(expected)) << server.Output();
    // The World ticks with the game: the server stays up until told to quit.
    ASSERT_TRUE(server.WaitForOutput("Map DM_Sacred")) << server.Output();
    server.Type("quit\r");
    EXPECT_EQ(server.WaitForExit(), 0) << server.Output();
}

} // namespace
