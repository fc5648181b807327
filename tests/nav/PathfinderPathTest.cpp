/*
 * Exercises PathfinderPath on a route found from zone a into zone b of the two-zone fixture. It
 * covers point directions, popping points, the finished state and the last leg when the goal
 * leaves every zone. It also covers blocking waypoints and emptying a path when its Pathfinder
 * reloads or is destroyed. SetUp loads the plain file with one door and binds the path before any
 * search fills it.
 */
#include "WpmFixture.h"

#include <cfloat>
#include <cmath>

namespace {

// Directions come from float arithmetic, so each coordinate is compared within 1e-5.
void ExpectNear(const Vector3& a, const Vector3& b)
{
    EXPECT_NEAR(a.x, b.x, 1e-5f);
    EXPECT_NEAR(a.y, b.y, 1e-5f);
    EXPECT_NEAR(a.z, b.z, 1e-5f);
}

class PathfinderPathTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(LoadWpm(pf, PlainWpm(TwoZones(), {Door({{2}, {0}})})));
        // Init binds the path to pf; each test's FindShortestPath call then fills it.
        path.Init(&pf, PathfinderHeuristic, false);
    }

    ZoneWorld zw{{"a", "b"}};
    Pathfinder pf{zw.world};
    PathfinderPath path;
};

TEST_F(PathfinderPathTest, DirectionsRunFromThePointBeforeToThePointAfter)
{
    pf.FindShortestPath(Vector3(2, 0, 7), Vector3(18, 0, 6), PathfinderHeuristic, path, false);
    Vector3 d;
    path.SmoothPoint(0, d); // startPoint (2,0,5) to point 1 (10,0,5)
    ExpectNear(d, Vector3(1, 0, 0));
    path.SmoothPoint(3, d); // point 2 (14,0,5) to the last point itself
    ExpectNear(d, Vector3(1, 0, 0));
    // The -2 seeds show GetPointInfo wrote both outputs: point 2 is waypoint 1 of zone b.
    int zone = -2, waypoint = -2;
    ASSERT_TRUE(path.GetPointInfo(2, zone, waypoint));
    EXPECT_EQ(zone, 1);
    EXPECT_EQ(waypoint, 1);
}

TEST_F(PathfinderPathTest, PoppingShrinksTheLengthByTheFirstSegmentExceptAtTheEnd)
{
    pf.FindShortestPath(Vector3(2, 0, 7), Vector3(18, 0, 6), PathfinderHeuristic, path, false);
    path.PopPoint(); // (6,0,5) -> (10,0,5)
    // Each of the first three pops removes a 4-unit segment along x, taking the length from 16 to
    // 12, then 8, then 4.
    EXPECT_FLOAT_EQ(path.length, 12.0f);
    path.PopPoint();
    path.PopPoint();
    EXPECT_FLOAT_EQ(path.length, 4.0f);
    path.PopPoint(); // the last point
    EXPECT_FLOAT_EQ(path.length, 4.0f);
    EXPECT_TRUE(path.IsFinished());
    // A finished path keeps what it has; with every point popped it hands
    // out its start.
    path.PopPoint();
    EXPECT_FLOAT_EQ(path.length, 4.0f);
    Vector3 p, d;
    path.GetNextPoint(p, d);
    EXPECT_EQ(p, Vector3(2, 0, 5));
    // GetPoint on an emptied path returns false yet still writes the start.
    EXPECT_FALSE(path.GetPoint(0, p));
    EXPECT_EQ(p, Vector3(2, 0, 5));
}

TEST_F(PathfinderPathTest, AOnePointPathPointsFromItsStart)
{
    // A goal beside a1 leaves the single point (6,0,5), whose direction runs from the start
    // (2,0,5).
    pf.FindShortestPath(Vector3(2, 0, 7), Vector3(6, 0, 6), PathfinderHeuristic, path, false);
    Vector3 p, d;
    path.GetNextPoint(p, d);
    EXPECT_EQ(p, Vector3(6, 0, 5));
    ExpectNear(d, Vector3(1, 0, 0));
    EXPECT_TRUE(path.IsFinished());
}

TEST_F(PathfinderPathTest, ANewOrClearedPathIsFinishedAtItsStart)
{
    // The 9,9,9 seed shows GetNextPoint writes the zero start even on a path that was never
    // filled.
    Vector3 p(9, 9, 9), d;
    EXPECT_TRUE(path.IsFinished());
    path.GetNextPoint(p, d);
    EXPECT_EQ(p, Vector3(0, 0, 0));
    EXPECT_EQ(d, Vector3(0, 0, 0));
    pf.FindShortestPath(Vector3(2, 0, 7), Vector3(18, 0, 6), PathfinderHeuristic, path, false);
    path.Clear();
    EXPECT_TRUE(path.IsFinished());
    EXPECT_EQ(path.length, 0.0f);
}

TEST_F(PathfinderPathTest, TheLastLegEndsThePathWhenTheGoalLeftThePortalsZones)
{
    pf.FindShortestPath(Vector3(2, 0, 7), Vector3(18, 0, 6), PathfinderHeuristic, path, false);
    path.goal = Vector3(50, 0, 5); // in no zone
    Vector3 p;
    EXPECT_TRUE(path.GetPoint(1, p));
    // Point 2 lies past the door in b; with the goal outside every zone, GetPoint fails there,
    // hands back point 1 (10,0,5) and empties the route.
    EXPECT_FALSE(path.GetPoint(2, p));
    EXPECT_EQ(p, Vector3(10, 0, 5));
    EXPECT_EQ(path.route.Count(), 0);
}

TEST_F(PathfinderPathTest, BlockingAPointMarksItsWaypointInItsZone)
{
    pf.FindShortestPath(Vector3(2, 0, 7), Vector3(18, 0, 6), PathfinderHeuristic, path, false);
    EXPECT_EQ(path.BlockPoint(2), 1); // (14,0,5), b1
    EXPECT_TRUE(pf.zones[1].IsBlocked(1));
    // An index past the path's points returns -1.
    EXPECT_EQ(path.BlockPoint(9), -1);
    path.ClearZoneBlocked(1);
    EXPECT_FALSE(pf.zones[1].IsBlocked(1));
}

// Paths point into the zones: a reload empties them, a Pathfinder that goes
// lets them go, rather than leaving them pointing at freed waypoints.
TEST_F(PathfinderPathTest, PathsAreEmptiedWhenTheirPathfinderChangesOrGoes)
{
    pf.FindShortestPath(Vector3(2, 0, 7), Vector3(18, 0, 6), PathfinderHeuristic, path, false);
    // Reloading pf empties the path bound to it.
    ASSERT_TRUE(LoadWpm(pf, PlainWpm(TwoZones(), {Door({{2}, {0}})})));
    EXPECT_TRUE(path.IsFinished());
    EXPECT_EQ(path.length, 0.0f);

    PathfinderPath orphan;
    {
        Pathfinder gone(zw.world);
        ASSERT_TRUE(LoadWpm(gone, PlainWpm(TwoZones(), {Door({{2}, {0}})})));
        orphan.Init(&gone, PathfinderHeuristic, false);
        gone.FindShortestPath(Vector3(2, 0, 7), Vector3(18, 0, 6), PathfinderHeuristic, orphan, false);
    }
    // Leaving the scope destroyed gone, which reset the path's pathfinder pointer to null.
    EXPECT_EQ(orphan.pathfinder, nullptr);
    EXPECT_TRUE(orphan.IsFinished());
}

} // namespace
