/*
 * Exercises WaypointSetGraph edits through their visible results: welding close waypoints into
 * their mean, moving, merging, growing, shrinking and renumbering sets, scaling the draw range and
 * sampling selected floors. Each test builds a fresh graph with the fixture helpers, runs its
 * edits in order, then compares flat vectors from SetsOf, SelectedOf and TargetsOf.
 */
#include "WpsFixture.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Set id of each waypoint in index order.
std::vector<int> SetsOf(const WaypointSetGraph& graph)
{
    std::vector<int> sets;
    for (const Waypoint& w : graph.waypoints)
        sets.push_back(w.setId);
    return sets;
}

std::vector<int> SelectedOf(const WaypointSetGraph& graph)
{
    std::vector<int> selected;
    for (int i = 0; i < graph.waypoints.Count(); i++)
        if (graph.waypoints[i].selected)
            selected.push_back(i);
    return selected;
}

TEST(WeldWaypoints, AChainCloserThanTheRadiusBecomesOneWaypointAtItsMean)
{
    WaypointSetGraph graph;
    // Waypoints at x = 0, 1, 2 are joined in a chain and sit 1 apart, under the radius 1.5, so all
    // weld to their mean (0 + 1 + 2) / 3 = 1.
    MakeLine(graph, 3, 3);
    graph.WeldWaypoints(1.5f);
    ASSERT_EQ(graph.waypoints.Count(), 1);
    EXPECT_EQ(graph.waypoints[0].position, Vector3(1, 0, 0));
    EXPECT_TRUE(graph.waypoints[0].selected);
    // The edges inside the cluster are gone.
    EXPECT_EQ(graph.edgeTotal, 0);

    // Only pairs strictly closer than the radius weld.
    const struct {
        const char* what;
        std::vector<Vector3> points;
        float radius;
        int left;
    } cases[] = {
        { "radius 0", { Vector3(0, 0, 0), Vector3(1, 0, 0), Vector3(2, 0, 0) }, 0.0f, 3 },
        { "neighbours exactly the radius apart", { Vector3(0, 0, 0), Vector3(1, 0, 0), Vector3(2, 0, 0) }, 1.0f, 3 },
        { "a pair the radius apart, nearer in x", { Vector3(0, 0, 0), Vector3(3, 0, 4) }, 5.0f, 2 },
        { "the same pair just inside the radius", { Vector3(0, 0, 0), Vector3(3, 0, 4) }, 5.01f, 1 },
    };
    // (3,0,4) is only 3 from the origin in x but 5 in space, so radius 5 keeps both and 5.01 welds
    // them: the full 3D distance is compared, and equality does not weld.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        WaypointSetGraph untouched;
        for (const Vector3& p : c.points)
            AddPoint(untouched, p.x, p.y, p.z);
        untouched.WeldWaypoints(c.radius);
        EXPECT_EQ(untouched.waypoints.Count(), c.left);
    }
}

TEST(WeldWaypoints, WithASelectionOnlySelectedWaypointsMerge)
{
    WaypointSetGraph graph;
    AddPoint(graph, 0, 0, 0);
    AddPoint(graph, 0.5f, 0, 0);
    AddPoint(graph, 1.0f, 0, 0);
    AddPoint(graph, 5, 0, 0);
    // The outer waypoint reaches both members of the cluster.
    Join(graph, 3, 0);
    Join(graph, 3, 1);
    Join(graph, 0, 1);
    graph.SetSelected(0, true);
    graph.SetSelected(1, true);
    // Waypoints 0 and 1 are 0.5 apart and both selected, so they weld at x = 0.25; waypoint 2 is
    // also 0.5 from waypoint 1 but unselected, so it stays.
    graph.WeldWaypoints(0.8f);
    ASSERT_EQ(graph.waypoints.Count(), 3);
    // Sorted by x: the merged waypoint, the unselected neighbour, the outer one.
    EXPECT_EQ(graph.waypoints[0].position, Vector3(0.25f, 0, 0));
    EXPECT_EQ(graph.waypoints[1].position, Vector3(1, 0, 0));
    EXPECT_EQ(SelectedOf(graph), (std::vector<int>{ 0 }));
    // Both edges of the outer waypoint stay, now to the merged one; the
    // merged one reaches it once; lengths run to the centroid.
    EXPECT_EQ(TargetsOf(graph, 2), (std::vector<int>{ 0, 0 }));
    EXPECT_EQ(TargetsOf(graph, 0), (std::vector<int>{ 2 }));
    // The kept edge runs from the centroid at 0.25 to the outer waypoint at 5: 5 - 0.25 = 4.75.
    EXPECT_FLOAT_EQ(graph.edgeLengths[graph.waypoints[0].firstEdge], 4.75f);
    EXPECT_TRUE(TargetsOf(graph, 1).empty());
}

TEST(WeldWaypoints, TheClusterTakesTheSetOfMostMembers)
{
    WaypointSetGraph graph;
    AddPoint(graph, 0, 0, 0, 1);
    AddPoint(graph, 0.1f, 0, 0, 0);
    AddPoint(graph, 0.2f, 0, 0, 0);
    AddPoint(graph, 9, 0, 0, 1);
    // The three waypoints within 0.1 of each other weld; two of them are in set 0, so the merged
    // one takes set 0.
    graph.WeldWaypoints(0.5f);
    ASSERT_EQ(graph.waypoints.Count(), 2);
    // Set 1 still holds the far waypoint: the sets stay 0 and 1.
    EXPECT_EQ(SetsOf(graph), (std::vector<int>{ 0, 1 }));
}

