/*
 * Tests PathfinderZone's in-memory editing of waypoints and links in its two storage forms. Sparse
 * storage keeps per-waypoint lists, located by firstLink and linkCount and totalled in linkTotal.
 * Dense storage keeps a square linkCosts matrix in which -1.0 means no link. The tests cover
 * adding and removing waypoints and links, how the selected, restricted and blocked sets follow
 * renumbering, exact and nearest lookup, link values after a move, and CopyTo.
 */
#include "ZoneFixture.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>

using Ints = std::vector<int>;

TEST(PathfinderZone, AddingWaypointsKeepsTheStorageFormItHas)
{
    // No storage: none is created, and a search fails.
    PathfinderZone none;
    none.AddWaypoint(Vector3(0, 0, 0));
    EXPECT_FALSE(none.HasLinkStorage());
    PointList points;
    const int goal = 0;
    // With no link storage, a search fails with FLT_MAX and emits no points, even though the start
    // is the goal.
    EXPECT_EQ(none.FindPath(0, &goal, 1, PathfinderHeuristic, points, false, nullptr, FLT_MAX), FLT_MAX);
    EXPECT_EQ(points.Count(), 0);

    // Sparse: the new waypoint's list is empty and starts at the link total.
    PathfinderZone sparse;
    FillZone(sparse, { Vector3(0, 0, 0), Vector3(1, 0, 0) });
    Join(sparse, 0, 1);
    // The two links from Join make linkTotal 2, so the new waypoint's empty list starts at 2.
    EXPECT_EQ(sparse.AddWaypoint(Vector3(2, 0, 0)), 2);
    ASSERT_TRUE(sparse.IsSparse());
    EXPECT_EQ(sparse.firstLink[2], 2);
    EXPECT_EQ(sparse.linkCount[2], 0);
    EXPECT_EQ(Neighbours(sparse, 0), Ints({ 1 }));

    // Dense: a new row and column of -1.0, the old block kept.
    sparse.MakeDense();
    ASSERT_FALSE(sparse.IsSparse());
    sparse.AddWaypoint(Vector3(3, 0, 0));
    for (int i = 0; i < 4; i++) {
        // The 3 x 3 matrix grows to 4 x 4 with stride 4, so entry (i, j) sits at i * 4 + j.
        EXPECT_EQ(sparse.linkCosts[i * 4 + 3], -1.0f);
        EXPECT_EQ(sparse.linkCosts[3 * 4 + i], -1.0f);
    }
    // The old entry (0, 1), a distance of 1, is now read at the new stride.
    EXPECT_EQ(sparse.linkCosts[0 * 4 + 1], 1.0f);
    EXPECT_EQ(sparse.linkCosts[1 * 4 + 0], 1.0f);
}

TEST(PathfinderZone, RemovingAWaypointRenumbersLinksInBothForms)
{
    for (bool dense : { false, true }) {
        SCOPED_TRACE(dense ? "dense" : "sparse");
        PathfinderZone zone;
        FillZone(zone, { Vector3(0, 0, 0), Vector3(1, 0, 0), Vector3(2, 0, 0), Vector3(3, 0, 0) });
        Join(zone, 0, 1);
        Join(zone, 1, 2);
        Join(zone, 2, 3);
        // This link runs one way only, from 0 to 3.
        zone.AddLink(0, 3);
        if (dense)
            zone.MakeDense();
        zone.RemoveWaypoint(1);
        ASSERT_EQ(zone.GetWaypointCount(), 3);
        EXPECT_EQ(*zone.GetWaypointPos(1), Vector3(2, 0, 0));
        // Every link to the removed waypoint is gone; 2 and 3 became 1 and 2.
        EXPECT_EQ(Neighbours(zone, 0), Ints({ 2 }));
        EXPECT_EQ(Neighbours(zone, 1), Ints({ 2 }));
        EXPECT_EQ(Neighbours(zone, 2), Ints({ 1 }));
    }
}

TEST(PathfinderZone, RemovingTheLastLinkedWaypointDropsSparseStorage)
{
    PathfinderZone zone;
    FillZone(zone, { Vector3(0, 0, 0), Vector3(1, 0, 0), Vector3(5, 0, 0) });
    zone.AddLink(0, 1);
    // The only link ran from 0 to 1, so removing 1 leaves no link and the sparse storage is
    // dropped.
    zone.RemoveWaypoint(1);
    EXPECT_FALSE(zone.HasLinkStorage());
    EXPECT_FALSE(zone.IsSparse());
    EXPECT_EQ(zone.linkTotal, 0);
    EXPECT_EQ(zone.GetWaypointCount(), 2);
}

