/*
 * Tests how the graph turns screen input and world points into waypoints: picking along the camera
 * line within a radius, rectangle selection, and nearest-waypoint queries that sort the array by x
 * before searching. Waypoints are placed so each lands on a known pixel of the test camera.
 * Table-driven cases under SCOPED_TRACE pin down tie-breaking, disabled sets, the strict distance
 * limit and which rectangle edges are included.
 */
#include "CameraFixture.h"
#include "EditingFixture.h"
#include "WpsFixture.h"

#include <cfloat>
#include <cmath>

namespace {

TEST(WaypointSetPicking, PickTakesTheWaypointNearestTheLineWithinTheRadius)
{
    WaypointSetGraph graph;
    const Camera camera = TestCamera(Vector3(0, 0, -10));
    AddPoint(graph, 0.5f, 0, 10);  // 0.5 off the centre line
    AddPoint(graph, 0, 0.25f, 30); // 0.25 off
    AddPoint(graph, 0, 0, -40);    // on the line, behind the viewer
    AddPoint(graph, 4.9f, 0, 0);   // on the line through (480, 240): x = z / 2 + 5
    struct Case {
        const char* name;
        int x, y;
        float radius;
        int picked;
    } cases[] = {
        { "behind the viewer counts", 320, 240, 1.0f, 2 },
        { "radius 0 picks nothing", 320, 240, 0.0f, -1 },
        { "off to the side", 480, 240, 1.0f, 3 },
        { "nothing near", 0, 0, 1.0f, -1 },
    };
    // Waypoint 2 lies behind the eye yet is picked at the centre, so picking measures distance to
    // the whole line rather than only what lies ahead. Radius 0 admits nothing, not even a
    // waypoint exactly on the line.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(graph.Pick(&camera, c.x, c.y, c.radius, false), c.picked);
    }
    // Moving waypoint 2 to 0.25 off the line makes it tie with waypoint 1.
    graph.waypoints[2].position = Vector3(0, 0.25f, 50);
    EXPECT_EQ(graph.Pick(&camera, 320, 240, 1.0f, false), 1) << "equally near: the lower index";
    // With no camera, nothing is picked.
    EXPECT_EQ(graph.Pick(nullptr, 320, 240, 1.0f, false), -1);
}

TEST(WaypointSetPicking, PickSkipsDisabledSetsUnlessAskedNotTo)
{
    WaypointSetGraph graph;
    AddDisabledSet(graph);
    const Camera camera = TestCamera();
    AddPoint(graph, 0, 0, 5, 1);
    AddPoint(graph, 0.5f, 0, 5, 0);
    // Waypoint 0 in set 1 lies on the line, but with the last argument false it is skipped and
    // waypoint 1, 0.5 off, is picked. With true, waypoint 0 wins.
    EXPECT_EQ(graph.Pick(&camera, 320, 240, 1.0f, false), 1);
    EXPECT_EQ(graph.Pick(&camera, 320, 240, 1.0f, true), 0);
}

// Waypoints that land on known pixels of the test camera (eye at the
// origin): (x / z + 1) * 320 and (1 - y / z) * 240.
class RectangleSelection : public ::testing::Test {
protected:
    void SetUp() override
    {
        AddPoint(graph, 0, 0, 8);       // pixel (320, 240)
        AddPoint(graph, 4, 0, 8);       // (480, 240)
        AddPoint(graph, -4, 4, 8);      // (160, 120)
        AddPoint(graph, 0, 0, -8);      // behind: it would project to (320, 240)
        AddPoint(graph, 0.0625f, 0, 8); // (322.5, 240), truncated to 322
    }
    WaypointSetGraph graph;
    Camera camera = TestCamera();
};

