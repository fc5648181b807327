/*
 * Covers the Pathfinder's lookup calls on the two-zone fixture loaded in SetUp. These are the
 * nearest waypoint by zone, link counting and walking, waypoint positions, editing that needs a
 * viewer camera inside a zone, and Clear. Queries that reach no loaded zone return -1 or leave
 * their outputs untouched, which the tests show by seeding the outputs with sentinels. A last test
 * installs the real factories so a new World gets a Pathfinder and paths of the concrete types,
 * then restores the previous factories.
 */
#include "WpmFixture.h"

#include "nav/WorldNavigation.h"
#include "world/Camera.h"

#include <cfloat>

namespace {

class PathfinderQueryTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(LoadWpm(pf, PlainWpm(TwoZones(), {Door({{2}, {0}})}))); }

    ZoneWorld zw{{"a", "b"}};
    Pathfinder pf{zw.world};
};

TEST_F(PathfinderQueryTest, ClosestIsInTheZoneOfThePoint)
{
    struct Case {
        Vector3 point;
        int zone, waypoint;
        float distance;
    } cases[] = {
        {Vector3(5, 0, 5), 0, 1, 1.0f},      // a1 beats a0
        {Vector3(4, 0, 5), 0, 0, 2.0f},      // a tie: the lower index
        {Vector3(10.5f, 0, 5), 1, 0, 0.5f},  // b0, though a2 is as near
        {Vector3(50, 0, 5), -1, -7, -7.0f},  // no zone: the rest stays
    };
    for (const Case& c : cases) {
        // The -7 seeds show which outputs GetClosest writes: the zone in every case here, the
        // waypoint and distance only when the point lies in a zone.
        int zone = -7, waypoint = -7;
        float distance = -7.0f;
        pf.GetClosest(c.point, zone, waypoint, distance);
        EXPECT_EQ(zone, c.zone);
        EXPECT_EQ(waypoint, c.waypoint);
        EXPECT_FLOAT_EQ(distance, c.distance);
    }
}

TEST_F(PathfinderQueryTest, AWorldZoneBeyondTheFilesZonesIsNoZone)
{
    std::vector<WpmZone> zones = TwoZones();
    zones.pop_back();
    // Zone a's portal list goes too, since no portal is left for it to number.
    zones[0].portals.clear();
    ASSERT_TRUE(LoadWpm(pf, PlainWpm(zones, {})));
    int zone = 5, waypoint = 5;
    float distance = 5.0f;
    // (15,0,5) lies in World zone 1, which has no Pathfinder zone, so zone and waypoint become -1
    // and distance keeps its 5.
    pf.GetClosest(Vector3(15, 0, 5), zone, waypoint, distance);
    EXPECT_EQ(zone, -1);
    EXPECT_EQ(waypoint, -1);
    EXPECT_EQ(distance, 5.0f);
    EXPECT_EQ(pf.GetPathsNumber(1, 0), 0);
    EXPECT_EQ(pf.GetWaypointCount(1), 0);
}

TEST_F(PathfinderQueryTest, LinksAreCountedAndWalked)
{
    // Waypoint 1 of zone 0 has two links; b3 has none.
    EXPECT_EQ(pf.GetPathsNumber(0, 1), 2);
    EXPECT_EQ(pf.GetPathsNumber(1, 3), 0);
    struct Case {
        int n, neighbour;
        float value;
    } cases[] = {{0, 0, 1.0f}, {1, 0, 1.0f}, {2, 2, 1.0f}, {3, -1, -1.0f}};
    for (const Case& c : cases) {
        int neighbour = -9;
        float value = -9.0f;
        pf.GetWaypointByPathNumber(0, 1, c.n, neighbour, value);
        EXPECT_EQ(neighbour, c.neighbour) << c.n;
        EXPECT_EQ(value, c.value) << c.n;
    }
    // Indices the Pathfinder lacks leave the outputs alone.
    int neighbour = -9;
    float value = -9.0f;
    // Waypoint 3 in three-waypoint zone a, zone 2 of two and zone -1 all return without writing.
    pf.GetWaypointByPathNumber(0, 3, 1, neighbour, value);
    pf.GetWaypointByPathNumber(2, 0, 1, neighbour, value);
    pf.GetWaypointByPathNumber(-1, 0, 1, neighbour, value);
    EXPECT_EQ(neighbour, -9);
    EXPECT_EQ(value, -9.0f);
    Vector3 p(1, 2, 3);
    // Zone b has four waypoints, so 4 is out of range while 3 reads (18,0,9).
    EXPECT_FALSE(pf.GetWaypointPosition(1, 4, p));
    EXPECT_TRUE(pf.GetWaypointPosition(1, 3, p));
    EXPECT_EQ(p, Vector3(18, 0, 9));
}

