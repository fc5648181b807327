/*
 * Tests PathfinderZone editing against a fixed camera, a small World and a floor set. ZonePicking
 * puts waypoints in front of and behind a viewer to check picking and rectangle selection; the
 * free tests cover selection, linking, cleaning and transforms on zones built with FillZone and
 * Join; ZoneWorldEditing builds two box zones, a portal between them and a wall mesh held by zone
 * 0 for blocking and zone-membership checks; ZoneFloors gives the zone one selected floor.
 * SelectedWaypoints, Neighbours and LinkValue turn zone state into comparable values.
 */
#include "CameraFixture.h"
#include "ZoneFixture.h"

#include "nav/FloorSet.h"
#include "world/Portal.h"
#include "world/World.h"
#include "world/WorldMesh.h"
#include "world/Zone.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>

using Ints = std::vector<int>;

// A viewer at the origin looking along +z; waypoints ahead at z = 10.
class ZonePicking : public ::testing::Test {
protected:
    void SetUp() override
    {
        zone.AddWaypoint(Vector3(0, 0, 10));  // pixel (320, 240)
        zone.AddWaypoint(Vector3(5, 0, 10));  // pixel (480, 240)
        zone.AddWaypoint(Vector3(0, 0, -10)); // behind: on the same line as 0
        zone.AddWaypoint(Vector3(5, 0, 10));  // the same pixel as 1
    }
    Camera camera = TestCamera();
    PathfinderZone zone;
};

TEST_F(ZonePicking, PickTakesTheNearestToTheRayWithinTheLimit)
{
    // Waypoints 1 and 3 share a position, so both lie on the ray; the pick answers 1.
    EXPECT_EQ(zone.Pick(&camera, 480, 240, 0.5f), 1) << "the lower index among equals";
    // Waypoint 2 also lies on the ray's line, behind the viewer, yet the answer stays 0, the lower
    // index.
    EXPECT_EQ(zone.Pick(&camera, 320, 240, 0.5f), 0) << "the line runs behind the viewer too";
    // Pixel 400 lies halfway between the two columns, roughly 2.5 from each waypoint at z = 10,
    // far past the limit 0.5.
    EXPECT_EQ(zone.Pick(&camera, 400, 240, 0.5f), -1) << "nothing within the limit";
    EXPECT_EQ(zone.Pick(nullptr, 320, 240, 0.5f), -1);
}

TEST_F(ZonePicking, APointRectanglePicksAndUnselectingAnswersMinusOne)
{
    // The rectangle reads left, right, top, bottom, here collapsed to the single pixel of
    // waypoints 1 and 3.
    const int at1[4] = { 480, 480, 240, 240 };
    // A point rectangle selects only waypoint 1, not 3 at the same pixel, and answers its index.
    EXPECT_EQ(zone.Select(&camera, 0.5f, at1, true), 1);
    EXPECT_EQ(SelectedWaypoints(zone), Ints({ 1 }));
    EXPECT_EQ(zone.Select(&camera, 0.5f, at1, false), -1);
    EXPECT_EQ(SelectedWaypoints(zone), Ints({}));
    const int nowhere[4] = { 10, 10, 10, 10 };
    EXPECT_EQ(zone.Select(&camera, 0.5f, nowhere, true), -1);
}

TEST_F(ZonePicking, ARectangleSelectsOnlyWhatLiesInFront)
{
    // The rectangle spans both columns; waypoint 2 projects from behind the viewer and is left
    // out, and the answer is the last waypoint selected, 3.
    const int all[4] = { 300, 500, 200, 260 };
    EXPECT_EQ(zone.Select(&camera, 0.5f, all, true), 3) << "the last one selected";
    EXPECT_EQ(SelectedWaypoints(zone), Ints({ 0, 1, 3 }));
    // The right half covers only pixel 480, so waypoints 1 and 3 are unselected.
    const int right[4] = { 400, 640, 0, 480 };
    EXPECT_EQ(zone.Select(&camera, 0.5f, right, false), -1);
    EXPECT_EQ(SelectedWaypoints(zone), Ints({ 0 }));
    // Edges: left and top are in, right and bottom out.
    zone.SelectAll(false);
    // Pixel 320 on the left edge and row 240 on the top edge count, while pixel 480 on the right
    // edge does not, so waypoint 1 stays out.
    const int edge[4] = { 320, 480, 240, 241 };
    zone.Select(&camera, 0.5f, edge, true);
    EXPECT_EQ(SelectedWaypoints(zone), Ints({ 0 }));
}

