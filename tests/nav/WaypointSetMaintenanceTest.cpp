/*
 * Tests the graph's upkeep operations: sorting waypoints by x while renumbering edge targets,
 * splitting a set into islands, compacting set ids, making edges two-way, adding and removing
 * edges in batches, and recalculating borders once. Each test builds a small graph with the
 * fixture helpers and checks the waypoint array, the edge targets and counters such as sortedByX,
 * setCount, edgeTotal and automaticPresent.
 */
#include "WpsFixture.h"

#include <cmath>

namespace {

TEST(WaypointSetMaintenanceTest, SortRenumbersWaypointsAndEdges)
{
    WaypointSetGraph graph;
    AddPoint(graph, 5, 0, 0);
    AddPoint(graph, 1, 0, 0);
    AddPoint(graph, 3, 0, 0);
    // Edge 1->0 joins x=1 to x=5. After sorting, those waypoints sit at indices 0 and 2, so the
    // edge must read 0->2, which shows that targets move with the positions.
    graph.AddEdge(1, 0);
    graph.SortWaypoints();
    EXPECT_EQ(graph.sortedByX, 1);
    EXPECT_EQ(graph.waypoints[0].position.x, 1.0f);
    EXPECT_EQ(graph.waypoints[1].position.x, 3.0f);
    EXPECT_EQ(graph.waypoints[2].position.x, 5.0f);
    EXPECT_EQ(TargetsOf(graph, 0), (std::vector<int>{ 2 }));
}

// A very large x and a NaN must not break the sort. The small x still comes first, the NaN
// survives exactly once, and the closest-waypoint lookup still finds index 0.
TEST(WaypointSetMaintenanceTest, SortPlacesHugeAndNaNCoordinates)
{
    WaypointSetGraph graph;
    AddPoint(graph, 200000, 0, 0);
    AddPoint(graph, NAN, 0, 0);
    AddPoint(graph, 150000, 0, 0);
    AddPoint(graph, 2, 0, 0);
    graph.SortWaypoints();
    ASSERT_EQ(graph.waypoints.Count(), 4);
    EXPECT_EQ(graph.waypoints[0].position.x, 2.0f);
    int nans = 0;
    for (const Waypoint& w : graph.waypoints)
        nans += std::isnan(w.position.x);
    EXPECT_EQ(nans, 1);
    EXPECT_EQ(graph.FindClosestWaypoint(Vector3(2, 0, 0), FLT_MAX), 0);
}

TEST(WaypointSetMaintenanceTest, EqualXFollowsTheShuffledList)
{
    // After the first pick the last waypoint takes its place in the list
    // [3, 1, 2], then 2 takes 3's: the equal x come out as 3, 2, 1.
    WaypointSetGraph graph;
    AddPoint(graph, 0, 0, 0);
    AddPoint(graph, 1, 1, 0);
    AddPoint(graph, 1, 2, 0);
    AddPoint(graph, 1, 3, 0);
    graph.SortWaypoints();
    // Index 0 keeps x=0. The equal-x waypoints come out as y 3, 2, 1, the reverse of the order
    // they were added in, so the sort does not keep the input order of ties.
    EXPECT_EQ(graph.waypoints[1].position.y, 3.0f);
    EXPECT_EQ(graph.waypoints[2].position.y, 2.0f);
    EXPECT_EQ(graph.waypoints[3].position.y, 1.0f);
}

TEST(WaypointSetMaintenanceTest, SplitGivesTheSecondIslandANewSet)
{
    WaypointSetGraph graph;
    AddLine(graph, 4, 4);
    Join(graph, 0, 1);
    Join(graph, 2, 3);
    // The two joins form islands {0,1} and {2,3}. The first island keeps set 0, and the other
    // moves to a newly made set 1, which starts enabled.
    graph.SplitSet(0);
    EXPECT_EQ(graph.waypoints[0].setId, 0);
    EXPECT_EQ(graph.waypoints[1].setId, 0);
    EXPECT_EQ(graph.waypoints[2].setId, 1);
    EXPECT_EQ(graph.waypoints[3].setId, 1);
    EXPECT_EQ(graph.setCount, 2);
    EXPECT_EQ(graph.setEnabled.Count(), 2);
    EXPECT_EQ(graph.setEnabled[1], 1);
}

TEST(WaypointSetMaintenanceTest, ValidateCompactsSetIds)
{
    WaypointSetGraph graph;
    AddPoint(graph, 0, 0, 0, 0);
    AddPoint(graph, 1, 0, 0, 2);
    AddPoint(graph, 2, 0, 0, 3);
    graph.setCount = 4;
    graph.setEnabled.Reset(0);
    for (uint8_t b : { 1, 1, 1, 0 })
        graph.setEnabled.Push(b);
    graph.currentSet = 3;
    // Set 1 has no waypoints, so the last set, 3, moves into the gap. Its waypoint, its disabled
    // flag and currentSet all become 1, set 2 keeps its id, and setCount drops to 3.
    graph.ValidateSets();
    EXPECT_EQ(graph.waypoints[2].setId, 1);
    EXPECT_EQ(graph.waypoints[1].setId, 2);
    EXPECT_EQ(graph.setCount, 3);
    ASSERT_EQ(graph.setEnabled.Count(), 3);
    EXPECT_EQ(graph.setEnabled[1], 0);
    EXPECT_EQ(graph.currentSet, 1);
}

TEST(WaypointSetMaintenanceTest, TwoWayPassOnATwoWayGraphKeepsTheEdges)
{
    WaypointSetGraph graph;
    MakeLine(graph, 3, 3);
    graph.GenerateAutomatic();
    const std::vector<int> before = TargetsOf(graph, 1);
    // Every generated edge already has its reverse, so waypoint 1's targets and the total of 4
    // edges stay the same. The pass still resets automaticPresent to 0.
    graph.MakeEdgesTwoWay();
    EXPECT_EQ(TargetsOf(graph, 1), before);
    EXPECT_EQ(graph.edgeTotal, 4);
    EXPECT_EQ(graph.automaticPresent, 0);
}

TEST(WaypointSetMaintenanceTest, TwoWayPassAddsMissingReverses)
{
    WaypointSetGraph graph;
    AddLine(graph, 3, 3);
    graph.AddEdge(0, 2);
    graph.AddEdge(1, 2);
    // The reverses 2->0 and 2->1 are added, in that order, to waypoint 2's targets.
    graph.MakeEdgesTwoWay();
    EXPECT_EQ(TargetsOf(graph, 2), (std::vector<int>{ 0, 1 }));
    EXPECT_EQ(graph.edgeLengths[graph.waypoints[2].firstEdge], 2.0f);
}

TEST(WaypointSetMaintenanceTest, AddEdgesSkipsExistingAndRemoveEdgesSkipsMissing)
{
    WaypointSetGraph graph;
    AddLine(graph, 3, 3);
    graph.AddEdge(0, 1);
    Array<int> sources, targets;
    sources.Push(0);
    targets.Push(1);
    sources.Push(0);
    targets.Push(2);
    // The pair 0->1 already exists and is ignored, so only 0->2 is added. RemoveEdges then deletes
    // 0->1 and skips the absent 1->0 without complaint.
    graph.AddEdges(sources, targets);
    EXPECT_EQ(TargetsOf(graph, 0), (std::vector<int>{ 1, 2 }));
    Array<int> rs, rt;
    rs.Push(0);
    rt.Push(1);
    rs.Push(1);
    rt.Push(0); // no such edge
    graph.RemoveEdges(rs, rt);
    EXPECT_EQ(TargetsOf(graph, 0), (std::vector<int>{ 2 }));
    EXPECT_EQ(graph.edgeTotal, 1);
}

TEST(WaypointSetMaintenanceTest, BordersAreRecalculatedOnce)
{
    WaypointSetGraph graph;
    MakeLine(graph, 2, 1);
    graph.bordersValid = 0;
    // The recalculation runs only while bordersValid is 0. Because the second call leaves a
    // hand-cleared flag untouched, the first call must have set bordersValid.
    graph.RecalculateBorders();
    EXPECT_EQ(graph.waypoints[0].border, 1);
    graph.waypoints[0].border = 0;
    graph.RecalculateBorders();
    EXPECT_EQ(graph.waypoints[0].border, 0);
}

} // namespace
