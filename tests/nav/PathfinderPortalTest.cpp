#include "WpmFixture.h"

namespace {

// Two empty zones a | b and the doorway between them at x = 10, with its
// outline and plane, for building portal records from waypoints.
class PathfinderPortalTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        Portal& door = *zw.world.portals[0];
        door.outline.AddVertex(Vector3(10, 0, 4));
        door.outline.AddVertex(Vector3(10, 3, 4));
        door.outline.AddVertex(Vector3(10, 3, 6));
        door.outline.AddVertex(Vector3(10, 0, 6));
        door.planeIndex = zw.world.planes.Push(Plane(1, 0, 0, 10));
        pf.zones = std::make_unique<PathfinderZone[]>(2);
        pf.zoneCount = 2;
    }
    PathfinderZone& A() { return pf.zones[0]; }
    PathfinderZone& B() { return pf.zones[1]; }

    ZoneWorld zw{{"a", "b"}};
    Pathfinder pf{zw.world};
    PathfinderPortal record;
};

TEST_F(PathfinderPortalTest, SetupSharesPositionsAndAddsWhatAZoneLacks)
{
    A().AddWaypoint(Vector3(2, 0, 5));    // outside the box
    A().AddWaypoint(Vector3(10, 1, 5));   // shared with b
    A().AddWaypoint(Vector3(10.5f, 1, 4)); // only in a: b gets it
    A().AddWaypoint(Vector3(10, 1, 5));   // the same position again
    B().AddWaypoint(Vector3(10, 1, 5));
    EXPECT_EQ(record.Setup(pf, 0, 1.0f), 1);
    ASSERT_EQ(record.pointCount, 2);
    EXPECT_EQ(record.Row(0)[0], 3); // the later of a's two
    EXPECT_EQ(record.Row(1)[0], 0);
    EXPECT_EQ(record.Row(0)[1], 2);
    ASSERT_EQ(B().GetWaypointCount(), 2);
    EXPECT_EQ(record.Row(1)[1], 1);
    EXPECT_EQ(*B().GetWaypointPos(1), Vector3(10.5f, 1, 4));
    EXPECT_TRUE(B().IsSelected(1));
    EXPECT_FALSE(B().IsSelected(0));
    EXPECT_TRUE(record.IsValid(pf));
    // The nearest of the slot's points, the first among equals.
    EXPECT_EQ(record.ClosestPoint(Vector3(10, 1, 9), A(), 0), 3);
    EXPECT_EQ(record.ClosestPoint(Vector3(10.25f, 1, 4.5f), B(), 1), 0);
}

TEST_F(PathfinderPortalTest, TheCaptureBoxIsThinForAFloorPortal)
{
    // The doorway lying flat at y = 1 (normal straight up): the box grows by
    // a hundredth of the distance only.
    Portal& door = *zw.world.portals[0];
    door.outline.count = 0;
    door.outline.AddVertex(Vector3(9, 1, 4));
    door.outline.AddVertex(Vector3(11, 1, 4));
    door.outline.AddVertex(Vector3(11, 1, 6));
    door.box = AABB(Vector3(9, 1, 4), Vector3(11, 1, 6));
    zw.world.planes[door.planeIndex] = Plane(0, 1, 0, 1);
    A().AddWaypoint(Vector3(10, 1.5f, 5));
    EXPECT_EQ(record.Setup(pf, 0, 1.0f), 0);
    EXPECT_EQ(record.pointCount, 0);
    EXPECT_EQ(record.pointTable, nullptr);
    EXPECT_TRUE(record.IsValid(pf));
    A().SetWaypointPos(0, Vector3(10, 1.005f, 5), false);
    EXPECT_EQ(record.Setup(pf, 0, 1.0f), 1);
    EXPECT_EQ(record.pointCount, 1);
}

TEST_F(PathfinderPortalTest, WideWhenItSpansMostOfAZoneAlongX)
{
    struct Case {
        AABB box;
        uint8_t wide;
    } cases[] = {
        {AABB(Vector3(1, 0, 10), Vector3(8, 3, 10)), 1},   // 7 of 10 along x
        {AABB(Vector3(1, 0, 10), Vector3(7, 3, 10)), 0},   // 6 of 10: not more than 0.6
        {AABB(Vector3(1, 0, 10), Vector3(5, 3, 10)), 0},   // 4 of 10
        {AABB(Vector3(10, 0, 1), Vector3(10, 3, 9)), 0},   // wider along z: never
    };
    for (const Case& c : cases) {
        zw.world.portals[0]->box = c.box;
        record.SetWideFlag(pf, 0);
        EXPECT_EQ(record.wide, c.wide);
    }
}

TEST_F(PathfinderPortalTest, LoadAndSaveKeepTheTableRowByRow)
{
    WpsBytes bytes;
    WriteWpmPortal(bytes, Door({{4, 5}, {6, 7}}, 1));
    NavTempDir dir;
    bytes.WriteTo(dir / "portal.bin");
    Stream* in = gFileSystem.Open((dir / "portal.bin").c_str(), "rb");
    ASSERT_NE(in, nullptr);
    ASSERT_TRUE(record.Load(*in, zw.world, 0));
    gFileSystem.Close(in);
    EXPECT_EQ(record.pointCount, 2);
    EXPECT_EQ(record.Row(1)[0], 6);
    EXPECT_EQ(record.wide, 1);
    record.SwapSlots(0, 1);
    EXPECT_EQ(record.Row(0)[1], 7);
    EXPECT_EQ(record.Row(1)[1], 5);
    Stream* out = gFileSystem.OpenForWrite((dir / "again.bin").c_str(), "wb");
    ASSERT_TRUE(record.Save(*out));
    gFileSystem.Close(out);
    WpsBytes expected;
    WriteWpmPortal(expected, Door({{6, 7}, {4, 5}}, 1));
    std::ifstream again(dir / "again.bin", std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(again), {}), expected.bytes);
}

} // namespace