TEST(ZoneSelection, NoRectangleSelectsAllOrNoneAndInvertFlips)
{
    PathfinderZone zone;
    for (int i = 0; i < 3; i++)
        zone.AddWaypoint(Vector3(float(i), 0, 0));
    // With no camera and no rectangle every waypoint is selected and the answer is 0; unselecting
    // the same way answers -1.
    EXPECT_EQ(zone.Select(nullptr, 1.0f, nullptr, true), 0);
    EXPECT_EQ(SelectedWaypoints(zone), Ints({ 0, 1, 2 }));
    EXPECT_EQ(zone.Select(nullptr, 1.0f, nullptr, false), -1);
    zone.SelectWaypoint(1);
    // Index -1 leaves the selection as it was, so inverting {1} gives {0, 2}.
    zone.SelectWaypoint(-1);
    zone.InvertSelection();
    EXPECT_EQ(SelectedWaypoints(zone), Ints({ 0, 2 }));
}

TEST(ZoneLinking, ConnectSelectedLinksEveryPairAndKeepsExistingValues)
{
    PathfinderZone zone;
    // Distances: 0 to 1 is 3, 0 to 2 is 4, 1 to 2 is 5; waypoint 3 is far off and stays
    // unselected.
    FillZone(zone, { Vector3(0, 0, 0), Vector3(3, 0, 0), Vector3(0, 0, 4), Vector3(9, 0, 9) });
    Join(zone, 0, 1);
    zone.linkCosts[zone.firstLink[0]] = 7.0f; // 0 -> 1 with a value of its own
    zone.AddLink(3, 0);
    for (int i : { 0, 1, 2 })
        zone.SelectWaypoint(i);
    zone.ConnectSelected();
    // 0 also gets a link to the unselected 3, which links to it.
    EXPECT_EQ(Neighbours(zone, 0), Ints({ 0, 1, 2, 3 }));
    EXPECT_EQ(Neighbours(zone, 1), Ints({ 0, 1, 2 }));
    EXPECT_EQ(Neighbours(zone, 2), Ints({ 0, 1, 2 }));
    EXPECT_EQ(LinkValue(zone, 0, 1), 7.0f) << "an existing link keeps its value";
    // A new link takes the distance between its ends, here 5 from (3,0,0) to (0,0,4).
    EXPECT_EQ(LinkValue(zone, 1, 2), 5.0f);
    EXPECT_EQ(LinkValue(zone, 2, 2), 0.0f) << "a zero-length link to itself";
    EXPECT_EQ(Neighbours(zone, 3), Ints({ 0 }));
}

TEST(ZoneLinking, DisconnectSelectedCutsOnlyBetweenSelectedWaypoints)
{
    for (bool dense : { false, true }) {
        SCOPED_TRACE(dense ? "dense" : "sparse");
        PathfinderZone zone;
        FillZone(zone, { Vector3(0, 0, 0), Vector3(1, 0, 0), Vector3(2, 0, 0) });
        Join(zone, 0, 1);
        Join(zone, 1, 2);
        if (dense)
            zone.MakeDense();
        zone.SelectWaypoint(0);
        zone.SelectWaypoint(1);
        // Only links with both ends selected go, 0-1 both ways, while 1-2 stays.
        zone.DisconnectSelected();
        EXPECT_FALSE(zone.HasLink(0, 1));
        EXPECT_FALSE(zone.HasLink(1, 0));
        EXPECT_TRUE(zone.HasLink(1, 2));
        EXPECT_TRUE(zone.HasLink(2, 1));
    }
}

TEST(ZoneLinking, SparseSelectedWaypointsKeepLinksToUnselectedOnesOnlyWhenLinkedBack)
{
    PathfinderZone zone;
    FillZone(zone, { Vector3(0, 0, 0), Vector3(1, 0, 0), Vector3(2, 0, 0) });
    zone.AddLink(0, 1); // one-way to an unselected waypoint
    Join(zone, 0, 2);   // both ways
    zone.SelectWaypoint(0);
    // With these arguments waypoint 0 drops its one-way link to unselected 1, keeps its two-way
    // link to 2 and gains a link to itself.
    zone.LinkSelected(0.0f, 10.0f, true, true);
    EXPECT_EQ(Neighbours(zone, 0), Ints({ 0, 2 }));
    EXPECT_EQ(Neighbours(zone, 2), Ints({ 0 }));
}

