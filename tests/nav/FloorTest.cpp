/*
 * Exercises the Pathfinder's Floor, FloorContour and FloorSet. The tests cover containment by
 * contour parity, outer-loop detection from the turning sense, projection onto triangles, area and
 * bounds, scaling and flipping, grid sampling, selection bookkeeping including stale entries, and
 * ray picking through the test camera. Floors and contours are built by hand with the helpers
 * below and handed to AddContour and AddFloor as raw pointers.
 */
#include "CameraFixture.h"
#include "nav/FloorSet.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Builds a contour from the points with the given outer byte, returned as a raw pointer for
// AddContour.
FloorContour* Loop(std::vector<Vector3> points, uint8_t outer)
{
    auto* contour = new FloorContour;
    for (const Vector3& p : points)
        contour->AddPoint(p);
    contour->outer = outer;
    return contour;
}

// The square from (from, from) to (to, to) at y = 0, with its corners in order around it.
std::vector<Vector3> SquareLoop(float from, float to)
{
    return { Vector3(from, 0, from), Vector3(to, 0, from), Vector3(to, 0, to), Vector3(from, 0, to) };
}

// The flat square x, z in 0..3 at height y, as two triangles.
Floor* Square(float y)
{
    auto* floor = new Floor;
    floor->AddTriangle(Vector3(0, y, 0), Vector3(3, y, 0), Vector3(3, y, 3));
    floor->AddTriangle(Vector3(0, y, 0), Vector3(3, y, 3), Vector3(0, y, 3));
    return floor;
}

// Copies the selection in its stored order, which Unselect can reorder.
std::vector<int> Selection(const FloorSet& set)
{
    return std::vector<int>(set.selection.begin(), set.selection.end());
}