TEST(PathfinderZone, RemovingShiftsSelectionAndRestrictionButNotBlocking)
{
    PathfinderZone zone;
    for (int i = 0; i < 4; i++)
        zone.AddWaypoint(Vector3(float(i), 0, 0));
    zone.SelectWaypoint(1);
    zone.SelectWaypoint(3);
    zone.restrictedSet.Set(2);
    zone.SetBlocked(2);
    zone.RemoveWaypoint(1);
    // Selected 3 becomes 2 and restricted 2 becomes 1, while blocked bit 2 stays where it was.
    EXPECT_EQ(SelectedWaypoints(zone), Ints({ 2 }));
    EXPECT_TRUE(zone.IsRestricted(1));
    EXPECT_FALSE(zone.IsRestricted(2));
    // The blocked set keeps its bits where they were.
    EXPECT_FALSE(zone.IsBlocked(1));
    EXPECT_TRUE(zone.IsBlocked(2));
}

TEST(PathfinderZone, AddingAWaypointClearsTheBlockedSetOnly)
{
    PathfinderZone zone;
    zone.AddWaypoint(Vector3(0, 0, 0));
    zone.SelectWaypoint(0);
    zone.restrictedSet.Set(0);
    zone.SetBlocked(0);
    // The blocked bit set before the add is cleared, while the selected and restricted bits
    // remain.
    zone.AddWaypoint(Vector3(1, 0, 0));
    EXPECT_TRUE(zone.IsSelected(0));
    EXPECT_TRUE(zone.IsRestricted(0));
    EXPECT_FALSE(zone.IsBlocked(0));
}

TEST(PathfinderZone, FindWaypointIsExactAndClosestPrefersTheLowerIndex)
{
    PathfinderZone zone;
    // An empty zone has no closest waypoint and gives -1.
    EXPECT_EQ(zone.FindClosestWaypoint(Vector3(0, 0, 0), FLT_MAX), -1);
    zone.AddWaypoint(Vector3(1, 0, 0));
    zone.AddWaypoint(Vector3(-1, 0, 0));
    zone.AddWaypoint(Vector3(1, 0, 0));
    struct Case {
        Vector3 p;
        int found;
    } cases[] = {
        { Vector3(1, 0, 0), 0 },
        { Vector3(-1, 0, 0), 1 },
        { Vector3(std::nextafter(1.0f, 2.0f), 0, 0), -1 },
        { Vector3(1, 0, -0.0f), 0 },
        { Vector3(1, 1e-30f, 0), -1 },
    };
    // FindWaypoint compares exactly. A one-ulp change or 1e-30 in y misses, but -0.0 equals 0.0.
    // Of the two waypoints at (1, 0, 0), index 0 is found.
    for (const Case& c : cases)
        EXPECT_EQ(zone.FindWaypoint(c.p), c.found) << c.p.x << " " << c.p.y << " " << c.p.z;

    EXPECT_EQ(zone.FindClosestWaypoint(Vector3(0, 0, 0), FLT_MAX), 0) << "a tie goes to the lower index";
    EXPECT_EQ(zone.FindClosestWaypoint(Vector3(-0.9f, 0, 0), FLT_MAX), 1);
    // Waypoint 0 is exactly 1.0 from the origin, so a limit of 1.0 excludes it.
    EXPECT_EQ(zone.FindClosestWaypoint(Vector3(0, 0, 0), 1.0f), -1) << "the limit is strict";
}

TEST(PathfinderZone, ZeroEntriesOfADenseRowAreNotFollowedButBecomeLinks)
{
    PathfinderZone zone;
    FillZone(zone, { Vector3(0, 0, 0), Vector3(1, 0, 0), Vector3(2, 0, 0) });
    zone.AddLink(0, 2);
    zone.MakeDense();
    zone.linkCosts[0 * 3 + 1] = 0.0f;
    // The 0.0 entry is skipped when neighbours are listed, yet HasLink counts it, because only
    // -1.0 means no link.
    EXPECT_EQ(Neighbours(zone, 0), Ints({ 2 }));
    EXPECT_TRUE(zone.HasLink(0, 1)) << "anything but -1.0 is a link";
    zone.MakeSparse();
    ASSERT_TRUE(zone.IsSparse());
    // MakeSparse turns the 0.0 entry into a real link whose value is 0.
    EXPECT_EQ(Neighbours(zone, 0), Ints({ 1, 2 }));
    int cursor = 0;
    float value = 5.0f;
    EXPECT_EQ(zone.NextNeighbourIndex(0, cursor, value), 1);
    EXPECT_EQ(value, 0.0f);
}