TEST(ZoneLinking, LinkingWithoutStorageCreatesSparseStorageFirst)
{
    PathfinderZone zone;
    zone.AddWaypoint(Vector3(0, 0, 0));
    zone.AddWaypoint(Vector3(1, 0, 0));
    zone.SelectAll(true);
    // The zone starts without link storage; the call creates sparse storage and links the two
    // waypoints, 1 apart, both ways and without self links.
    zone.LinkSelected(0.5f, 1.5f, true, false);
    ASSERT_TRUE(zone.IsSparse());
    EXPECT_EQ(Neighbours(zone, 0), Ints({ 1 }));
    EXPECT_EQ(Neighbours(zone, 1), Ints({ 0 }));
}

TEST(ZoneCleaning, MergeCloseKeepsTheLowerIndexWithTheRemovedOnesLinks)
{
    PathfinderZone zone;
    // Waypoint 2 lies 0.05 from waypoint 0, within 0.1, so it merges into 0; its links with 1 and
    // the link 3 -> 2 move to 0, 0 -> 3 stays, and old waypoint 3 becomes index 2, giving 0 -> {1,
    // 2}, 1 -> {0}, 2 -> {0}.
    FillZone(zone, { Vector3(0, 0, 0), Vector3(5, 0, 0), Vector3(0.05f, 0, 0), Vector3(0, 0, 5) });
    Join(zone, 1, 2);
    zone.AddLink(3, 2);
    zone.AddLink(0, 3);
    zone.MergeClose(0.1f);
    ASSERT_EQ(zone.GetWaypointCount(), 3);
    EXPECT_EQ(*zone.GetWaypointPos(0), Vector3(0, 0, 0));
    EXPECT_EQ(Neighbours(zone, 0), Ints({ 1, 2 }));
    EXPECT_EQ(Neighbours(zone, 1), Ints({ 0 }));
    EXPECT_EQ(Neighbours(zone, 2), Ints({ 0 }));
}

TEST(ZoneCleaning, RemoveIsolatedNeedsLinkStorage)
{
    PathfinderZone bare;
    bare.AddWaypoint(Vector3(0, 0, 0));
    // Without link storage nothing counts as isolated, so nothing is removed.
    bare.RemoveIsolated();
    EXPECT_EQ(bare.GetWaypointCount(), 1);

    PathfinderZone zone;
    FillZone(zone, { Vector3(0, 0, 0), Vector3(1, 0, 0), Vector3(2, 0, 0), Vector3(3, 0, 0) });
    // Waypoints 0 and 2 have no links and go; 1 and 3 shift down to 0 and 1.
    Join(zone, 1, 3);
    zone.RemoveIsolated();
    ASSERT_EQ(zone.GetWaypointCount(), 2);
    EXPECT_EQ(*zone.GetWaypointPos(0), Vector3(1, 0, 0));
    EXPECT_EQ(Neighbours(zone, 0), Ints({ 1 }));

    // Without outgoing links even when linked to: removed, and with it the
    // last link and the storage.
    PathfinderZone oneWay;
    FillZone(oneWay, { Vector3(0, 0, 0), Vector3(1, 0, 0) });
    oneWay.AddLink(0, 1);
    oneWay.RemoveIsolated();
    EXPECT_EQ(oneWay.GetWaypointCount(), 1);
    EXPECT_FALSE(oneWay.HasLinkStorage());
}

TEST(ZoneCleaning, SelectIsolatedSelectsWaypointsWithoutOutgoingLinks)
{
    PathfinderZone bare;
    bare.AddWaypoint(Vector3(0, 0, 0));
    bare.AddWaypoint(Vector3(1, 0, 0));
    // Without link storage every waypoint counts as isolated.
    bare.SelectIsolated();
    EXPECT_EQ(SelectedWaypoints(bare), Ints({ 0, 1 }));

    PathfinderZone zone;
    FillZone(zone, { Vector3(0, 0, 0), Vector3(1, 0, 0), Vector3(2, 0, 0) });
    // Waypoint 1 is linked to but has no outgoing link, so it is selected along with the unlinked
    // 2.
    zone.AddLink(0, 1);
    zone.SelectIsolated();
    EXPECT_EQ(SelectedWaypoints(zone), Ints({ 1, 2 }));
}