TEST_F(RectangleSelection, SelectsWhatProjectsIntoTheHalfOpenRectangle)
{
    struct Case {
        const char* name;
        int rect[4];
        std::vector<int> selected;
    } cases[] = {
        { "around the centre", { 300, 340, 200, 260 }, { 0, 4 } },
        { "left edge included", { 320, 321, 240, 241 }, { 0 } },
        { "right edge excluded", { 318, 320, 239, 241 }, {} },
        { "width 0 is a rectangle", { 320, 320, 200, 260 }, {} },
        { "everything on screen", { 0, 640, 0, 480 }, { 0, 1, 2, 4 } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        graph.SelectAll(false);
        // The rectangle reads x from, x to, y from, y to, and is half-open. The case {320, 321}
        // includes pixel 320, while {318, 320} excludes both 320 and waypoint 4 at 322. The return
        // value is the highest selected index, or -1.
        const int last = graph.Select(&camera, 1.0f, c.rect, true);
        EXPECT_EQ(Selected(graph), c.selected);
        EXPECT_EQ(last, c.selected.empty() ? -1 : c.selected.back());
    }
    graph.SelectAll(true);
    const int rect[4] = { 300, 340, 200, 260 };
    // Deselecting clears only waypoints 0 and 4 inside the rectangle and returns -1. Waypoints 1,
    // 2 and 3 (behind the eye) stay selected.
    EXPECT_EQ(graph.Select(&camera, 1.0f, rect, false), -1);
    EXPECT_EQ(Selected(graph), (std::vector<int>{ 1, 2, 3 }));
}

TEST_F(RectangleSelection, APointRectanglePicksAndNoRectangleSelectsAll)
{
    const int atCentre[4] = { 320, 320, 240, 240 };
    // A zero-area rectangle acts as a pick with the given radius. At the centre it takes only
    // waypoint 0, and the false call deselects it again. At (10, 470) nothing lies near.
    EXPECT_EQ(graph.Select(&camera, 0.01f, atCentre, true), 0);
    EXPECT_EQ(Selected(graph), (std::vector<int>{ 0 }));
    EXPECT_EQ(graph.Select(&camera, 0.01f, atCentre, false), -1);
    EXPECT_TRUE(Selected(graph).empty());
    const int empty[4] = { 10, 10, 470, 470 };
    EXPECT_EQ(graph.Select(&camera, 0.01f, empty, true), -1);
    EXPECT_TRUE(Selected(graph).empty());

    // A null rectangle applies the flag to all five waypoints, including the one behind the eye,
    // and returns 0 when selecting.
    EXPECT_EQ(graph.Select(&camera, 1.0f, nullptr, true), 0);
    EXPECT_EQ(Selected(graph).size(), 5u);
    EXPECT_EQ(graph.Select(&camera, 1.0f, nullptr, false), -1);
    EXPECT_TRUE(Selected(graph).empty());
}

TEST(WaypointSetPicking, GetClosestSortsTheGraphAndMeasuresTheDistance)
{
    WaypointSetGraph graph;
    AddPoint(graph, 9, 0, 0);
    AddPoint(graph, 1, 0, 0);
    AddPoint(graph, 4, 0, 3);
    int index = 7;
    float distance = -1.0f;
    // GetClosest sorts first, so the x order 1, 4, 9 puts (4,0,3) at index 1. Its distance from
    // (4,0,1) is 2.
    graph.GetClosest(Vector3(4, 0, 1), index, distance);
    EXPECT_EQ(graph.sortedByX, 1);
    ASSERT_EQ(index, 1);
    EXPECT_TRUE(graph.waypoints[index].position == Vector3(4, 0, 3));
    EXPECT_EQ(distance, 2.0f);

    WaypointSetGraph empty;
    distance = -1.0f;
    // On an empty graph the index becomes -1 and the distance keeps the -1 passed in.
    empty.GetClosest(Vector3(0, 0, 0), index, distance);
    EXPECT_EQ(index, -1);
    EXPECT_EQ(distance, -1.0f);
}

TEST(WaypointSetPicking, FindClosestWaypointHonoursTheDistanceLimitStrictly)
{
    WaypointSetGraph graph;
    AddPoint(graph, 10, 0, 0);
    AddPoint(graph, 0, 0, 0);
    struct Case {
        const char* name;
        Vector3 p;
        float maxDist;
        float foundX; // NAN: none
    } cases[] = {
        { "within", Vector3(1, 0, 0), 2.0f, 0.0f },
        { "exactly at the limit", Vector3(3, 0, 4), 5.0f, NAN },
        { "just inside the limit", Vector3(3, 0, 4), 5.001f, 0.0f },
        { "beyond every waypoint", Vector3(5, 0, 50), 10.0f, NAN },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The limit is strict. (3,0,4) is exactly 5 from the origin waypoint, so a limit of 5
        // finds nothing and 5.001 finds it. Every call also leaves the graph sorted by x.
        const int i = graph.FindClosestWaypoint(c.p, c.maxDist);
        EXPECT_EQ(graph.sortedByX, 1);
        if (std::isnan(c.foundX)) {
            EXPECT_EQ(i, -1);
        } else {
            ASSERT_NE(i, -1);
            EXPECT_EQ(graph.waypoints[i].position.x, c.foundX);
        }
    }
}

TEST(WaypointSetPicking, FindClosestWaypointKeepsTheFirstMetOfEquallyNear)
{
    // The bisection starts at the middle waypoint (the last with x below the
    // point's); the scan then meets the waypoint one step left before the
    // one one step right.
    struct Case {
        const char* name;
        std::vector<Vector3> points; // ascending x
        Vector3 p;
        int found;
    } cases[] = {
        { "left and right equally near, the start farther: the left",
          { Vector3(0, 0, 0), Vector3(1.9f, 0, 10), Vector3(4, 0, 0) }, Vector3(2, 0, 0), 0 },
        { "the start and both its neighbours 5 away: the start",
          { Vector3(0, 0, 0), Vector3(1, 0, 3), Vector3(10, 0, 0) }, Vector3(5, 0, 0), 1 },
    };
    // In the first case the left waypoint and the right waypoint are both 2 from (2,0,0), and the
    // start is about 10 away. In the second case all three distances are 5, since sqrt(4²+3²)=5.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WaypointSetGraph graph;
        for (const Vector3& q : c.points)
            AddPoint(graph, q.x, q.y, q.z);
        // The points are already given in ascending x, so setting sortedByX by hand skips the sort
        // and keeps the indices that the cases name.
        graph.sortedByX = 1;
        EXPECT_EQ(graph.FindClosestWaypoint(c.p, 100.0f), c.found);
    }
}

} // namespace
