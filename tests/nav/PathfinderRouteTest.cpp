#include "WpmFixture.h"

#include <cfloat>
#include <cmath>

namespace {

std::vector<Vector3> Walk(PathfinderPath& path)
{
    std::vector<Vector3> points;
    Vector3 p, d;
    while (!path.IsFinished()) {
        path.GetNextPoint(p, d);
        points.push_back(p);
    }
    return points;
}

class PathfinderRouteTest : public ::testing::Test {
protected:
    void Load(const WpsBytes& bytes) { ASSERT_TRUE(LoadWpm(pf, bytes)); }
    float Find(const Vector3& from, const Vector3& to, bool restricted = false)
    {
        return pf.FindShortestPath(from, to, PathfinderHeuristic, path, restricted);
    }

    ZoneWorld zw{{"a", "b"}};
    Pathfinder pf{zw.world};
    PathfinderPath path;

    void SetUp() override { path.Init(&pf, PathfinderHeuristic, false); }
};

TEST_F(PathfinderRouteTest, InsideOneZoneIsOneLegFromTheStartWaypoint)
{
    Load(PlainWpm(TwoZones(), {Door({{2}, {0}})}));
    EXPECT_FLOAT_EQ(Find(Vector3(2, 0, 7), Vector3(9, 0, 5)), 8.0f);
    EXPECT_FLOAT_EQ(path.length, 8.0f);
    EXPECT_EQ(path.startPoint, Vector3(2, 0, 5));
    EXPECT_EQ(path.route.Count(), 0);
    EXPECT_EQ(Walk(path), (std::vector<Vector3>{Vector3(6, 0, 5), Vector3(10, 0, 5)}));
}

TEST_F(PathfinderRouteTest, AcrossTheDoorwayTheLaterLegIsSearchedWhenWalked)
{
    Load(PlainWpm(TwoZones(), {Door({{2}, {0}})}));
    EXPECT_FLOAT_EQ(Find(Vector3(2, 0, 7), Vector3(18, 0, 6)), 16.0f);
    EXPECT_FLOAT_EQ(path.length, 16.0f);
    ASSERT_EQ(path.route.Count(), 1);
    EXPECT_EQ(path.route[0], pf.GetPortal(0));
    // The portal point where the second leg starts is handed out once.
    EXPECT_EQ(Walk(path), (std::vector<Vector3>{Vector3(6, 0, 5), Vector3(10, 0, 5), Vector3(14, 0, 5),
                              Vector3(18, 0, 5)}));
}

TEST_F(PathfinderRouteTest, FailuresGiveTheirOwnResults)
{
    std::vector<WpmZone> zones = TwoZones();
    Load(PlainWpm(zones, {Door({{2}, {0}})}));
    // The unlinked b3 is closest to the goal: no goal leg, no combination.
    EXPECT_EQ(Find(Vector3(2, 0, 7), Vector3(18, 0, 9)), 0.0f);
    EXPECT_EQ(path.length, FLT_MAX);
    // Outside every zone in a World with zones: no waypoint in the default zone.
    EXPECT_EQ(Find(Vector3(50, 0, 5), Vector3(18, 0, 5)), 0.0f);
    EXPECT_EQ(path.length, FLT_MAX);
    EXPECT_TRUE(path.IsFinished());

    // A doorway without points: the start zone has no portal to leave by.
    Load(PlainWpm(zones, {Door({{}, {}})}));
    EXPECT_EQ(Find(Vector3(2, 0, 7), Vector3(18, 0, 5)), FLT_MAX);
    EXPECT_EQ(path.length, FLT_MAX);
}

TEST_F(PathfinderRouteTest, AWorldZoneWithoutAPathfinderZoneIsNoZone)
{
    std::vector<WpmZone> zones = TwoZones();
    zones.pop_back();
    zones[0].portals.clear();
    Load(PlainWpm(zones, {}));
    EXPECT_EQ(Find(Vector3(2, 0, 7), Vector3(18, 0, 5)), 0.0f);
    EXPECT_EQ(path.length, FLT_MAX);
    EXPECT_EQ(Find(Vector3(18, 0, 5), Vector3(2, 0, 7)), 0.0f);
}

TEST_F(PathfinderRouteTest, TheStartOnTheLineToTheNextPointDropsThatPoint)
{
    Load(PlainWpm(TwoZones(), {Door({{2}, {0}})}));
    // From (4, 0, 5.05): the closest waypoint is a0 and the start lies 0.05
    // off the line from a0 toward a1, so a1 is dropped.
    EXPECT_FLOAT_EQ(Find(Vector3(3.9f, 0, 5.05f), Vector3(18, 0, 6)), 16.0f);
    EXPECT_FLOAT_EQ(path.length, 16.0f);
    EXPECT_EQ(Walk(path), (std::vector<Vector3>{Vector3(10, 0, 5), Vector3(14, 0, 5), Vector3(18, 0, 5)}));
    // 0.2 off the line: kept.
    Find(Vector3(3.9f, 0, 5.2f), Vector3(18, 0, 6));
    EXPECT_EQ(Walk(path).size(), 4u);
}

TEST_F(PathfinderRouteTest, AGoalSideTableStoredTheWrongWayRoundIsSwappedForGood)
{
    // Zone a gets a fourth waypoint so that its portal point is a3; the
    // table lists b's row first.
    std::vector<WpmZone> zones = TwoZones();
    zones[0].positions = {Vector3(2, 0, 5), Vector3(6, 0, 5), Vector3(8, 0, 9), Vector3(10, 0, 5)};
    zones[0].links = {{0, 1}, {1, 0}, {1, 3}, {3, 1}};
    zones[1].positions.pop_back();
    Load(PlainWpm(zones, {Door({{0}, {3}})}));
    PathfinderPortal& door = *pf.GetPortal(0);
    // From a to b: the goal leg in b finds row 1 holding 3, past b's three
    // waypoints, and swaps the rows.
    Find(Vector3(2, 0, 6), Vector3(18, 0, 6));
    EXPECT_EQ(door.Row(0)[0], 3);
    EXPECT_EQ(door.Row(1)[0], 0);
    EXPECT_FLOAT_EQ(Find(Vector3(2, 0, 6), Vector3(18, 0, 6)), 16.0f);
    EXPECT_EQ(door.Row(0)[0], 3); // stays swapped
    EXPECT_EQ(Walk(path).back(), Vector3(18, 0, 5));
}

// Two doorways between a and b whose legs cost the same: among equal totals
// the start candidate whose portal centre is nearer the goal wins, though
// the other doorway comes first in the zones' lists.
TEST(PathfinderTieTest, EqualTotalsGoToTheCandidateNearerTheGoal)
{
    ZoneWorld zw({"a", "b"}, 0);
    zw.AddDoor("low", 0, 1)->box = AABB(Vector3(10, 0, 0), Vector3(10, 3, 4)); // centre z 2
    zw.AddDoor("high", 0, 1)->box = AABB(Vector3(10, 0, 6), Vector3(10, 3, 8)); // centre z 7
    WpmZone a, b;
    a.positions = {Vector3(2, 0, 5), Vector3(10, 0, 3), Vector3(10, 0, 7)};
    a.links = {{0, 1}, {1, 0}, {0, 2}, {2, 0}};
    b.positions = {Vector3(10, 0, 3), Vector3(10, 0, 7), Vector3(18, 0, 5)};
    b.links = {{0, 2}, {2, 0}, {1, 2}, {2, 1}};
    for (WpmZone* z : {&a, &b}) {
        z->portals = {0, 1};
        z->costs = {FLT_MAX, 4.0f, 4.0f, FLT_MAX};
    }
    Pathfinder pf(zw.world);
    ASSERT_TRUE(LoadWpm(pf, PlainWpm({a, b}, {Door({{1}, {0}}), Door({{2}, {1}})})));
    PathfinderPath path;
    path.Init(&pf, PathfinderHeuristic, false);
    const float leg = std::sqrt(68.0f);
    EXPECT_FLOAT_EQ(pf.FindShortestPath(Vector3(2, 0, 5.5f), Vector3(18, 0, 5.5f), PathfinderHeuristic, path, false),
        leg + leg);
    ASSERT_EQ(path.route.Count(), 1);
    EXPECT_EQ(path.route[0], pf.GetPortal(1));
    EXPECT_EQ(Walk(path), (std::vector<Vector3>{Vector3(10, 0, 7), Vector3(18, 0, 5)}));
}

// Three zones a | b | c in a row: the route crosses b, whose stored
// crossing cost (not the waypoint distance) counts.
class ThreeZoneRouteTest : public PathfinderRouteTest {
protected:
    ZoneWorld three{{"a", "b", "c"}};
    Pathfinder pf3{three.world};