TEST(ZoneEditing, DeleteCopyMoveScaleAndMarkWorkOnTheSelection)
{
    PathfinderZone zone;
    for (int i = 0; i < 7; i++)
        zone.AddWaypoint(Vector3(float(i), 0, 0));
    zone.SelectWaypoint(2);
    zone.SelectWaypoint(5);
    // Waypoints 2 and 5 are marked and then deleted, leaving x = 0, 1, 3, 4, 6 with nothing
    // selected.
    zone.MarkSelected();
    zone.DeleteSelected();
    ASSERT_EQ(zone.GetWaypointCount(), 5);
    const float xs[5] = { 0, 1, 3, 4, 6 };
    for (int i = 0; i < 5; i++)
        EXPECT_EQ(zone.GetWaypointPos(i)->x, xs[i]);
    EXPECT_EQ(SelectedWaypoints(zone), Ints({}));

    zone.CopySelected(Vector3(0.5f, 0, 0));
    EXPECT_EQ(zone.GetWaypointCount(), 5) << "nothing selected, nothing copied";

    zone.SelectWaypoint(1);
    zone.SelectWaypoint(3);
    // Waypoints 1 and 3, at x = 1 and 4, are copied with offset 0.5 to the new indices 5 and 6.
    zone.CopySelected(Vector3(0.5f, 0, 0));
    ASSERT_EQ(zone.GetWaypointCount(), 7);
    EXPECT_EQ(*zone.GetWaypointPos(5), Vector3(1.5f, 0, 0));
    EXPECT_EQ(*zone.GetWaypointPos(6), Vector3(4.5f, 0, 0));
    EXPECT_EQ(SelectedWaypoints(zone), Ints({ 5, 6 })) << "the copies become the selection";

    zone.MoveSelected(Vector3(0, 1, 0));
    // After the move the copies sit at (1.5, 1, 0) and (4.5, 1, 0); scaling by 2 about (1.5, 1, 0)
    // maps x 4.5 to 1.5 + 2 x 3 = 7.5 and leaves the copy at the centre in place.
    zone.ScaleSelected(Vector3(1.5f, 1, 0), 2.0f);
    EXPECT_EQ(*zone.GetWaypointPos(5), Vector3(1.5f, 1, 0));
    EXPECT_EQ(*zone.GetWaypointPos(6), Vector3(7.5f, 1, 0));
    zone.MarkSelected();
    EXPECT_TRUE(zone.IsRestricted(6));
    zone.UnmarkSelected();
    EXPECT_FALSE(zone.IsRestricted(6));
}

TEST(ZoneEditing, WholeZoneScaleAndMirror)
{
    PathfinderZone zone;
    FillZone(zone, { Vector3(1, 2, 3), Vector3(1, 2, 5) });
    Join(zone, 0, 1);
    zone.MakeDense();
    // Positions double, so the link value becomes the new distance 4 (the waypoints were 2 apart),
    // and the dense storage turns sparse.
    zone.Scale(2.0f);
    EXPECT_EQ(*zone.GetWaypointPos(1), Vector3(2, 4, 10));
    EXPECT_TRUE(zone.IsSparse()) << "scaling makes the links sparse";
    EXPECT_EQ(LinkValue(zone, 0, 1), 4.0f);
    // Mirroring negates z, 6 to -6; the distance is unchanged, so the link value stays 4.
    zone.FlipZ();
    EXPECT_EQ(*zone.GetWaypointPos(0), Vector3(2, 4, -6));
    EXPECT_EQ(LinkValue(zone, 0, 1), 4.0f);
}

