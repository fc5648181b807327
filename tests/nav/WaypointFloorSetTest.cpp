/*
 * Exercises WaypointFloorSet's floor list and its selection, which is an ordered list of floor
 * indices kept apart from the floors. The tests show that selecting skips negative indices and
 * duplicates, and that deselecting moves the last entry into the freed place. Area and ray queries
 * add to or remove from the selection, and iteration and sampling follow the selection order while
 * skipping entries that name no floor. The picking tests use a fixture camera whose eye is at the
 * origin, looking along +z.
 */
#include "nav/WaypointFloorSet.h"

#include "CameraFixture.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// A flat right triangle with legs of the given length at height y: area
// size * size / 2.
WaypointFloor* TriangleFloor(float size, float y = 0.0f)
{
    auto* floor = new WaypointFloor;
    floor->AddTriangle(Vector3(0, y, 0), Vector3(size, y, 0), Vector3(0, y, size));
    return floor;
}

// Copies the selection in its stored order, so comparisons with it are order-sensitive, as several
// tests require.
std::vector<int> Selection(const WaypointFloorSet& set)
{
    return std::vector<int>(set.selection.begin(), set.selection.end());
}

TEST(WaypointFloorSet, SetSelectedKeepsEachFloorOnceAndSwapsOnRemoval)
{
    WaypointFloorSet set;
    for (int i = 0; i < 4; i++)
        set.AddFloor(TriangleFloor(1));
    // A negative index is ignored rather than stored.
    set.SetSelected(-1, true);
    EXPECT_TRUE(set.selection.Count() == 0);
    set.SetSelected(2, true);
    set.SetSelected(0, true);
    // Selecting floor 2 again adds no second entry.
    set.SetSelected(2, true);
    set.SetSelected(3, true);
    EXPECT_EQ(Selection(set), (std::vector<int>{ 2, 0, 3 }));
    set.SetSelected(2, false);
    // Removing 2 from {2, 0, 3} puts the last entry, 3, into its place instead of shifting 0
    // forward.
    EXPECT_EQ(Selection(set), (std::vector<int>{ 3, 0 }));
    // Deselecting an unselected index, or -1, changes nothing.
    set.SetSelected(1, false);
    set.SetSelected(-1, false);
    EXPECT_EQ(Selection(set), (std::vector<int>{ 3, 0 }));
}

TEST(WaypointFloorSet, SelectAllRebuildsOrEmptiesTheSelection)
{
    WaypointFloorSet set;
    for (int i = 0; i < 3; i++)
        set.AddFloor(TriangleFloor(1));
    set.SetSelected(1, true);
    // SelectAll(true) rebuilds the list in index order, so the earlier entry for floor 1 does not
    // stay ahead of 0.
    set.SelectAll(true);
    EXPECT_EQ(Selection(set), (std::vector<int>{ 0, 1, 2 }));
    set.SelectAll(false);
    EXPECT_TRUE(Selection(set).empty());
}

TEST(WaypointFloorSet, SelectByAreaComparesStrictly)
{
    WaypointFloorSet set;
    set.AddFloor(TriangleFloor(2)); // area 2
    set.AddFloor(TriangleFloor(4)); // area 8
    set.AddFloor(TriangleFloor(1)); // area 0.5
    struct Case {
        const char* name;
        bool smaller;
        float threshold;
        std::vector<int> selected;
    } cases[] = {
        { "smaller than 2 leaves the floor of area 2", true, 2.0f, { 2 } },
        { "larger than 2", false, 2.0f, { 1 } },
        { "smaller than 100", true, 100.0f, { 0, 1, 2 } },
        { "larger than 8", false, 8.0f, {} },
    };
    // Clearing first means each case sees only what SelectByArea added. An area equal to the
    // threshold is never selected, so floor 0 (area 2) is left out of "smaller than 2" and floor 1
    // (area 8) out of "larger than 8".
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        set.SelectAll(false);
        set.SelectByArea(true, c.smaller, c.threshold);
        EXPECT_EQ(Selection(set), c.selected);
    }
    set.SelectAll(true);
    // With false the call removes matches: from {0, 1, 2} it drops the areas 2 and 0.5, which are
    // smaller than 2.5, and leaves floor 1.
    set.SelectByArea(false, true, 2.5f);
    EXPECT_EQ(Selection(set), (std::vector<int>{ 1 }));
}

TEST(WaypointFloorSet, DeleteSelectedMovesTheLastFloorIntoEachFreedSlot)
{
    WaypointFloorSet set;
    std::vector<WaypointFloor*> made;
    for (int i = 0; i < 5; i++) {
        made.push_back(TriangleFloor(float(i + 1)));
        set.AddFloor(made.back());
    }
    set.SetSelected(1, true);
    set.SetSelected(3, true);
    // Deleting 1 moves floor 4 into slot 1, giving 0, 4, 2, 3. Deleting 3 then removes the last
    // slot, leaving 0, 4, 2, and the selection ends up empty.
    set.DeleteSelected();
    ASSERT_EQ(set.Count(), 3);
    EXPECT_EQ(set.GetFloor(0), made[0]);
    EXPECT_EQ(set.GetFloor(1), made[4]);
    EXPECT_EQ(set.GetFloor(2), made[2]);
    EXPECT_TRUE(Selection(set).empty());
}