    static WpsBytes File(float crossing, Vector3 bEntry = Vector3(10, 0, 5))
    {
        WpmZone a, b, c;
        a.positions = {Vector3(2, 0, 5), Vector3(10, 0, 5)};
        a.Chain(0, 1);
        a.portals = {0};
        b.positions = {bEntry, Vector3(15, 0, 5), Vector3(20, 0, 5)};
        b.Chain(0, 2);
        b.portals = {0, 1};
        b.costs = {FLT_MAX, crossing, crossing, FLT_MAX};
        c.positions = {Vector3(20, 0, 5), Vector3(28, 0, 5)};
        c.Chain(0, 1);
        c.portals = {1};
        return PlainWpm({a, b, c}, {Door({{1}, {0}}), Door({{2}, {0}})});
    }
};

TEST_F(ThreeZoneRouteTest, FindZoneRouteGivesGoalFirstAndTheCrossingCost)
{
    ASSERT_TRUE(LoadWpm(pf3, File(99.0f)));
    Array<PathfinderPortal*> route;
    EXPECT_FLOAT_EQ(pf3.FindZoneRoute(pf3.GetPortal(0), pf3.GetPortal(1), route, 0, false), 99.0f);
    ASSERT_EQ(route.Count(), 2);
    EXPECT_EQ(route[0], pf3.GetPortal(1));
    EXPECT_EQ(route[1], pf3.GetPortal(0));
    // From c's side toward a there is nothing to cross past the start.
    Array<PathfinderPortal*> none;
    EXPECT_EQ(pf3.FindZoneRoute(pf3.GetPortal(1), pf3.GetPortal(0), none, 1, false), 0.0f);
    EXPECT_EQ(none.Count(), 0);
}

TEST_F(ThreeZoneRouteTest, AMiddleLegSkipsItsFirstPortalPoint)
{
    // b's entry point sits half a unit inside b: it is never handed out.
    ASSERT_TRUE(LoadWpm(pf3, File(10.0f, Vector3(10.5f, 0, 5))));
    PathfinderPath walk;
    walk.Init(&pf3, PathfinderHeuristic, false);
    EXPECT_FLOAT_EQ(pf3.FindShortestPath(Vector3(2, 0, 7), Vector3(28, 0, 7), PathfinderHeuristic, walk, false),
        8.0f + 10.0f + 8.0f);
    EXPECT_EQ(Walk(walk), (std::vector<Vector3>{Vector3(10, 0, 5), Vector3(15, 0, 5), Vector3(20, 0, 5),
                              Vector3(28, 0, 5)}));
}

TEST_F(ThreeZoneRouteTest, AGoalInAZoneMissingFromTheFileFindsNothing)
{
    ZoneWorld four({"a", "b", "c", "d"});
    Pathfinder pf4(four.world);
    ASSERT_TRUE(LoadWpm(pf4, File(10.0f)));
    // Door 1 leads into c; zone d (World zone 3) has no Pathfinder zone.
    Array<PathfinderPortal*> route;
    EXPECT_EQ(pf4.FindZoneRoute(pf4.GetPortal(0), pf4.GetPortal(1), route, 0, false), 10.0f);
    PathfinderPath walk;
    walk.Init(&pf4, PathfinderHeuristic, false);
    EXPECT_EQ(pf4.FindShortestPath(Vector3(2, 0, 7), Vector3(35, 0, 7), PathfinderHeuristic, walk, false), 0.0f);
}

} // namespace