TEST(ZoneEditing, TestGridOfOneAndTwo)
{
    PathfinderZone one;
    // A grid of one is a single waypoint at (0, 1, 0) with no links.
    one.BuildTestGrid(1);
    ASSERT_EQ(one.GetWaypointCount(), 1);
    EXPECT_EQ(*one.GetWaypointPos(0), Vector3(0, 1, 0));
    EXPECT_EQ(Neighbours(one, 0), Ints({}));

    PathfinderZone two;
    two.AddWaypoint(Vector3(50, 50, 50));
    // The waypoint already in the zone is replaced by a 2 x 2 grid at y = 1, ordered by x then z,
    // each waypoint linked to the other three and none selected; the diagonal 0 to 3 has length
    // sqrt(2).
    two.BuildTestGrid(2);
    ASSERT_EQ(two.GetWaypointCount(), 4);
    const Vector3 expected[4] = { Vector3(0, 1, 0), Vector3(0, 1, 1), Vector3(1, 1, 0), Vector3(1, 1, 1) };
    for (int i = 0; i < 4; i++) {
        EXPECT_EQ(*two.GetWaypointPos(i), expected[i]);
        Ints others;
        for (int j = 0; j < 4; j++)
            if (j != i)
                others.push_back(j);
        EXPECT_EQ(Neighbours(two, i), others);
    }
    EXPECT_TRUE(two.IsSparse());
    EXPECT_EQ(SelectedWaypoints(two), Ints({}));
    EXPECT_FLOAT_EQ(LinkValue(two, 0, 3), std::sqrt(2.0f));
}

// Two box zones side by side along x, [0, 10] and [10, 20], with a portal
// between them at x = 10 whose plane faces +x; zone 0 holds a wall
// x in [4, 6] at z = 5 as a member.
class ZoneWorldEditing : public ::testing::Test {
protected:
    void SetUp() override
    {
        for (int i = 0; i < 2; i++) {
            auto* z = new Zone();
            z->box = AABB(Vector3(10.0f * float(i), 0, 0), Vector3(10.0f * float(i + 1), 10, 10));
            z->index = world.zones.Push(z);
        }
        auto* door = new Portal();
        door->box = AABB(Vector3(10, 0, 4), Vector3(10, 3, 6));
        door->outline.AddVertex(Vector3(10, 0, 4));
        door->outline.AddVertex(Vector3(10, 3, 4));
        door->outline.AddVertex(Vector3(10, 3, 6));
        door->planeIndex = world.planes.Push(Plane(1, 0, 0, 10));
        door->zoneIndices.Push(0);
        door->zoneIndices.Push(1);
        // The portal index goes into zone 0's list only, while the portal's own zone list names
        // both zones.
        world.zones[0]->portalIndices.Push(world.portals.Push(door));

        wall = new WorldMesh();
        // A 2 x 3 quad in the plane z = 5, x in [4, 6], y in [0, 3], drawn as two triangles.
        wall->vertices.Resize(4);
        const float corners[4][3] = { { 4, 0, 5 }, { 6, 0, 5 }, { 6, 3, 5 }, { 4, 3, 5 } };
        for (int i = 0; i < 4; i++) {
            wall->vertices[i].x = corners[i][0];
            wall->vertices[i].y = corners[i][1];
            wall->vertices[i].z = corners[i][2];
        }
        for (uint16_t index : { 0, 1, 2, 0, 2, 3 })
            wall->indices.Push(index);
        wall->ComputeBounds();
        world.zones[0]->AddEntity(wall);
    }
    void TearDown() override
    {
        // The wall is detached from zone 0 before it is deleted, so the zone is not left pointing
        // at freed memory; the fixture owns the mesh.
        world.zones[0]->RemoveAllEntities();
        delete wall;
        world.Release();
    }
    World world;
    WorldMesh* wall = nullptr;
    PathfinderZone zones[2];
};