TEST(PathfinderZone, SparseLinksAddedInAnyOrderAreVisitedInTargetOrder)
{
    PathfinderZone zone;
    FillZone(zone, { Vector3(0, 0, 0), Vector3(1, 0, 0), Vector3(2, 0, 0), Vector3(3, 0, 0), Vector3(4, 0, 0) });
    for (int t : { 3, 1, 4, 2, 1 })
        zone.AddLink(0, t);
    zone.AddLink(2, 0);
    zone.AddLink(4, 4);
    // The links are four from 0 (1 duplicate), one from 2 to 0 and the self-link from 4 to 4,
    // which makes 6.
    EXPECT_EQ(zone.linkTotal, 6) << "a second AddLink of the same pair adds nothing";
    EXPECT_EQ(Neighbours(zone, 0), Ints({ 1, 2, 3, 4 }));
    EXPECT_EQ(Neighbours(zone, 2), Ints({ 0 }));
    EXPECT_EQ(Neighbours(zone, 4), Ints({ 4 }));
    // The lists stay in waypoint order without gaps.
    const Ints first = { zone.firstLink[0], zone.firstLink[1], zone.firstLink[2], zone.firstLink[3], zone.firstLink[4] };
    // Waypoint 0 holds links 0 to 3. Waypoints 1 and 3 have empty lists that start where the next
    // list begins, 2 holds link 4 and 4 holds link 5.
    EXPECT_EQ(first, Ints({ 0, 4, 4, 5, 5 }));
    int cursor = 0;
    float value = 0.0f;
    EXPECT_EQ(zone.NextNeighbourIndex(1, cursor, value), -1);
    EXPECT_EQ(value, -1.0f) << "the end gives -1.0";

    zone.RemoveLink(0, 2);
    // RemoveLink removes one direction only, and a second call on the same pair changes nothing.
    zone.RemoveLink(0, 2);
    EXPECT_EQ(Neighbours(zone, 0), Ints({ 1, 3, 4 }));
    EXPECT_EQ(Neighbours(zone, 2), Ints({ 0 }));
    EXPECT_EQ(zone.linkTotal, 5);
}

TEST(PathfinderZone, RecalculateLinksSetsDistancesFromAndToTheWaypoint)
{
    for (bool dense : { false, true }) {
        SCOPED_TRACE(dense ? "dense" : "sparse");
        PathfinderZone zone;
        FillZone(zone, { Vector3(0, 0, 0), Vector3(1, 0, 0), Vector3(0, 0, 2) });
        Join(zone, 0, 1);
        zone.AddLink(2, 1);
        if (dense)
            zone.MakeDense();
        // Moving waypoint 1 to (3, 0, 0) with recalculation resets the values of links into and
        // out of 1. Links 0 to 1 and 1 to 0 become 3, and 2 to 1 becomes sqrt(9 + 4).
        zone.SetWaypointPos(1, Vector3(3, 0, 0), true);
        float value;
        int cursor = 0;
        zone.NextNeighbourIndex(0, cursor, value);
        EXPECT_EQ(value, 3.0f);
        cursor = 0;
        zone.NextNeighbourIndex(1, cursor, value);
        EXPECT_EQ(value, 3.0f);
        cursor = 0;
        zone.NextNeighbourIndex(2, cursor, value);
        EXPECT_FLOAT_EQ(value, std::sqrt(13.0f));
        EXPECT_FALSE(zone.HasLink(1, 2)) << "no link is made";
    }
}

TEST(PathfinderZone, CopyToCarriesSparseLinksButNotDenseOnes)
{
    PathfinderZone source;
    FillZone(source, { Vector3(0, 0, 0), Vector3(1, 0, 0) });
    Join(source, 0, 1);
    source.restrictedSet.Set(1);
    PathfinderZone copy;
    copy.AddWaypoint(Vector3(9, 9, 9));
    // CopyTo replaces the target's contents, so the waypoint added earlier is gone and the count
    // is the source's 2.
    source.CopyTo(copy);
    ASSERT_EQ(copy.GetWaypointCount(), 2);
    EXPECT_EQ(Neighbours(copy, 0), Ints({ 1 }));
    EXPECT_EQ(Neighbours(copy, 1), Ints({ 0 }));
    EXPECT_TRUE(copy.IsRestricted(1));

    source.MakeDense();
    PathfinderZone denseCopy;
    source.CopyTo(denseCopy);
    EXPECT_EQ(denseCopy.GetWaypointCount(), 2);
    // From a dense source, the waypoints are copied but no link storage comes with them.
    EXPECT_FALSE(denseCopy.HasLinkStorage());
}