TEST_F(PathfinderQueryTest, WithoutAViewerThereIsNoEditZone)
{
    // Without a viewer there is no zone to edit, so adding, picking and selecting all return -1
    // and zone a keeps its three waypoints.
    EXPECT_FALSE(pf.HasEditZone());
    EXPECT_EQ(pf.AddWaypoint(Vector3(1, 1, 1)), -1);
    EXPECT_EQ(pf.Pick(0, 0, 5.0f), -1);
    EXPECT_EQ(pf.Select(5.0f, nullptr, true), -1);
    EXPECT_EQ(pf.GetWaypointCount(0), 3);

    Camera camera;
    camera.position = Vector3(50, 5, 5); // outside every zone
    pf.viewer = &camera;
    EXPECT_EQ(pf.AddWaypoint(Vector3(1, 1, 1)), -1);
    camera.position = Vector3(15, 5, 5);
    // The camera now lies in zone b, so the new waypoint becomes b's fifth, at index 4.
    EXPECT_EQ(pf.AddWaypoint(Vector3(12, 0, 5)), 4);
    Vector3 p;
    EXPECT_TRUE(pf.GetEditWaypointPosition(4, p));
    EXPECT_EQ(p, Vector3(12, 0, 5));
    // Reset so pf keeps no pointer to the camera once it goes out of scope.
    pf.viewer = nullptr;
}

TEST_F(PathfinderQueryTest, ClearEmptiesEverything)
{
    pf.Clear();
    EXPECT_EQ(pf.zoneCount, 0);
    EXPECT_EQ(pf.portalCount, 0);
    int zone = 3, waypoint = 3;
    float distance = 3.0f;
    // (5,0,5) lay in zone a before Clear; now it finds no zone.
    pf.GetClosest(Vector3(5, 0, 5), zone, waypoint, distance);
    EXPECT_EQ(zone, -1);
    EXPECT_EQ(waypoint, -1);
}

TEST(PathfinderInstallTest, NewWorldsGetTheRealPathfinder)
{
    // Saves both global factories so that the installs below do not carry over into other tests.
    const WorldNavigationFactory savedWorld = gWorldNavigationFactory;
    const PathfinderFactory savedPathfinder = gPathfinderFactory;
    InstallWorldNavigation();
    InstallPathfinder();
    {
        World world;
        // NavigationOf gives each new World a navigation object whose pathfinder is the concrete
        // Pathfinder, bound to that World.
        auto* pathfinder = dynamic_cast<Pathfinder*>(NavigationOf(world).pathfinder.get());
        ASSERT_NE(pathfinder, nullptr);
        EXPECT_EQ(pathfinder->GetWorld(), &world);
        auto path = pathfinder->CreatePath();
        EXPECT_NE(dynamic_cast<PathfinderPath*>(path.get()), nullptr);
    }
    {
        // Releasing the World's zones and portals empties the Pathfinder.
        ZoneWorld zw({"a", "b"});
        auto& pathfinder = static_cast<Pathfinder&>(*NavigationOf(zw.world).pathfinder);
        ASSERT_TRUE(LoadWpm(pathfinder, PlainWpm(TwoZones(), {Door({{2}, {0}})})));
        zw.world.Release();
        EXPECT_EQ(pathfinder.zoneCount, 0);
        EXPECT_EQ(pathfinder.portalCount, 0);
    }
    gWorldNavigationFactory = savedWorld;
    gPathfinderFactory = savedPathfinder;
}

} // namespace