TEST_F(ZoneWorldEditing, SegmentsAreBlockedByMeshesOfTheZoneStrictlyBetweenTheEnds)
{
    struct Case {
        const char* what;
        Vector3 from, to;
        int zone;
        bool blocked;
    } cases[] = {
        { "through the wall", Vector3(5, 1, 0), Vector3(5, 1, 10), 0, true },
        { "backwards", Vector3(5, 1, 10), Vector3(5, 1, 0), 0, true },
        { "beside it", Vector3(8, 1, 0), Vector3(8, 1, 10), 0, false },
        { "ending on it", Vector3(5, 1, 0), Vector3(5, 1, 5), 0, false },
        { "a zone without the wall", Vector3(5, 1, 0), Vector3(5, 1, 10), 1, false },
        { "no such zone", Vector3(5, 1, 0), Vector3(5, 1, 10), 7, false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The zone argument picks whose meshes block; zones[0] is only the object called. The
        // segment at x = 5 crosses z = 5 inside the wall, at x = 8 it misses, ending at z = 5 is
        // not strictly between the ends, zone 1 holds no wall and zone 7 does not exist.
        EXPECT_EQ(zones[0].IsSegmentBlocked(c.from, c.to, world, c.zone), c.blocked);
    }
}

TEST_F(ZoneWorldEditing, RemoveBlockedLinksCutsSelectedLinksThroughGeometry)
{
    PathfinderZone& zone = zones[0];
    // The pair at x = 5 crosses the wall at z = 5; the pair at x = 8 passes beside it.
    FillZone(zone, { Vector3(5, 1, 1), Vector3(5, 1, 9), Vector3(8, 1, 1), Vector3(8, 1, 9) });
    Join(zone, 0, 1);
    Join(zone, 2, 3);
    zone.AddLink(0, 3); // (5,1,1) -> (8,1,9) crosses z = 5 at x = 6.5, beside the wall
    zone.SelectAll(true);
    zone.UnselectWaypoint(3);
    zone.RemoveBlockedLinks(world, 0);
    EXPECT_FALSE(zone.HasLink(0, 1));
    EXPECT_FALSE(zone.HasLink(1, 0));
    EXPECT_TRUE(zone.HasLink(2, 3));
    EXPECT_TRUE(zone.HasLink(0, 3));
}

TEST_F(ZoneWorldEditing, SelectOutsideSparesTheZoneAndItsDoorways)
{
    PathfinderZone& zone = zones[0];
    zone.AddWaypoint(Vector3(5, 1, 5));    // inside
    zone.AddWaypoint(Vector3(10.5f, 1, 5)); // just through the doorway
    zone.AddWaypoint(Vector3(12, 1, 5));   // too far through it
    zone.AddWaypoint(Vector3(-1, 1, 5));   // outside, no doorway
    zone.SelectWaypoint(0);
    // Only points outside zone 0's box are candidates; within 1.0 beyond the doorway at x = 10
    // waypoint 1 at 10.5 is spared, 12 and -1 are selected, and waypoint 0's earlier selection is
    // cleared.
    zone.SelectOutside(world, 0, 1.0f);
    EXPECT_EQ(SelectedWaypoints(zone), Ints({ 2, 3 }));
}

TEST_F(ZoneWorldEditing, SelectedWaypointsMoveToTheZonesTheyLieIn)
{
    PathfinderZone& zone = zones[0];
    zone.AddWaypoint(Vector3(5, 1, 5));
    zone.AddWaypoint(Vector3(15, 1, 5));
    zone.AddWaypoint(Vector3(16, 1, 5));
    zone.AddWaypoint(Vector3(50, 1, 5)); // in no zone
    zone.AddWaypoint(Vector3(17, 1, 5)); // not selected
    for (int i : { 0, 1, 2, 3 })
        zone.SelectWaypoint(i);
    // Waypoints 1 and 2 lie in zone 1's box and move to zones[1] from the highest index down; 0 is
    // already home, 3 lies in no zone and 4 is unselected, so those three stay in order.
    zone.MoveSelectedToOwnZones(world, zones, 2);
    ASSERT_EQ(zone.GetWaypointCount(), 3);
    EXPECT_EQ(*zone.GetWaypointPos(0), Vector3(5, 1, 5));
    EXPECT_EQ(*zone.GetWaypointPos(1), Vector3(50, 1, 5));
    EXPECT_EQ(*zone.GetWaypointPos(2), Vector3(17, 1, 5));
    ASSERT_EQ(zones[1].GetWaypointCount(), 2);
    EXPECT_EQ(*zones[1].GetWaypointPos(0), Vector3(16, 1, 5)) << "the highest index moves first";
    EXPECT_EQ(*zones[1].GetWaypointPos(1), Vector3(15, 1, 5));
    EXPECT_EQ(SelectedWaypoints(zones[1]), Ints({}));

    // A World zone the pathfinder has no graph for counts as no zone.
    zone.SelectAll(true);
    // Count 1 covers only zones[0], so the waypoint at x = 17, inside zone 1's box, stays.
    zone.MoveSelectedToOwnZones(world, zones, 1);
    EXPECT_EQ(zone.GetWaypointCount(), 3);
}

// A floor over the square x, z in [0, 2] at height 1, with an outer contour
// around x, z in [0, 1].
class ZoneFloors : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The triangles reach 2 but the contour only 1, so points with x or z in (1, 2] are on
        // triangles yet outside the contour.
        auto* floor = new Floor();
        floor->AddTriangle(Vector3(0, 1, 0), Vector3(2, 1, 0), Vector3(2, 1, 2));
        floor->AddTriangle(Vector3(0, 1, 0), Vector3(2, 1, 2), Vector3(0, 1, 2));
        auto* contour = new FloorContour();
        for (const Vector3& p : { Vector3(0, 0, 0), Vector3(1, 0, 0), Vector3(1, 0, 1), Vector3(0, 0, 1) })
            contour->AddPoint(p);
        contour->outer = 1;
        floor->AddContour(contour);
        zone.floorSet = new FloorSet();
        zone.floorSet->AddFloor(floor);
        zone.floorSet->Select(0);
    }
    PathfinderZone zone;
};

