/*
 * Tests ImportFromPathfinder, which replaces the graph's contents with waypoints built from a
 * Pathfinder's default zone and numbered zones. The ZoneImport fixture fills zones directly in
 * memory and finds waypoints by exact position, because import order decides their indices. The
 * cases cover set numbering, sharing of points common to two zones, splitting unconnected parts
 * into separate sets, the set validation that follows, and carrying over blocked and restricted
 * bits. They also cover the route through the global world host when no pathfinder is passed.
 */
#include "WpsFixture.h"
#include "ZoneFixture.h"

#include "nav/Pathfinder.h"
#include "nav/WorldNavigation.h"
#include "world/World.h"
#include "world/WorldHost.h"

#include <set>

namespace {

// A Pathfinder whose zones are filled in memory.
class ZoneImport : public ::testing::Test {
protected:
    void MakeZones(int count)
    {
        // Replaces any zones with count default ones; the default zone is separate and left as it
        // is.
        pathfinder.zones = std::make_unique<PathfinderZone[]>(size_t(count));
        pathfinder.zoneCount = count;
    }
    // Index -1 selects the default zone; other values select the numbered zones.
    PathfinderZone& Zone(int z) { return z < 0 ? pathfinder.defaultZone : pathfinder.zones[z]; }

    // Returns -1 for a position with no waypoint; SetOf and TargetsOf index with the result
    // directly, so the position must exist.
    int At(const Vector3& p) const { return graph.FindWaypoint(p); }
    int SetOf(const Vector3& p) const { return graph.waypoints[At(p)].setId; }
    // Collects targets into a set, so edge order does not matter.
    std::set<int> TargetsOf(const Vector3& p) const
    {
        std::set<int> out;
        const Waypoint& w = graph.waypoints[At(p)];
        for (int k = w.firstEdge; k < w.firstEdge + w.edgeCount; k++)
            out.insert(graph.edgeTargets[k]);
        return out;
    }

    World world;
    Pathfinder pathfinder{ world };
    WaypointSetGraph graph;
};

} // namespace

TEST_F(ZoneImport, ADefaultZoneBecomesSetZeroWithTwoWayEdges)
{
    AddPoint(graph, 99, 99, 99); // replaced by the import
    FillZone(Zone(-1), { Vector3(0, 0, 0), Vector3(1, 0, 0), Vector3(3, 0, 0) });
    // Each zone link becomes an edge in both directions.
    Zone(-1).AddLink(0, 1);
    Zone(-1).AddLink(1, 2);
    graph.ImportFromPathfinder(pathfinder);
    ASSERT_EQ(graph.waypoints.Count(), 3);
    EXPECT_EQ(graph.setCount, 1);
    for (int i = 0; i < 3; i++)
        EXPECT_EQ(graph.waypoints[i].setId, 0);
    EXPECT_EQ(TargetsOf(Vector3(0, 0, 0)), std::set<int>({ 1 }));
    EXPECT_EQ(TargetsOf(Vector3(1, 0, 0)), std::set<int>({ 0, 2 }));
    EXPECT_EQ(TargetsOf(Vector3(3, 0, 0)), std::set<int>({ 1 }));
    // Edge lengths are distances, whatever the zone stored.
    const Waypoint& last = graph.waypoints[2];
    // Waypoint 2's only edge goes to waypoint 1, two units away.
    EXPECT_EQ(graph.edgeLengths[last.firstEdge], 2.0f);
}

TEST_F(ZoneImport, WaypointsAtTheSamePositionAreSharedWithTheLinksOfBothZones)
{
    MakeZones(2);
    FillZone(Zone(0), { Vector3(0, 0, 0), Vector3(10, 0, 0) });
    Join(Zone(0), 0, 1);
    FillZone(Zone(1), { Vector3(10, 0, 0), Vector3(20, 0, 0) });
    Join(Zone(1), 0, 1);
    graph.ImportFromPathfinder(pathfinder);
    // The two copies of (10, 0, 0) become one waypoint, giving three in total, and it holds edges
    // into both zones.
    ASSERT_EQ(graph.waypoints.Count(), 3);
    const Vector3 door(10, 0, 0);
    EXPECT_EQ(TargetsOf(door), std::set<int>({ At(Vector3(0, 0, 0)), At(Vector3(20, 0, 0)) }));
    // After validation the default zone's empty set 0 is filled by the
    // highest set; the shared waypoint stays with the zone imported first.
    EXPECT_EQ(SetOf(door), SetOf(Vector3(0, 0, 0)));
}

TEST_F(ZoneImport, SetsAreValidatedAfterTheImport)
{
    // Default zone, zone 0 and zone 2 hold waypoints, zone 1 none; zone 2
    // (set 3) moves into the gap of set 2.
    MakeZones(3);
    FillZone(Zone(-1), { Vector3(0, 0, 0), Vector3(1, 0, 0) });
    Join(Zone(-1), 0, 1);
    FillZone(Zone(0), { Vector3(10, 0, 0), Vector3(11, 0, 0) });
    Join(Zone(0), 0, 1);
    FillZone(Zone(2), { Vector3(30, 0, 0), Vector3(31, 0, 0) });
    Join(Zone(2), 0, 1);
    graph.ImportFromPathfinder(pathfinder);
    // Sets 0, 1 and 3 are used and set 2 is empty, so the count shrinks to 3.
    EXPECT_EQ(graph.setCount, 3);
    EXPECT_EQ(SetOf(Vector3(0, 0, 0)), 0);
    EXPECT_EQ(SetOf(Vector3(10, 0, 0)), 1);
    EXPECT_EQ(SetOf(Vector3(31, 0, 0)), 2);
}

