#include "FloorGenFixture.h"
#include "world/World.h"

#include <gtest/gtest.h>

namespace {

// The cases the two generators answer alike are in FloorGeneratorTest.cpp;
// here the waypoint-set graph's driver over the World's meshes.

TEST(WaypointFloorGenerator, GenerateReplacesTheFloorsAndKeepsTheSelection)
{
    World world;
    world.RegisterMesh(SoupMesh({ { Vector3(0, 0, 0), Vector3(1, 0, 0), Vector3(0, 0, 1) } }).release());
    world.RegisterMesh(SoupMesh({ { Vector3(5, 0, 5), Vector3(6, 0, 5), Vector3(5, 0, 6) } }).release());
    WaypointFloorSet set;
    set.AddFloor(new WaypointFloor);
    set.SetSelected(0, true);
    set.Generate(&world);
    ASSERT_EQ(set.Count(), 2);
    EXPECT_EQ(set.GetFloor(1)->GetVertex(0), Vector3(5, 0, 5));
    EXPECT_TRUE(set.IsSelected(0));
    set.Generate(nullptr);
    EXPECT_EQ(set.Count(), 2);
}

} // namespace
