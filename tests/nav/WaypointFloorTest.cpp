#include "nav/WaypointFloor.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

namespace {

WaypointFloorContour* Loop(std::vector<Vector3> points, uint8_t outer)
{
    auto* contour = new WaypointFloorContour;
    for (const Vector3& p : points)
        contour->AddPoint(p);
    contour->outer = outer;
    return contour;
}

// The flat square x, z in 0..3 at height y, as two triangles.
void AddSquare(WaypointFloor& floor, float y)
{
    floor.AddTriangle(Vector3(0, y, 0), Vector3(3, y, 0), Vector3(3, y, 3));
    floor.AddTriangle(Vector3(0, y, 0), Vector3(3, y, 3), Vector3(0, y, 3));
}

std::vector<Vector3> SquareLoop(float from, float to)
{
    return { Vector3(from, 0, from), Vector3(to, 0, from), Vector3(to, 0, to), Vector3(from, 0, to) };
}

TEST(WaypointFloor, AFloorWithoutContoursContainsEveryPoint)
{
    WaypointFloor floor;
    AddSquare(floor, 0);
    EXPECT_TRUE(floor.ContainsPoint(Vector3(100, 0, -100)));
}

TEST(WaypointFloor, ContoursAcceptInsideOuterLoopsAndOutsideHoles)
{
    WaypointFloor floor;
    AddSquare(floor, 0);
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
        { "on the far edge", Vector3(0.5f, 0, 3), true },
        { "on the near edge", Vector3(0.5f, 0, 0), false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(floor.ContainsPoint(c.p), c.inside);
    }
}

TEST(WaypointFloor, AContourWhoseOuterByteIsTwoOrMoreAcceptsEveryPoint)
{
    for (uint8_t outer : { uint8_t(2), uint8_t(7) }) {
        std::unique_ptr<WaypointFloorContour> contour(Loop(SquareLoop(0, 3), outer));
        EXPECT_TRUE(contour->ContainsPoint(Vector3(1, 0, 1)));
        EXPECT_TRUE(contour->ContainsPoint(Vector3(9, 0, 9)));
    }
}

TEST(WaypointFloor, ComputeOuterFollowsTheTurningDirection)
{
    std::vector<Vector3> square = SquareLoop(0, 3);
    std::unique_ptr<WaypointFloorContour> one(Loop(square, 9));
    EXPECT_TRUE(one->ComputeOuter());
    const uint8_t oneWay = one->outer;
    std::vector<Vector3> reversed(square.rbegin(), square.rend());
    std::unique_ptr<WaypointFloorContour> other(Loop(reversed, 9));
    EXPECT_TRUE(other->ComputeOuter());
    // x to +x, then +z: a turn whose cross product has a negative y.
    EXPECT_EQ(oneWay, 0);
    EXPECT_EQ(other->outer, 1);
}

TEST(WaypointFloor, ComputeOuterKeepsTheByteWhenItCannotDecide)
{
    struct Case {
        const char* name;
        std::vector<Vector3> points;
    } cases[] = {
        { "two points", { Vector3(0, 0, 0), Vector3(1, 0, 0) } },
        // A figure eight: its two lobes turn in opposite senses.
        { "figure eight", { Vector3(0, 0, 0), Vector3(1, 0, 1), Vector3(2, 0, 0), Vector3(1, 0, -1),
                            Vector3(0, 0, 0), Vector3(-1, 0, 1), Vector3(-2, 0, 0), Vector3(-1, 0, -1) } },
        { "one spot", { Vector3(1, 0, 1), Vector3(1, 5, 1), Vector3(1, 9, 1) } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<WaypointFloorContour> contour(Loop(c.points, 5));
        EXPECT_FALSE(contour->ComputeOuter());
        EXPECT_EQ(contour->outer, 5);
    }
}

TEST(WaypointFloor, ComputeOuterSurvivesACrossProductRoundedPastOne)
{
    // Every turn of this loop is a right angle between directions such as
    // (1, 4) / sqrt(17) and (4, -1) / sqrt(17), whose cross product rounds to
    // just above 1 in single precision; asin of that would be NaN and the
    // loop would come out as a hole.
    std::unique_ptr<WaypointFloorContour> contour(
        Loop({ Vector3(0, 0, 0), Vector3(1, 0, 4), Vector3(5, 0, 3), Vector3(4, 0, -1) }, 9));
    EXPECT_TRUE(contour->ComputeOuter());
    EXPECT_EQ(contour->outer, 1);
}

TEST(WaypointFloor, ProjectPointTakesTheFirstTriangleUnderThePoint)
{
    WaypointFloor floor;
    AddSquare(floor, 2);
    AddSquare(floor, 5);
    Vector3 p(1, 0, 2);
    EXPECT_TRUE(floor.ProjectPoint(p));
    EXPECT_EQ(p.y, 2.0f);
    Vector3 off(4, 1, 1);
    EXPECT_FALSE(floor.ProjectPoint(off));
    EXPECT_EQ(off.y, 1.0f);
}

TEST(WaypointFloor, AreaIsTheTrueAreaOfTheTriangles)
{
    WaypointFloor floor;
    AddSquare(floor, 0);
    // A triangle standing up in the x/y plane still counts.
    floor.AddTriangle(Vector3(0, 0, 0), Vector3(2, 0, 0), Vector3(0, 2, 0));
    EXPECT_FLOAT_EQ(floor.GetArea(), 9.0f + 2.0f);
}

TEST(WaypointFloor, SamplePointsWalksTheGridRowByRow)
{
    WaypointFloor floor;
    AddSquare(floor, 2);
    floor.AddContour(Loop(SquareLoop(0, 3), 1));
    Array<Vector3> out;
    floor.SamplePoints(1.0f, out);
    ASSERT_EQ(out.Count(), 9);
    int k = 0;
    for (float z : { 0.5f, 1.5f, 2.5f })
        for (float x : { 0.5f, 1.5f, 2.5f }) {
            SCOPED_TRACE(k);
            EXPECT_EQ(out[k].x, x);
            EXPECT_EQ(out[k].z, z);
            EXPECT_EQ(out[k].y, 2.0f);
            k++;
        }
}

TEST(WaypointFloor, SamplePointsOffTheTrianglesTakeTheNearestCornersHeight)
{
    // One triangle covering the lower-left half of the square at height 1,
    // and a far corner at (3, 4, 3) on a sliver; the contour is the whole
    // square, so the upper-right grid points lie on no triangle.
    WaypointFloor floor;
    floor.AddTriangle(Vector3(0, 1, 0), Vector3(3, 1, 0), Vector3(0, 1, 3));
    floor.AddTriangle(Vector3(3, 4, 3), Vector3(3, 4, 3), Vector3(3, 4, 3));
    floor.AddContour(Loop(SquareLoop(0, 3), 1));
    Array<Vector3> out;
    floor.SamplePoints(1.0f, out);
    ASSERT_EQ(out.Count(), 9);
    EXPECT_EQ(out[0].y, 1.0f); // (0.5, 0.5) on the triangle
    EXPECT_EQ(out[8].y, 4.0f); // (2.5, 2.5) nearest the far corner
    // (2.5, 1.5) is as near (3, 0) as (3, 3): the first corner in the list wins.
    EXPECT_EQ(out[5].y, 1.0f);
}

TEST(WaypointFloor, SamplePointsSkipsHolesAndFloorsWithoutCorners)
{
    WaypointFloor floor;
    AddSquare(floor, 0);
    floor.AddContour(Loop(SquareLoop(1, 2), 0));
    Array<Vector3> out;
    floor.SamplePoints(1.0f, out);
    EXPECT_EQ(out.Count(), 8);
    for (const Vector3& p : out)
        EXPECT_FALSE(p.x == 1.5f && p.z == 1.5f);

    WaypointFloor empty;
    empty.SamplePoints(1.0f, out);
    EXPECT_EQ(out.Count(), 8);
}

TEST(WaypointFloor, SamplePointsSkipsAFloorWhoseGridCannotBeCounted)
{
    struct Case {
        const char* name;
        float x0, x1;
    } cases[] = {
        // The centre overflows to infinity.
        { "corners at the end of the float range", 3.0e38f, 3.3e38f },
        { "no finite x", NAN, NAN },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WaypointFloor floor;
        floor.AddTriangle(Vector3(c.x0, 0, 0), Vector3(c.x1, 0, 0), Vector3(c.x0, 0, 2));
        Array<Vector3> out;
        floor.SamplePoints(1.0f, out);
        EXPECT_EQ(out.Count(), 0);
    }
}

TEST(WaypointFloor, ScaleAndFlipZReachVerticesAndContours)
{
    WaypointFloor floor;
    AddSquare(floor, 1);
    floor.AddContour(Loop(SquareLoop(0, 3), 1));
    floor.Scale(2.0f);
    floor.FlipZ();
    EXPECT_EQ(floor.GetTriangleCount(), 2);
    EXPECT_TRUE(floor.GetVertex(2) == Vector3(6, 2, -6));
    EXPECT_TRUE(floor.contours[0]->points[2] == Vector3(6, 0, -6));
    floor.Clear();
    EXPECT_EQ(floor.GetTriangleCount(), 0);
    EXPECT_EQ(floor.GetContourCount(), 0);
}

} // namespace
