/*
 * Tests WaypointSetGraph's in-memory editing. Each waypoint's outgoing edges are a slice
 * (firstEdge, edgeCount) of the shared edgeLengths and edgeTargets arrays. Adding, removing or
 * deleting must keep the slices contiguous, renumber targets and keep each length paired with its
 * target. In these tests Join adds an edge in each direction and AddEdge adds one direction only.
 */
#include "WpsFixture.h"

#include <cmath>

namespace {

TEST(WaypointSetGraphTest, ConstructionDefaults)
{
    WaypointSetGraph graph;
    EXPECT_EQ(graph.setCount, 1);
    ASSERT_EQ(graph.setEnabled.Count(), 1);
    EXPECT_EQ(graph.setEnabled[0], 1);
    EXPECT_EQ(graph.drawRange, 50.0f);
    EXPECT_EQ(graph.selectedColour.GetValue(), 0x00FF00u);
    EXPECT_EQ(graph.setColours[3].GetValue(), 0xFF00FFu);
}

TEST(WaypointSetGraphTest, DeletingTheOnlyPartnerLeavesNoEdgeArrays)
{
    WaypointSetGraph graph;
    const int a = AddPoint(graph, 0, 0, 0);
    const int b = AddPoint(graph, 1, 0, 0);
    Join(graph, a, b);
    // Deleting a waypoint so that its last edge goes frees both arrays to null, unlike RemoveEdge,
    // and an empty slice yields no next edge.
    graph.DeleteWaypoint(b);
    EXPECT_EQ(graph.waypoints[a].firstEdge, 0);
    EXPECT_EQ(graph.waypoints[a].edgeCount, 0);
    EXPECT_EQ(graph.edgeTotal, 0);
    EXPECT_EQ(graph.edgeLengths, nullptr);
    EXPECT_EQ(graph.edgeTargets, nullptr);
    int cursor = 0, target = -1;
    float length = 0;
    EXPECT_EQ(graph.GetNextEdge(a, cursor, target, length), nullptr);
}

TEST(WaypointSetGraphTest, DeletingRenumbersTargetsAndKeepsOrderAndLengths)
{
    WaypointSetGraph graph;
    // Waypoint i sits at x = i here, as the lengths 4 and 3 show.
    AddLine(graph, 5, 5);
    graph.AddEdge(0, 4);
    graph.AddEdge(0, 2);
    graph.AddEdge(0, 3);
    graph.AddEdge(4, 1);
    graph.AddEdge(3, 2);
    // Deleting 2 drops edges 0->2 and 3->2 and shifts indices above 2 down by one. The rest keep
    // their order and lengths, so waypoint 0's targets 4 (length 4) and 3 (length 3) become 3 and
    // 2.
    graph.DeleteWaypoint(2);
    ASSERT_EQ(graph.waypoints.Count(), 4);
    EXPECT_EQ(TargetsOf(graph, 0), (std::vector<int>{ 3, 2 }));
    EXPECT_EQ(TargetsOf(graph, 2), (std::vector<int>{}));
    EXPECT_EQ(TargetsOf(graph, 3), (std::vector<int>{ 1 }));
    EXPECT_EQ(graph.edgeTotal, 3);
    EXPECT_EQ(graph.edgeLengths[0], 4.0f);
    EXPECT_EQ(graph.edgeLengths[1], 3.0f);
    EXPECT_EQ(graph.waypoints[3].position.x, 4.0f);
}

TEST(WaypointSetGraphTest, RemovingTheLastEdgeLeavesEmptyArrays)
{
    WaypointSetGraph graph;
    AddPoint(graph, 0, 0, 0);
    AddPoint(graph, 3, 4, 0);
    graph.AddEdge(0, 1);
    EXPECT_EQ(graph.edgeLengths[0], 5.0f);
    // RemoveEdge leaves the arrays allocated even at zero edges.
    graph.RemoveEdge(0, 1);
    EXPECT_EQ(graph.edgeTotal, 0);
    EXPECT_NE(graph.edgeLengths, nullptr);
    EXPECT_FALSE(graph.HasEdge(0, 1));
    graph.RefreshEdgesOf(0);
    // Present but empty arrays still search: only start-is-goal is found.
    const int goal = 0;
    EXPECT_EQ(graph.FindPathInSets(0, &goal, 1, nullptr, false, nullptr, FLT_MAX, -1), 0.0f);
}

TEST(WaypointSetGraphTest, DuplicateEdgeChangesNothing)
{
    WaypointSetGraph graph;
    AddPoint(graph, 0, 0, 0);
    AddPoint(graph, 1, 0, 0);
    Join(graph, 0, 1);
    graph.GenerateAutomatic();
    ASSERT_EQ(graph.automaticPresent, 1);
    // A repeated edge leaves the total at 2 and keeps the automatic part; an edge to the missing
    // index 7 is ignored.
    graph.AddEdge(0, 1);
    EXPECT_EQ(graph.edgeTotal, 2);
    EXPECT_EQ(graph.automaticPresent, 1);
    graph.AddEdge(0, 7); // not a waypoint
    EXPECT_EQ(graph.edgeTotal, 2);
}

TEST(WaypointSetGraphTest, AddWaypointAppendsAnEmptySliceAtTheEnd)
{
    WaypointSetGraph graph;
    AddPoint(graph, 0, 0, 0);
    AddPoint(graph, 1, 0, 0);
    Join(graph, 0, 1);
    // A new waypoint's slice starts at the current edge total, 2.
    const int c = AddPoint(graph, 2, 0, 0);
    EXPECT_EQ(graph.waypoints[c].firstEdge, 2);
    EXPECT_EQ(graph.waypoints[c].edgeCount, 0);
    EXPECT_EQ(graph.edgeTotal, 2);
    // Inserting into waypoint 0's slice pushes every later slice up one place: waypoint 1 from 1
    // to 2, and c from 2 to 3.
    graph.AddEdge(0, c);
    EXPECT_EQ(TargetsOf(graph, 0), (std::vector<int>{ 1, c }));
    EXPECT_EQ(graph.waypoints[1].firstEdge, 2);
    EXPECT_EQ(graph.waypoints[c].firstEdge, 3);
}

TEST(WaypointSetGraphTest, NewSetOpensOnce)
{
    WaypointSetGraph graph;
    // Three sets with three enable bytes, and the current set is one past the end.
    graph.setCount = 3;
    graph.setEnabled.Push(1);
    graph.setEnabled.Push(0);
    graph.currentSet = 3;
    // NewSet opens set 3 when the current set equals the set count. Because set 3 now exists, the
    // second call returns 3 without adding another set.
    EXPECT_EQ(graph.NewSet(), 3);
    EXPECT_EQ(graph.NewSet(), 3);
    EXPECT_EQ(graph.setCount, 4);
    EXPECT_EQ(graph.setEnabled.Count(), 4);
}

TEST(WaypointSetGraphTest, FlipZTwiceRestores)
{
    WaypointSetGraph graph;
    AddPoint(graph, 1, 2, 3);
    AddPoint(graph, 4, 5, -6);
    Join(graph, 0, 1);
    const float length = graph.edgeLengths[0];
    graph.FlipZ();
    EXPECT_EQ(graph.waypoints[1].position.z, 6.0f);
    graph.FlipZ();
    EXPECT_EQ(graph.waypoints[0].position, Vector3(1, 2, 3));
    EXPECT_EQ(graph.edgeLengths[0], length);
}

TEST(WaypointSetGraphTest, ClearKeepsSetsAndEnableBytes)
{
    WaypointSetGraph graph;
    AddPoint(graph, 0, 0, 0);
    graph.currentSet = 1;
    graph.NewSet();
    graph.NewSet(); // already open
    // Clear drops only the waypoints; the two sets, their enable bytes and sortedByX remain.
    graph.Clear();
    EXPECT_EQ(graph.waypoints.Count(), 0);
    EXPECT_EQ(graph.setCount, 2);
    EXPECT_EQ(graph.setEnabled.Count(), 2);
    EXPECT_EQ(graph.sortedByX, 1);
    AddPoint(graph, 0, 0, 0, 1);
    EXPECT_TRUE(graph.IsSetEnabled(graph.waypoints[0].setId));
}

TEST(WaypointSetGraphTest, FindWaypointIsExact)
{
    WaypointSetGraph graph;
    AddPoint(graph, 1.0f, 2.0f, 3.0f);
    EXPECT_EQ(graph.FindWaypoint(Vector3(1.0f, 2.0f, 3.0f)), 0);
    // Matching is exact: a z one float step away gives -1.
    EXPECT_EQ(graph.FindWaypoint(Vector3(1.0f, 2.0f, std::nextafter(3.0f, 4.0f))), -1);
}

TEST(WaypointSetGraphTest, ScaleMultipliesPositionsAndLengths)
{
    WaypointSetGraph graph;
    AddPoint(graph, 0, 0, 0);
    AddPoint(graph, 1, 0, 0);
    Join(graph, 0, 1);
    // Lengths scale along with positions; edgeLengths[1] is the edge from 1 back to 0.
    graph.Scale(3.0f);
    EXPECT_EQ(graph.waypoints[1].position.x, 3.0f);
    EXPECT_EQ(graph.edgeLengths[1], 3.0f);
}

TEST(WaypointSetGraphTest, GetWaypointByPathNumberOutsideTheEdgesGivesNothing)
{
    WaypointSetGraph graph;
    AddPoint(graph, 0, 0, 0);
    AddPoint(graph, 2, 0, 0);
    AddPoint(graph, 5, 0, 0);
    graph.AddEdge(0, 1);
    graph.AddEdge(1, 2);
    struct Case {
        int i, n, target;
        float length;
    } cases[] = { { 0, 0, 1, 2.0f }, { 1, 0, 2, 3.0f }, { 0, 1, -1, 0.0f }, { 2, 0, -1, 0.0f },
                  { 0, -1, -1, 0.0f }, { 9, 0, -1, 0.0f } };
    for (const Case& c : cases) {
        int target = 42;
        float length = 42.0f;
        graph.GetWaypointByPathNumber(c.i, c.n, target, length);
        EXPECT_EQ(target, c.target) << c.i << "," << c.n;
        EXPECT_EQ(length, c.length) << c.i << "," << c.n;
    }
}

TEST(WaypointSetGraphTest, RefreshUsesCurrentDistances)
{
    WaypointSetGraph graph;
    AddPoint(graph, 0, 0, 0);
    AddPoint(graph, 1, 0, 0);
    Join(graph, 0, 1);
    // With false, moving the point leaves the stored lengths stale. RefreshEdgesOf(1) then updates
    // both 1's own edge and 0's edge into 1.
    graph.SetPos(1, Vector3(4, 0, 0), false);
    EXPECT_EQ(graph.edgeLengths[0], 1.0f);
    graph.RefreshEdgesOf(1);
    EXPECT_EQ(graph.edgeLengths[0], 4.0f);
    EXPECT_EQ(graph.edgeLengths[1], 4.0f);
}

} // namespace