TEST_F(ZoneImport, AnEmptyDefaultZoneTakesTheHighestSet)
{
    MakeZones(2);
    FillZone(Zone(0), { Vector3(0, 0, 0), Vector3(1, 0, 0) });
    Join(Zone(0), 0, 1);
    FillZone(Zone(1), { Vector3(10, 0, 0), Vector3(11, 0, 0) });
    Join(Zone(1), 0, 1);
    graph.ImportFromPathfinder(pathfinder);
    // Zones 0 and 1 start as sets 1 and 2; set 2 then moves down into the empty set 0.
    EXPECT_EQ(graph.setCount, 2);
    EXPECT_EQ(SetOf(Vector3(0, 0, 0)), 1);
    EXPECT_EQ(SetOf(Vector3(10, 0, 0)), 0);
}

TEST_F(ZoneImport, AZoneOfTwoIslandsBecomesTwoSets)
{
    FillZone(Zone(-1), { Vector3(0, 0, 0), Vector3(1, 0, 0), Vector3(50, 0, 0), Vector3(51, 0, 0) });
    Join(Zone(-1), 0, 1);
    Join(Zone(-1), 2, 3);
    graph.ImportFromPathfinder(pathfinder);
    // The default zone holds two unconnected pairs, and each pair gets its own set.
    EXPECT_EQ(graph.setCount, 2);
    EXPECT_NE(SetOf(Vector3(0, 0, 0)), SetOf(Vector3(50, 0, 0)));
    EXPECT_EQ(SetOf(Vector3(0, 0, 0)), SetOf(Vector3(1, 0, 0)));
    EXPECT_EQ(SetOf(Vector3(50, 0, 0)), SetOf(Vector3(51, 0, 0)));
}

TEST_F(ZoneImport, BlockedAndRestrictedBitsCarryOver)
{
    FillZone(Zone(-1), { Vector3(0, 0, 0), Vector3(1, 0, 0), Vector3(2, 0, 0) });
    Join(Zone(-1), 0, 1);
    Join(Zone(-1), 1, 2);
    Zone(-1).SetBlocked(1);
    Zone(-1).restrictedSet.Set(2);
    graph.ImportFromPathfinder(pathfinder);
    const Waypoint& middle = graph.waypoints[At(Vector3(1, 0, 0))];
    EXPECT_TRUE(middle.blocked);
    EXPECT_FALSE(middle.restricted);
    EXPECT_TRUE(graph.waypoints[At(Vector3(2, 0, 0))].restricted);
    // The search never enters a blocked waypoint.
    const int goal = At(Vector3(2, 0, 0));
    // The only route from 0 to 2 passes through the blocked waypoint 1, so the search returns
    // FLT_MAX for no path.
    EXPECT_EQ(graph.FindPathInSets(At(Vector3(0, 0, 0)), &goal, 1, nullptr, false, nullptr, FLT_MAX, -1), FLT_MAX);
}

TEST_F(ZoneImport, WithoutAHostWorldNothingHappens)
{
    AddPoint(graph, 1, 2, 3);
    // With no pathfinder passed and no host world, the earlier point stays.
    graph.ImportFromPathfinder();
    EXPECT_EQ(graph.waypoints.Count(), 1);
}

namespace {

// WorldHost that returns one World held by reference; it does not own that world.
class HostOf : public WorldHost {
public:
    explicit HostOf(World& world) : world(world) {}
    World* GetWorld() override { return &world; }
    World& world;
};

} // namespace

TEST(ZoneImportFromHost, TheHostWorldsPathfinderIsImported)
{
    // Saves the global factory because InstallPathfinder replaces it; it is restored at the end.
    const PathfinderFactory saved = gPathfinderFactory;
    InstallPathfinder();
    {
        World world;
        // After InstallPathfinder the world's navigation holds a Pathfinder; the reference
        // dynamic_cast throws if it holds another type.
        auto& pathfinder = dynamic_cast<Pathfinder&>(*NavigationOf(world).pathfinder);
        FillZone(pathfinder.defaultZone, { Vector3(0, 0, 0), Vector3(1, 0, 0) });
        pathfinder.defaultZone.AddLink(0, 1);
        HostOf host(world);
        WorldHost* savedHost = gWorldHost;
        // The host is swapped in only for the import and restored before the checks, because it
        // refers to a local world.
        gWorldHost = &host;
        WaypointSetGraph graph;
        graph.ImportFromPathfinder();
        gWorldHost = savedHost;
        ASSERT_EQ(graph.waypoints.Count(), 2);
        EXPECT_EQ(graph.waypoints[1].edgeCount, 1) << "made two-way";
    }
    gPathfinderFactory = saved;
}