TEST(SetEditing, MovingAndMergingSets)
{
    WaypointSetGraph graph;
    AddLine(graph, 4, 1); // sets 0, 1, 2, 3
    graph.SetSelected(1, true);
    graph.SetSelected(3, true);
    // Selected waypoints 1 and 3, in sets 1 and 3, both end up in set 1.
    graph.MergeSelectedSets();
    EXPECT_EQ(SetsOf(graph), (std::vector<int>{ 0, 1, 2, 1 }));
    // The new set id 4 raises setCount and the setEnabled list together to 5.
    graph.MoveSelectedToNewSet();
    EXPECT_EQ(SetsOf(graph), (std::vector<int>{ 0, 4, 2, 4 }));
    EXPECT_EQ(graph.setCount, 5);
    EXPECT_EQ(graph.setEnabled.Count(), 5);
    graph.currentSet = 2;
    graph.MoveSelectedToCurrentSet();
    EXPECT_EQ(SetsOf(graph), (std::vector<int>{ 0, 2, 2, 2 }));

    // All selected waypoints in one set: nothing changes, the automatic
    // structures stay.
    graph.automaticPresent = 1;
    graph.MergeSelectedSets();
    EXPECT_EQ(graph.automaticPresent, 1);
}

TEST(SetEditing, GrowAndShrinkTheCurrentSet)
{
    WaypointSetGraph graph;
    MakeLine(graph, 6, 2); // sets 0 0 1 1 2 2
    graph.currentSet = 1;
    // Set 1 holds waypoints 2 and 3; growing adds their chain neighbours 1 and 4.
    graph.GrowCurrentSet();
    EXPECT_EQ(SetsOf(graph), (std::vector<int>{ 0, 1, 1, 1, 1, 2 }));
    graph.ShrinkCurrentSet();
    EXPECT_EQ(SetsOf(graph), (std::vector<int>{ 0, 0, 1, 1, 2, 2 }));
}

TEST(SetEditing, RandomizeSetsRenumbersWithoutRegrouping)
{
    WaypointSetGraph one;
    AddLine(one, 3, 3);
    one.RandomizeSets();
    EXPECT_EQ(SetsOf(one), (std::vector<int>{ 0, 0, 0 }));

    WaypointSetGraph graph;
    AddLine(graph, 8, 2);
    // Set 3, waypoints 6 and 7, is disabled and current; currentSet and the disabled flag are
    // expected to follow whatever id the pair gets.
    graph.setEnabled[3] = 0;
    graph.currentSet = 3;
    graph.RandomizeSets();
    const std::vector<int> sets = SetsOf(graph);
    for (int i = 0; i < 8; i += 2)
        EXPECT_EQ(sets[size_t(i)], sets[size_t(i + 1)]);
    EXPECT_EQ(graph.currentSet, sets[6]);
    EXPECT_FALSE(graph.IsSetEnabled(sets[6]));
    EXPECT_TRUE(graph.IsSetEnabled(sets[0]));
}

TEST(SetEditing, ScaleDrawRangeStaysWithinItsLimits)
{
    struct Case {
        float from;
        bool grow;
        float to;
    } cases[] = { { 1400, true, 1500 }, { 100, true, 110 }, { 10.5f, false, 10 }, { 100, false, 90 } };
    for (const Case& c : cases) {
        WaypointSetGraph graph;
        graph.drawRange = c.from;
        graph.ScaleDrawRange(c.grow);
        EXPECT_FLOAT_EQ(graph.drawRange, c.to) << c.from;
    }
}

TEST(SetEditing, WaypointsFromAndOnTheSelectedFloors)
{
    WaypointSetGraph graph;
    AddPoint(graph, 9, 0, 9);
    auto* floor = new WaypointFloor;
    floor->AddTriangle(Vector3(0, 2, 0), Vector3(3, 2, 0), Vector3(3, 2, 3));
    floor->AddTriangle(Vector3(0, 2, 0), Vector3(3, 2, 3), Vector3(0, 2, 3));
    auto* contour = new WaypointFloorContour;
    for (const Vector3& p : { Vector3(0, 0, 0), Vector3(3, 0, 0), Vector3(3, 0, 3), Vector3(0, 0, 3) })
        contour->AddPoint(p);
    contour->outer = 1;
    floor->AddContour(contour);
    graph.floors.AddFloor(floor);
    graph.floors.SetSelected(0, true);
    graph.currentSet = 1;
    // At spacing 1 the 3 x 3 square gives 9 selected waypoints starting at the cell centre (0.5,
    // 2, 0.5), all in currentSet 1, which raises setCount to 2.
    graph.PopulateSelectedFloors(1.0f);
    ASSERT_EQ(graph.waypoints.Count(), 10);
    EXPECT_EQ(graph.waypoints[1].position, Vector3(0.5f, 2, 0.5f));
    EXPECT_EQ(graph.waypoints[9].setId, 1);
    EXPECT_EQ(graph.setCount, 2);
    EXPECT_EQ(SelectedOf(graph).size(), 9u);

    graph.SelectAll(false);
    graph.SelectInSelectedFloors(true);
    EXPECT_EQ(SelectedOf(graph).size(), 9u);
    EXPECT_FALSE(graph.waypoints[0].selected);
    graph.SelectInSelectedFloors(false);
    EXPECT_TRUE(SelectedOf(graph).empty());
}

} // namespace