TEST(WaypointFloorSet, StaleSelectionEntriesAreSkipped)
{
    // The selection outlives Clear, so after the list is replaced by a
    // shorter one its entries may name no floor.
    WaypointFloorSet set;
    for (int i = 0; i < 3; i++)
        set.AddFloor(TriangleFloor(2));
    set.SetSelected(2, true);
    set.SetSelected(0, true);
    // Clear empties the floors but leaves the selection {2, 0} in place.
    set.Clear();
    EXPECT_EQ(Selection(set), (std::vector<int>{ 2, 0 }));
    set.AddFloor(TriangleFloor(2, 7.0f));

    // The cursor indexes the selection, not the floors. Entry 0 (floor 2) names no floor and is
    // skipped, entry 1 gives floor 0, and the cursor ends at 2, past both entries.
    int cursor = 0;
    EXPECT_EQ(set.NextSelected(cursor), set.GetFloor(0));
    EXPECT_EQ(cursor, 2);
    EXPECT_EQ(set.NextSelected(cursor), nullptr);

    Array<Vector3> points;
    // Only the one floor at height 7 is sampled; the stale entry contributes nothing.
    set.SampleSelected(1.0f, points);
    ASSERT_GT(points.Count(), 0);
    for (const Vector3& p : points)
        EXPECT_EQ(p.y, 7.0f);
}

TEST(WaypointFloorSet, SampleSelectedFollowsTheSelectionOrder)
{
    WaypointFloorSet set;
    set.AddFloor(TriangleFloor(2, 1.0f));
    set.AddFloor(TriangleFloor(2, 5.0f));
    set.SetSelected(1, true);
    set.SetSelected(0, true);
    Array<Vector3> points;
    // Floor 1 was selected first, so its points at height 5 come before floor 0's points at height
    // 1.
    set.SampleSelected(1.0f, points);
    ASSERT_GT(points.Count(), 1);
    EXPECT_EQ(points[0].y, 5.0f);
    EXPECT_EQ(points[points.Count() - 1].y, 1.0f);
}

} // namespace

namespace {

// A triangle in the plane z = depth around the line of sight of the test
// camera (eye at the origin, looking along +z).
WaypointFloor* Screen(float depth)
{
    auto* floor = new WaypointFloor;
    floor->AddTriangle(Vector3(-1, -1, depth), Vector3(2, -1, depth), Vector3(-1, 2, depth));
    return floor;
}

TEST(WaypointFloorSetPicking, TheNearestHitInFrontWinsAndTiesKeepTheLowerIndex)
{
    const Camera camera = TestCamera();
    WaypointFloorSet set;
    set.AddFloor(Screen(10));
    set.AddFloor(Screen(10));
    set.AddFloor(Screen(-3)); // behind the viewer
    // Floors 0 and 1 tie at depth 10 and the lower index wins. Floor 2 lies behind the eye and is
    // never hit.
    EXPECT_EQ(set.PickByRay(&camera, 320, 240), 0);
    set.AddFloor(Screen(4));
    // The new floor at depth 4 is nearer than the ones at 10.
    EXPECT_EQ(set.PickByRay(&camera, 320, 240), 3);
    // Pixel (0, 0) meets no triangle, and a null camera makes no pick; both give -1.
    EXPECT_EQ(set.PickByRay(&camera, 0, 0), -1);
    EXPECT_EQ(set.PickByRay(nullptr, 320, 240), -1);
}

TEST(WaypointFloorSetPicking, SelectByRayPicksAtTheLeftTopCorner)
{
    const Camera camera = TestCamera();
    WaypointFloorSet set;
    set.AddFloor(Screen(-3));
    set.AddFloor(Screen(6));
    // Picking happens at (rect[0], rect[2]), here (320, 240). Floor 0 lies behind the eye, so only
    // floor 1 is added.
    const int rect[4] = { 320, 330, 240, 250 };
    set.SelectByRay(&camera, rect, true);
    EXPECT_EQ(Selection(set), (std::vector<int>{ 1 }));
    const int elsewhere[4] = { 0, 330, 0, 250 };
    // A rectangle whose corner hits nothing leaves the selection alone.
    set.SelectByRay(&camera, elsewhere, true);
    EXPECT_EQ(Selection(set), (std::vector<int>{ 1 }));
    set.SelectByRay(&camera, rect, false);
    EXPECT_TRUE(Selection(set).empty());
    // With no rectangle, every floor is selected, or deselected with false, even without a camera.
    set.SelectByRay(&camera, nullptr, true);
    EXPECT_EQ(Selection(set), (std::vector<int>{ 0, 1 }));
    set.SelectByRay(nullptr, nullptr, false);
    EXPECT_TRUE(Selection(set).empty());
}

} // namespace
