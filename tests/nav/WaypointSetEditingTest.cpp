/*
 * Covers WaypointSetGraph's editing operations on small hand-built graphs. These include selection
 * that refuses waypoints of a disabled set, moving, scaling and duplicating selected waypoints
 * with the move-undo list, deleting, reconnecting selected waypoints by distance, and cutting
 * edges that a world mesh blocks. Edges live in the flat arrays edgeTargets and edgeLengths, where
 * each waypoint owns the slice of edgeCount entries starting at firstEdge. Stored lengths change
 * only when an operation recomputes them. The last fixture installs a single wall mesh as the
 * world's active entities, so SegmentBlocked and CutBlockedEdges have something to hit.
 */
#include "EditingFixture.h"
#include "WpsFixture.h"

#include "world/World.h"
#include "world/WorldMesh.h"

#include <cmath>
#include <iterator>

namespace {

// Scans only the slice of the edge arrays that belongs to from, looking for an edge to to; -1
// stands for no such edge.
float EdgeLength(const WaypointSetGraph& graph, int from, int to)
{
    const Waypoint& w = graph.waypoints[from];
    for (int k = w.firstEdge; k < w.firstEdge + w.edgeCount; k++)
        if (graph.edgeTargets[k] == to)
            return graph.edgeLengths[k];
    return -1.0f;
}

TEST(WaypointSetEditing, ADisabledSetsWaypointIsNeverSelectedButTheUndoListEmpties)
{
    WaypointSetGraph graph;
    AddDisabledSet(graph);
    const int on = AddPoint(graph, 0, 0, 0, 0);
    const int off = AddPoint(graph, 1, 0, 0, 1);
    // An undo entry is recorded first so the test can see that the refused SetSelected still
    // empties the undo list.
    graph.RecordMoveUndo(on, Vector3(9, 9, 9));
    graph.SetSelected(off, true);
    EXPECT_FALSE(graph.waypoints[off].selected);
    EXPECT_EQ(graph.moveUndo.Count(), 0);

    // SelectAll(true) also passes over the disabled set's waypoint.
    graph.SelectAll(true);
    EXPECT_EQ(Selected(graph), (std::vector<int>{ on }));
    graph.SelectAll(false);
    EXPECT_TRUE(Selected(graph).empty());
}

TEST(WaypointSetEditing, SelectUnconnectedAddsWaypointsWithoutEdges)
{
    WaypointSetGraph graph;
    for (int i = 0; i < 4; i++)
        AddPoint(graph, float(i), 0, 0);
    // No edge arrays at all: everything.
    graph.SelectUnconnected();
    EXPECT_EQ(Selected(graph), (std::vector<int>{ 0, 1, 2, 3 }));

    graph.SelectAll(false);
    Join(graph, 0, 1);
    graph.AddEdge(2, 0);
    graph.SetSelected(1, true);
    // SelectUnconnected adds to the selection without clearing it. Waypoint 1 stays selected even
    // though it is joined, 3 is added, and 0 and 2, which have edges, are not.
    graph.SelectUnconnected();
    EXPECT_EQ(Selected(graph), (std::vector<int>{ 1, 3 }));
}

TEST(WaypointSetEditing, MovesKeepTheFirstOldPositionUntilUndone)
{
    WaypointSetGraph graph;
    const int a = AddPoint(graph, 0, 0, 0);
    const int b = AddPoint(graph, 3, 4, 0);
    const int c = AddPoint(graph, 0, 0, 9);
    Join(graph, a, b);
    graph.SetSelected(a, true);
    graph.SetSelected(c, true);
    // Set by hand so the test can see that a move resets sortedByX to 0.
    graph.sortedByX = 1;
    graph.MoveSelected(Vector3(1, 0, 0));
    // The second move adds no entries. Each waypoint keeps one undo entry holding its position
    // before the first move, so a's entry is (0, 0, 0), not (1, 0, 0).
    graph.MoveSelected(Vector3(1, 0, 0));
    EXPECT_EQ(graph.sortedByX, 0);
    ASSERT_EQ(graph.moveUndo.Count(), 2);
    EXPECT_EQ(graph.moveUndo[0].waypoint, a);
    EXPECT_TRUE(graph.moveUndo[0].oldPosition == Vector3(0, 0, 0));
    EXPECT_TRUE(graph.waypoints[a].position == Vector3(2, 0, 0));
    // Moving leaves the stored lengths stale.
    EXPECT_EQ(EdgeLength(graph, a, b), 5.0f);

    // With a at (2, 0, 0) and b at (3, 4, 0), the offset is (1, 4, 0), so the length becomes
    // sqrt(17).
    graph.RecalculateSelected();
    EXPECT_FLOAT_EQ(EdgeLength(graph, a, b), std::sqrt(17.0f));

    // Undo restores both positions and the lengths of a→b and b→a, then empties the list.
    graph.UndoMoves();
    EXPECT_TRUE(graph.waypoints[a].position == Vector3(0, 0, 0));
    EXPECT_TRUE(graph.waypoints[c].position == Vector3(0, 0, 9));
    EXPECT_EQ(EdgeLength(graph, a, b), 5.0f);
    EXPECT_EQ(EdgeLength(graph, b, a), 5.0f);
    EXPECT_EQ(graph.moveUndo.Count(), 0);
}

TEST(WaypointSetEditing, DuplicatesAreSelectedEdgelessCopiesInTheCurrentSet)
{
    struct Case {
        const char* name;
        bool openNewSet;
        int copySet;
    } cases[] = {
        { "current set 0", false, 0 },
        { "current set is the next new one", true, 1 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WaypointSetGraph graph;
        AddPoint(graph, 0, 0, 0);
        AddPoint(graph, 1, 0, 0);
        AddPoint(graph, 2, 0, 0);
        Join(graph, 0, 2);
        if (c.openNewSet)
            graph.currentSet = graph.setCount;
        graph.SetSelected(0, true);
        graph.SetSelected(2, true);
        // A zero offset places each copy on its original. The copies are appended as 3 and 4 in
        // index order and become the whole selection.
        graph.DuplicateSelected(Vector3(0, 0, 0));
        ASSERT_EQ(graph.waypoints.Count(), 5);
        EXPECT_EQ(Selected(graph), (std::vector<int>{ 3, 4 }));
        EXPECT_TRUE(graph.waypoints[3].position == graph.waypoints[0].position);
        EXPECT_TRUE(graph.waypoints[4].position == graph.waypoints[2].position);
        for (int k : { 3, 4 }) {
            EXPECT_EQ(graph.waypoints[k].setId, c.copySet);
            EXPECT_EQ(graph.waypoints[k].edgeCount, 0);
        }
        EXPECT_EQ(graph.setCount, c.copySet + 1);
        // The original edge 0→2 is left untouched and is not copied.
        EXPECT_EQ(TargetsOf(graph, 0), (std::vector<int>{ 2 }));
    }
}

TEST(WaypointSetEditing, ScaleSelectedMovesAboutTheCentreAndKeepsLengths)
{
    WaypointSetGraph graph;
    const int a = AddPoint(graph, 2, 0, 0);
    const int b = AddPoint(graph, 4, 0, 0);
    Join(graph, a, b);
    graph.SetSelected(b, true);
    graph.RecordMoveUndo(b, Vector3(0, 0, 0));
    // Scaling by 3 about (2, 0, 0) moves b from 4 to 2 + 3 × (4 − 2) = 8. a is unselected and
    // stays where it is.
    graph.ScaleSelected(Vector3(2, 0, 0), 3.0f);
    EXPECT_TRUE(graph.waypoints[a].position == Vector3(2, 0, 0));
    EXPECT_TRUE(graph.waypoints[b].position == Vector3(8, 0, 0));
    // As with MoveSelected, the stored length 2 is left stale, and the undo list recorded above is
    // cleared.
    EXPECT_EQ(EdgeLength(graph, a, b), 2.0f);
    EXPECT_EQ(graph.moveUndo.Count(), 0);
}

TEST(WaypointSetEditing, DeleteSelectedRemovesEverySelectedWaypoint)
{
    WaypointSetGraph graph;
    for (int i = 0; i < 5; i++)
        AddPoint(graph, float(i), 0, 0);
    Join(graph, 1, 2);
    Join(graph, 3, 4);
    graph.SetSelected(1, true);
    graph.SetSelected(3, true);
    graph.SetSelected(4, true);
    // Unlike the floor set, the survivors keep their order: 0 and 2 stay first and second. Both
    // joins touched a deleted waypoint, so no edges remain.
    graph.DeleteSelected();
    ASSERT_EQ(graph.waypoints.Count(), 2);
    EXPECT_EQ(graph.waypoints[0].position.x, 0.0f);
    EXPECT_EQ(graph.waypoints[1].position.x, 2.0f);
    EXPECT_EQ(graph.edgeTotal, 0);
}

struct ConnectCase {
    const char* name;
    float minDist;
    bool connectNew, keepLinked;
    std::vector<int> fromA, fromB;
};

TEST(WaypointSetEditing, ConnectSelectedBetweenSelectedWaypoints)
{
    // A and B 5 apart, both selected; before the call A has an edge to B and
    // B none to A, except in the first two cases, where there are no edges.
    const ConnectCase cases[] = {
        { "new edges, with self-edges", 0.0f, true, true, { 0, 1 }, { 0, 1 } },
        { "new edges, minimum 1 drops self-edges", 1.0f, true, true, { 1 }, { 0 } },
        { "one-way: keep and make", 1.0f, true, true, { 1 }, { 0 } },
        { "one-way: make only where there was none", 1.0f, true, false, { 1 }, {} },
        { "one-way: keep only what had a partner", 1.0f, false, true, {}, { 0 } },
        { "one-way: out of range", 6.0f, true, true, {}, {} },
    };
    // Index n picks the setup: the first two cases start without edges, and the rest start with
    // the one-way edge a→b added below.
    for (int n = 0; n < int(std::size(cases)); n++) {
        const ConnectCase& c = cases[n];
        SCOPED_TRACE(c.name);
        WaypointSetGraph graph;
        const int a = AddPoint(graph, 0, 0, 0);
        const int b = AddPoint(graph, 3, 0, 4);
        if (n >= 2)
            graph.AddEdge(a, b);
        graph.SetSelected(a, true);
        graph.SetSelected(b, true);
        // a and b are 5 apart and the maximum is 10. A minimum of 0 lets each waypoint link to
        // itself at distance 0; a minimum of 6 rejects the pair, and the existing edge goes as
        // well.
        graph.ConnectSelected(c.minDist, 10.0f, c.connectNew, c.keepLinked);
        EXPECT_EQ(TargetsOf(graph, a), c.fromA);
        EXPECT_EQ(TargetsOf(graph, b), c.fromB);
        // When present, a→b is stored with its true length 5, the distance from (0, 0, 0) to (3,
        // 0, 4).
        if (!c.fromA.empty() && c.fromA.back() == b) {
            EXPECT_EQ(EdgeLength(graph, a, b), 5.0f);
        }
        if (c.fromA.size() == 2) {
            EXPECT_EQ(EdgeLength(graph, a, a), 0.0f);
        }
    }
}

TEST(WaypointSetEditing, ConnectSelectedMirrorsEdgesOfUnselectedNeighbours)
{
    WaypointSetGraph graph;
    const int s = AddPoint(graph, 0, 0, 0);
    const int lost = AddPoint(graph, 1, 0, 0);
    const int gained = AddPoint(graph, 2, 0, 0);
    const int other = AddPoint(graph, 3, 0, 0);
    graph.AddEdge(s, lost);      // no edge back: dropped
    graph.AddEdge(gained, s);    // mirrored as s -> gained
    graph.AddEdge(other, lost);  // unselected edges stay as they were
    graph.AddEdge(lost, other);
    graph.SetSelected(s, true);
    // With connectNew and keepLinked both false, s ends up with edges only to neighbours that had
    // an edge to s. Its edge to lost, which had no edge back, is removed.
    graph.ConnectSelected(0.0f, 100.0f, false, false);
    EXPECT_EQ(TargetsOf(graph, s), (std::vector<int>{ gained }));
    EXPECT_EQ(EdgeLength(graph, s, gained), 2.0f);
    EXPECT_EQ(TargetsOf(graph, lost), (std::vector<int>{ other }));
    EXPECT_EQ(TargetsOf(graph, gained), (std::vector<int>{ s }));
    EXPECT_EQ(TargetsOf(graph, other), (std::vector<int>{ lost }));
    // Four edges remain, s↔gained and other↔lost, and the call also clears bordersValid.
    EXPECT_EQ(graph.edgeTotal, 4);
    EXPECT_EQ(graph.bordersValid, 0);
}

TEST(WaypointSetEditing, ConnectSelectedWithoutAnyEdgeLeftFreesTheArrays)
{
    WaypointSetGraph graph;
    const int a = AddPoint(graph, 0, 0, 0);
    const int b = AddPoint(graph, 50, 0, 0);
    Join(graph, a, b);
    graph.SelectAll(true);
    // 50 is beyond the maximum of 10, so both edges go. With none left, the arrays end up null
    // rather than empty.
    graph.ConnectSelected(1.0f, 10.0f, true, false);
    EXPECT_EQ(graph.edgeTotal, 0);
    EXPECT_EQ(graph.edgeLengths, nullptr);
    EXPECT_EQ(graph.edgeTargets, nullptr);
    EXPECT_EQ(graph.waypoints[b].edgeCount, 0);
}

// A level whose only world mesh is a wall: the rectangle x in [x0, x1],
// y in [-1, 1] in the plane z = 5.
class BlockingWall : public ::testing::Test {
protected:
    void SetUp() override
    {
        wall = new WorldMesh();
        wall->vertices.Resize(4);
        // The corners run in order around the rectangle, so the index list 0, 1, 2 and 0, 2, 3
        // splits it into two triangles.
        const float corners[4][3] = { { x0, -1, 5 }, { x1, -1, 5 }, { x1, 1, 5 }, { x0, 1, 5 } };
        for (int i = 0; i < 4; i++) {
            wall->vertices[i].x = corners[i][0];
            wall->vertices[i].y = corners[i][1];
            wall->vertices[i].z = corners[i][2];
        }
        for (uint16_t index : { 0, 1, 2, 0, 2, 3 })
            wall->indices.Push(index);
        // Bounds are computed once the vertices are set and before the mesh is handed to the
        // world.
        wall->ComputeBounds();
        world.activeEntities = wall;
    }
    void TearDown() override
    {
        // Detached before the delete, so the world, which is destroyed after TearDown, no longer
        // refers to the freed mesh.
        world.activeEntities = nullptr;
        delete wall;
    }
    // Default member initializers run at construction, so SetUp already sees these values.
    float x0 = 0.5f, x1 = 2.0f;
    World world;
    WorldMesh* wall = nullptr;
    WaypointSetGraph graph;
};

TEST_F(BlockingWall, SegmentBlockedCountsOnlyHitsStrictlyBetweenTheEnds)
{
    struct Case {
        const char* name;
        Vector3 from, to;
        bool blocked;
    } cases[] = {
        { "through the wall", Vector3(1, 0, 0), Vector3(1, 0, 10), true },
        { "through it backwards", Vector3(1, 0, 10), Vector3(1, 0, 0), true },
        { "beside it", Vector3(3, 0, 0), Vector3(3, 0, 10), false },
        { "starting on it", Vector3(1, 0, 5), Vector3(1, 0, 10), false },
        { "ending on it", Vector3(1, 0, 0), Vector3(1, 0, 5), false },
        { "short of it", Vector3(1, 0, 0), Vector3(1, 0, 4), false },
    };
    // A segment is blocked only when the wall lies strictly between its ends. Segments starting or
    // ending on the wall at z = 5 count as clear, as does one stopping short at z = 4.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(graph.SegmentBlocked(world, c.from, c.to), c.blocked);
    }
}

TEST_F(BlockingWall, CutBlockedEdgesTestsTheFourShiftedSegments)
{
    // Pairs along z at x = 0 (the wall starts at x = 0.5): clear straight on,
    // but the segment shifted by +1 along x runs into the wall.
    const int a = AddPoint(graph, 0, 0, 0);
    const int b = AddPoint(graph, 0, 0, 10);
    // A pair far off to the side, clear whatever the shift.
    const int c = AddPoint(graph, -10, 0, 0);
    const int d = AddPoint(graph, -10, 0, 10);
    // A one-way pair through the wall that is not selected.
    const int e = AddPoint(graph, 1, 0, 0);
    const int f = AddPoint(graph, 1, 0, 10);
    Join(graph, a, b);
    Join(graph, c, d);
    graph.AddEdge(e, f);
    for (int i : { a, b, c, d })
        graph.SetSelected(i, true);
    graph.SetSelected(f, true);

    // The unshifted segment at x = 0 misses the wall, which starts at x = 0.5, so any cut below
    // comes from a shifted copy.
    ASSERT_FALSE(graph.SegmentBlocked(world, graph.waypoints[a].position, graph.waypoints[b].position));
    // A shift of 0.25 moves the segment to x = 0.25 at most, still short of 0.5, so a→b survives.
    graph.CutBlockedEdges(world, 0.25f);
    EXPECT_EQ(TargetsOf(graph, a), (std::vector<int>{ b }));
    // A shift of 1 reaches x = 1, inside the wall, so both directions between a and b are cut. The
    // c–d pair at x = −10 stays clear whichever way it is shifted.
    graph.CutBlockedEdges(world, 1.0f);
    EXPECT_TRUE(TargetsOf(graph, a).empty());
    EXPECT_TRUE(TargetsOf(graph, b).empty());
    EXPECT_EQ(TargetsOf(graph, c), (std::vector<int>{ d }));
    EXPECT_EQ(TargetsOf(graph, d), (std::vector<int>{ c }));
    // e→f crosses the wall, but e is not selected, so its edge is kept even though f is selected.
    EXPECT_EQ(TargetsOf(graph, e), (std::vector<int>{ f }));
}

} // namespace
