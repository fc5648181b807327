/*
 * Tests route planning: FindShortestPath fills a WaypointGPath2 with a start, a total length, a
 * list of set links and a cursor, and Walk drains the path point by point. MakeLine with different
 * arguments gives one, two or three sets. Further tests cover an unreachable goal set, a tie
 * between equal-cost links, where the aim crosses a link, the nearest member of a list, and the
 * link-level route over the cost matrices.
 */
#include "WpsFixture.h"

#include "nav/WaypointGPath2.h"

namespace {

// Reads each point GetPoint(0, p) hands out and pops it, until GetPoint reports none. SmoothPoint
// is called every step and its direction is discarded. The size cap ends a path that never runs
// out.
std::vector<Vector3> Walk(WaypointGPath2& path)
{
    std::vector<Vector3> out;
    Vector3 p, direction;
    while (path.GetPoint(0, p)) {
        path.SmoothPoint(0, direction);
        out.push_back(p);
        path.PopPoint();
        if (out.size() > 100)
            break;
    }
    return out;
}

class WaypointSetRouteTest : public ::testing::Test {
protected:
    // Each path is bound to its graph with SetGraph before searching, as the empty-graph case
    // below also does.
    WaypointSetRouteTest() { path.SetGraph(&graph); }

    WaypointSetGraph graph;
    WaypointGPath2 path;
};

TEST_F(WaypointSetRouteTest, SamePointsPlanNothing)
{
    MakeLine(graph, 3, 3);
    // When start equals goal, the call returns 0, keeps the start as given and builds no cursor.
    // An empty graph also returns 0 with length 0.
    EXPECT_EQ(graph.FindShortestPath(Vector3(1, 0, 0), Vector3(1, 0, 0), &path), 0.0f);
    EXPECT_EQ(path.length, 0.0f);
    EXPECT_EQ(path.start, Vector3(1, 0, 0));
    EXPECT_EQ(path.cursor, nullptr);
    WaypointSetGraph empty;
    WaypointGPath2 other;
    other.SetGraph(&empty);
    EXPECT_EQ(empty.FindShortestPath(Vector3(0, 0, 0), Vector3(5, 0, 0), &other), 0.0f);
    EXPECT_EQ(other.length, 0.0f);
}

TEST_F(WaypointSetRouteTest, OneSet)
{
    MakeLine(graph, 4, 4);
    // The start (0,0,1) snaps to waypoint (0,0,0), which becomes path.start. The length 3 counts
    // the waypoint steps 0 to 3, and the points handed out exclude the start.
    EXPECT_EQ(graph.FindShortestPath(Vector3(0, 0, 1), Vector3(3, 0, 0), &path), 3.0f);
    EXPECT_EQ(path.route.Count(), 0);
    EXPECT_EQ(path.start, Vector3(0, 0, 0));
    EXPECT_EQ(path.length, 3.0f);
    const std::vector<Vector3> points = Walk(path);
    EXPECT_EQ(points, (std::vector<Vector3>{ Vector3(1, 0, 0), Vector3(2, 0, 0), Vector3(3, 0, 0) }));
    Vector3 p;
    // Finished: with every point popped the end point is the start again.
    EXPECT_FALSE(path.GetPoint(0, p));
    EXPECT_EQ(p, Vector3(0, 0, 0));
}

TEST_F(WaypointSetRouteTest, TwoSetsJoinedByOneLink)
{
    MakeLine(graph, 6, 3);
    EXPECT_EQ(graph.FindShortestPath(Vector3(0, 0, 1), Vector3(5, 0, 0), &path), 4.0f);
    ASSERT_EQ(path.route.Count(), 1);
    // The only link in the route is the graph's single link, and the path begins in set 0, the
    // start's set.
    EXPECT_EQ(path.route[0], graph.setLinks[0]);
    EXPECT_EQ(path.currentSet, 0);
    // The first waypoint of the second stretch (3, where the first ended on
    // the link) is not handed out.
    EXPECT_EQ(Walk(path), (std::vector<Vector3>{ Vector3(1, 0, 0), Vector3(2, 0, 0), Vector3(4, 0, 0),
                                                 Vector3(5, 0, 0) }));
}

TEST_F(WaypointSetRouteTest, StartOnTheLineDropsTheFirstPoint)
{
    MakeLine(graph, 6, 3);
    // Compared with the previous test, only the start's z changes, from 1 to 0.05. The first point
    // handed out becomes 2 instead of 1, while the length stays 4.
    EXPECT_EQ(graph.FindShortestPath(Vector3(0, 0, 0.05f), Vector3(5, 0, 0), &path), 4.0f);
    EXPECT_EQ(path.length, 4.0f);
    EXPECT_EQ(Walk(path), (std::vector<Vector3>{ Vector3(2, 0, 0), Vector3(4, 0, 0), Vector3(5, 0, 0) }));
}

TEST_F(WaypointSetRouteTest, ThroughAThirdSet)
{
    MakeLine(graph, 6, 2);
    // Start leg 1, link-to-link cost 2 (between representatives), end leg 1.
    EXPECT_EQ(graph.FindShortestPath(Vector3(0, 0, 1), Vector3(5, 0, 0), &path), 4.0f);
    ASSERT_EQ(path.route.Count(), 2);
    // The route is stored goal side first: route[0] enters goal set 2, and route[1] leaves start
    // set 0.
    EXPECT_EQ(path.route[0]->setB, 2); // into the goal set first
    EXPECT_EQ(path.route[1]->setA, 0); // out of the start set last
    EXPECT_EQ(Walk(path), (std::vector<Vector3>{ Vector3(1, 0, 0), Vector3(3, 0, 0), Vector3(5, 0, 0) }));
}

TEST_F(WaypointSetRouteTest, UnreachableGoalSet)
{
    MakeLine(graph, 4, 2);
    AddPoint(graph, 10, 0, 0, 2);
    AddPoint(graph, 11, 0, 0, 2);
    Join(graph, 4, 5);
    // Waypoints 4 and 5 form set 2 with no edge to the line, so no link reaches it. The call
    // returns 0, the length is FLT_MAX, and neither a route nor a cursor is built.
    EXPECT_EQ(graph.FindShortestPath(Vector3(0, 0, 0), Vector3(11, 0, 0), &path), 0.0f);
    EXPECT_EQ(path.length, FLT_MAX);
    EXPECT_EQ(path.route.Count(), 0);
    EXPECT_EQ(path.cursor, nullptr);
}

TEST_F(WaypointSetRouteTest, DirectLinksOfEqualSumsTryTheFirstFirst)
{
    // Two crossings mirrored in z: both direct links have the same sum of
    // distances and the same legs; the first in the set's link order wins.
    const int s = AddPoint(graph, 0, 0, 0, 0);
    const int a = AddPoint(graph, 4, 0, 3, 0);
    const int b = AddPoint(graph, 4, 0, -3, 0);
    const int c = AddPoint(graph, 6, 0, 3, 1);
    const int d = AddPoint(graph, 6, 0, -3, 1);
    const int g = AddPoint(graph, 10, 0, 0, 1);
    for (auto [p, q] : { std::pair{ s, a }, { s, b }, { a, c }, { b, d }, { c, g }, { d, g } })
        Join(graph, p, q);
    EXPECT_EQ(graph.FindShortestPath(Vector3(0, 1, 0), Vector3(10, 0, 0), &path), 10.0f);
    ASSERT_EQ(graph.setLinks.Count(), 2);
    ASSERT_EQ(path.route.Count(), 1);
    // The single link used must be the one listed first in set 0's links.
    EXPECT_EQ(path.route[0], graph.setLinks[graph.setInfos[0].links[0]]);
}

TEST_F(WaypointSetRouteTest, CrossPointPullsTheAimOntoTheOpening)
{
    MakeLine(graph, 2, 1);
    SetLink link;
    link.endA = 0; // (0, 0, 0)
    link.endB = 1; // (1, 0, 0)
    const Vector3 eye(0.5f, 0, -5);
    // The hand-made link sets only its ends. An aim whose line from the eye passes between the
    // ends is kept. An aim to the left or right is pulled to end A (0,0,0) or end B (1,0,0) on
    // that side.
    EXPECT_EQ(graph.CrossPoint(&link, eye, Vector3(0.5f, 0, 5)), Vector3(0.5f, 0, 5));
    EXPECT_EQ(graph.CrossPoint(&link, eye, Vector3(-20, 0, 5)), Vector3(0, 0, 0));
    EXPECT_EQ(graph.CrossPoint(&link, eye, Vector3(20, 0, 5)), Vector3(1, 0, 0));
}

TEST_F(WaypointSetRouteTest, ClosestInListTiesAndMissingMembers)
{
    AddPoint(graph, -1, 0, 0, 0);
    AddPoint(graph, 1, 0, 0, 0);
    AddPoint(graph, 0, 0, 0, 1);
    Array<int> list;
    for (int i : { 0, 1, 2 })
        list.Push(i);
    const Vector3 origin(0, 0, 0);
    // Waypoints 0 and 1 are both 1 from the origin, so set 0 yields the first of them. Set -1
    // admits every member and yields waypoint 2 at distance 0. No member is in set 5, so the
    // result is -1.
    EXPECT_EQ(graph.ClosestInList(&list, &origin, 0), 0);
    EXPECT_EQ(graph.ClosestInList(&list, &origin, -1), 2);
    EXPECT_EQ(graph.ClosestInList(&list, &origin, 5), -1);
}

TEST_F(WaypointSetRouteTest, LinkRouteOverTheMatrices)
{
    MakeLine(graph, 6, 2);
    graph.GenerateAutomatic();
    ASSERT_EQ(graph.setLinks.Count(), 2);
    Array<int> route;
    // Between links 0 and 1 the cost is 2. The route lists link 1 before link 0, goal side first,
    // as path.route does.
    EXPECT_EQ(graph.FindLinkRoute(0, 1, &route, 0, FLT_MAX), 2.0f);
    ASSERT_EQ(route.Count(), 2);
    EXPECT_EQ(route[0], 1);
    EXPECT_EQ(route[1], 0);
    // Entered from set 1, link 0 leads back into set 0, which has no other link.
    Array<int> none;
    EXPECT_EQ(graph.FindLinkRoute(0, 1, &none, 1, FLT_MAX), 0.0f);
    EXPECT_EQ(none.Count(), 0);
}

} // namespace