TEST_F(ZoneFloors, WaypointsDropOntoTheFloorThatHoldsThem)
{
    FillZone(zone, { Vector3(0.5f, 7, 0.5f), Vector3(1.5f, 7, 1.5f), Vector3(0.25f, 7, 0.5f) });
    Join(zone, 0, 2);
    zone.SelectWaypoint(0);
    zone.SelectWaypoint(1);
    // Waypoint 0 lies inside the contour and drops to floor height 1 plus the offset 0.5; waypoint
    // 1 is outside the contour and waypoint 2 is unselected, so neither moves.
    zone.DropSelectedToFloor(0.5f);
    EXPECT_EQ(*zone.GetWaypointPos(0), Vector3(0.5f, 1.5f, 0.5f));
    EXPECT_EQ(*zone.GetWaypointPos(1), Vector3(1.5f, 7, 1.5f)) << "outside the contour: not moved";
    EXPECT_EQ(*zone.GetWaypointPos(2), Vector3(0.25f, 7, 0.5f));
    // From (0.25, 7, 0.5) to (0.5, 1.5, 0.5): dx 0.25 squared is 0.0625 and dy is 5.5.
    EXPECT_FLOAT_EQ(LinkValue(zone, 2, 0), std::sqrt(0.0625f + 5.5f * 5.5f)) << "links recalculated";

    zone.floorSet->SelectAll(false);
    zone.DropSelectedToFloor(0.5f);
    EXPECT_EQ(zone.GetWaypointPos(0)->y, 1.5f) << "only selected floors count";
}

TEST_F(ZoneFloors, SelectingOnFloorsAndSamplingThem)
{
    zone.AddWaypoint(Vector3(0.5f, 0, 0.5f));
    zone.AddWaypoint(Vector3(1.5f, 0, 0.5f));
    // Waypoint 0 at x, z (0.5, 0.5) lies in the contour; waypoint 1 at (1.5, 0.5) does not.
    zone.SelectOnFloors(true);
    EXPECT_EQ(SelectedWaypoints(zone), Ints({ 0 }));
    zone.SelectWaypoint(1);
    // Passing false unselects the waypoints on the floors, so only 1 remains selected.
    zone.SelectOnFloors(false);
    EXPECT_EQ(SelectedWaypoints(zone), Ints({ 1 }));

    // Sampling at spacing 0.5 appends waypoints at floor height 1, all of them selected.
    zone.AddWaypointsFromFloors(0.5f);
    ASSERT_GT(zone.GetWaypointCount(), 2);
    for (int i = 2; i < zone.GetWaypointCount(); i++) {
        EXPECT_TRUE(zone.IsSelected(i));
        EXPECT_EQ(zone.GetWaypointPos(i)->y, 1.0f);
    }

    PathfinderZone bare;
    // With no floor set, sampling, selecting on floors and dropping all leave the zone unchanged.
    bare.AddWaypointsFromFloors(0.5f);
    bare.AddWaypoint(Vector3(0.5f, 0, 0.5f));
    bare.SelectOnFloors(true);
    bare.SelectWaypoint(0);
    bare.DropSelectedToFloor(1.0f);
    EXPECT_EQ(bare.GetWaypointCount(), 1) << "nothing without floors";
    EXPECT_EQ(bare.GetWaypointPos(0)->y, 0.0f);
}