TEST(FloorContour, ContainsPointByParityWithAnyNonZeroOuterByteAsOuter)
{
    Floor floor;
    // An outer loop 0..3 with a hole 1..2: points in the ring are inside, while points in the hole
    // or beyond the outer loop are not.
    floor.AddContour(Loop(SquareLoop(0, 3), 1));
    floor.AddContour(Loop(SquareLoop(1, 2), 0));
    struct Case {
        const char* name;
        Vector3 p;
        bool inside;
    } cases[] = {
        { "inside the outer loop", Vector3(0.5f, 0, 0.5f), true },
        { "in the hole", Vector3(1.5f, 0, 1.5f), false },
        { "outside everything", Vector3(4, 0, 1.5f), false },
        // The test segment runs towards +z: on the far edge it crosses once,
        // on the near edge it touches that edge and crosses the far one.
        { "on the far edge", Vector3(1.5f, 0, 3), true },
        { "on the near edge", Vector3(1.5f, 0, 0), false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(floor.ContainsPoint(c.p), c.inside);
    }
    // Unlike a waypoint-set contour, a byte of 2 is an outer boundary.
    FloorContour odd;
    for (const Vector3& p : SquareLoop(0, 3))
        odd.AddPoint(p);
    odd.outer = 2;
    EXPECT_TRUE(odd.ContainsPoint(Vector3(1.5f, 0, 3)));
    EXPECT_FALSE(odd.ContainsPoint(Vector3(4, 0, 1)));
    // A floor with no contours contains every point.
    EXPECT_TRUE(Floor().ContainsPoint(Vector3(100, 0, -100)));
}

TEST(FloorContour, ComputeOuterFollowsTheTurningSense)
{
    // The sign of the summed turns sets outer to 1 or 0. With only two points, the byte is left as
    // it was.
    struct Case {
        const char* name;
        std::vector<Vector3> points;
        uint8_t before;
        uint8_t after;
    } cases[] = {
        { "square one way", SquareLoop(0, 1), 7, 0 },
        { "square the other way", { Vector3(0, 0, 0), Vector3(0, 0, 1), Vector3(1, 0, 1), Vector3(1, 0, 0) }, 7, 1 },
        { "two points keep the byte", { Vector3(0, 0, 0), Vector3(1, 0, 0) }, 7, 7 },
        // Turns that cancel still decide: the Pathfinder's loops have no
        // threshold (a sum of 0 gives a hole).
        { "there and back", { Vector3(0, 0, 0), Vector3(1, 0, 0), Vector3(2, 0, 0) }, 7, 0 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FloorContour contour;
        for (const Vector3& p : c.points)
            contour.AddPoint(p);
        contour.outer = c.before;
        contour.ComputeOuter();
        EXPECT_EQ(contour.outer, c.after);
    }
}

TEST(Floor, ProjectPointTakesTheFirstTriangleUnderThePoint)
{
    Floor floor;
    floor.AddTriangle(Vector3(0, 1, 0), Vector3(2, 1, 0), Vector3(0, 1, 2));
    floor.AddTriangle(Vector3(0, 5, 0), Vector3(2, 5, 0), Vector3(0, 5, 2));
    Vector3 onEdge(1, 0, 1); // u + v = 1
    // (1, 1) lies on the hypotenuse of both triangles; the first one added, at y = 1, wins.
    EXPECT_TRUE(floor.ProjectPoint(onEdge));
    EXPECT_FLOAT_EQ(onEdge.y, 1.0f);
    Vector3 off(3, 9, 3);
    // A miss leaves all three coordinates untouched, y included.
    EXPECT_FALSE(floor.ProjectPoint(off));
    EXPECT_EQ(off, Vector3(3, 9, 3));
}

TEST(Floor, AreaBoundsScaleAndFlip)
{
    std::unique_ptr<Floor> floor(Square(2));
    floor->AddContour(Loop(SquareLoop(0, 3), 1));
    // The 3 x 3 square has area 9.
    EXPECT_FLOAT_EQ(floor->GetArea(), 9.0f);
    float minX, minZ, maxX, maxZ;
    floor->GetBounds(minX, minZ, maxX, maxZ);
    EXPECT_EQ(std::vector<float>({ minX, minZ, maxX, maxZ }), std::vector<float>({ 0, 0, 3, 3 }));
    // An empty floor's bounds keep their starting extremes, with min above max.
    Floor().GetBounds(minX, minZ, maxX, maxZ);
    EXPECT_EQ(std::vector<float>({ minX, minZ, maxX, maxZ }), std::vector<float>({ FLT_MAX, FLT_MAX, -FLT_MAX, -FLT_MAX }));

    FloorSet set;
    set.AddFloor(floor.release());
    // Scaling by 2 and then negating z turns corner (3, 2, 3) into (6, 4, -6). The contour point
    // (3, 0, 3) becomes (6, 0, -6), and the area grows fourfold to 36.
    set.Scale(2);
    set.FlipZ();
    EXPECT_EQ(set.GetFloor(0)->GetVertex(2), Vector3(6, 4, -6));
    EXPECT_EQ(set.GetFloor(0)->contours[0]->points[2], Vector3(6, 0, -6));
    EXPECT_FLOAT_EQ(set.GetFloor(0)->GetArea(), 36.0f);
}

TEST(Floor, SamplePointsSkipsGridPointsOffTheTrianglesAndInHoles)
{
    std::unique_ptr<Floor> floor(Square(2));
    Array<Vector3> points;
    // Spacing 1 samples cell centres, with x running fastest: (0.5, 0.5), (1.5, 0.5), and so on,
    // nine in all.
    floor->SamplePoints(1, points);
    ASSERT_EQ(points.Count(), 9);
    EXPECT_EQ(points[0], Vector3(0.5f, 2, 0.5f));
    EXPECT_EQ(points[1], Vector3(1.5f, 2, 0.5f));
    EXPECT_EQ(points[3], Vector3(0.5f, 2, 1.5f));
    EXPECT_EQ(points[8], Vector3(2.5f, 2, 2.5f));

    // A hole around the centre, and an outer loop reaching past the
    // triangles: the waypoint-set floor would keep the uncovered points.
    Floor half;
    half.AddTriangle(Vector3(0, 1, 0), Vector3(3, 1, 0), Vector3(3, 1, 3));
    half.AddTriangle(Vector3(0, 1, 0), Vector3(3, 1, 3), Vector3(0, 1, 3));
    // The outer loop reaches to -3, but points there have no triangle under them and are dropped.
    // The hole drops the centre (1.5, 1.5), which leaves 8.
    half.AddContour(Loop(SquareLoop(-3, 3), 1));
    half.AddContour(Loop(SquareLoop(1, 2), 0));
    points.Reset(0);
    half.SamplePoints(1, points);
    EXPECT_EQ(points.Count(), 8);
    for (const Vector3& p : points)
        EXPECT_FALSE(p.x == 1.5f && p.z == 1.5f);
    points.Reset(0);
    Floor().SamplePoints(1, points);
    EXPECT_EQ(points.Count(), 0);
}

TEST(FloorSet, SelectionOperations)
{
    FloorSet set;
    for (int i = 0; i < 5; i++)
        set.AddFloor(Square(float(i)));
    // Selecting 3 twice adds it once, and -1 is ignored.
    set.Select(1);
    set.Select(3);
    set.Select(3);
    set.Select(-1);
    EXPECT_EQ(Selection(set), (std::vector<int>{ 1, 3 }));
    // Deleting 1 and 3 leaves heights 0, 4, 2: the last floor ends up in the first deleted slot.
    set.DeleteSelected();
    ASSERT_EQ(set.Count(), 3);
    EXPECT_EQ(std::vector<float>({ set.GetFloor(0)->GetVertex(0).y, set.GetFloor(1)->GetVertex(0).y,
                                   set.GetFloor(2)->GetVertex(0).y }),
              std::vector<float>({ 0, 4, 2 }));
    EXPECT_TRUE(Selection(set).empty());

    set.SelectAll(true);
    EXPECT_EQ(Selection(set), (std::vector<int>{ 0, 1, 2 }));
    // Unselecting entry 0 moves the last entry into its place, giving 2, 1. Unselecting 0 again
    // changes nothing because the entry no longer holds 0.
    set.Unselect(0);
    EXPECT_EQ(Selection(set), (std::vector<int>{ 2, 1 }));
    set.Unselect(0);
    EXPECT_EQ(Selection(set), (std::vector<int>{ 2, 1 }));
    set.SelectAll(false);
    // With these flags, floors of area 9 are not picked at a limit of 9 but are picked at 9.5.
    set.SelectByArea(true, true, 9.0f);
    EXPECT_TRUE(Selection(set).empty());
    set.SelectByArea(true, true, 9.5f);
    EXPECT_EQ(Selection(set), (std::vector<int>{ 0, 1, 2 }));
}

TEST(FloorSet, StaleSelectionEntriesAreSkippedAfterClear)
{
    FloorSet set;
    set.AddFloor(Square(0));
    set.AddFloor(Square(1));
    set.Select(1);
    set.Select(0);
    // Clear leaves the selection entries 1 and 0 behind. After one new floor is added, entry 1
    // names no floor, so NextSelected skips it, returns floor 0 and then null.
    set.Clear();
    set.AddFloor(Square(5));
    int cursor = 0;
    EXPECT_EQ(set.NextSelected(cursor), set.GetFloor(0));
    EXPECT_EQ(set.NextSelected(cursor), nullptr);
    Array<Vector3> points;
    // SampleSelected skips the stale entry too and samples only the one square: 9 points.
    set.SampleSelected(1, points);
    EXPECT_EQ(points.Count(), 9);
}

TEST(FloorSet, PickByRayTakesTheNearestHitInFront)
{
    // Pixel (320, 240) looks straight along +z from the origin.
    const Camera camera = TestCamera();
    auto screen = [](float depth) {
        auto* floor = new Floor;
        floor->AddTriangle(Vector3(-1, -1, depth), Vector3(2, -1, depth), Vector3(-1, 2, depth));
        return floor;
    };
    FloorSet set;
    // Two floors sit at depth 10 and one at -3, behind the eye. The one behind is ignored, and the
    // tie at 10 goes to the first added, index 0.
    set.AddFloor(screen(10));
    set.AddFloor(screen(10));
    set.AddFloor(screen(-3));
    EXPECT_EQ(set.PickByRay(&camera, 320, 240), 0);
    set.AddFloor(screen(4));
    // The floor at depth 4 is nearer, so it wins.
    EXPECT_EQ(set.PickByRay(&camera, 320, 240), 3);
    // Without a camera nothing is picked, so the result is -1.
    EXPECT_EQ(set.PickByRay(nullptr, 320, 240), -1);
    const int rect[4] = { 320, 330, 240, 250 };
    // Over the small rectangle by the centre, only the nearest floor, 3, is selected.
    set.SelectByRay(&camera, rect, true);
    EXPECT_EQ(Selection(set), (std::vector<int>{ 3 }));
}

} // namespace
