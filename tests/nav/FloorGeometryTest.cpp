/*
 * Checks the two free XZ-plane helpers. ProjectOntoTriangle sets a point's height from the
 * triangle above or below it and otherwise leaves the point alone. SegmentsIntersectXZ tests two
 * segments for a crossing while ignoring y.
 */
#include "nav/FloorGeometry.h"

#include <gtest/gtest.h>

namespace {

// Triangle a = (0, 1, 0), b = (4, 5, 0), c = (0, 9, 4): the height rises by
// 1 per unit of x and by 2 per unit of z.
const Vector3 kA(0, 1, 0), kB(4, 5, 0), kC(0, 9, 4);

struct ProjectCase {
    const char* name;
    float x, z;
    bool inside;
    float height;
};

TEST(FloorGeometry, ProjectOntoTriangleCountsEdgesAndCornersAsInside)
{
    // Worked cases: at (1, 1) the height is 1 + 1·1 + 2·1 = 4, and on bc at (2, 2) it is 1 + 2 + 4
    // = 7. Points on edges or corners count as inside, while points 0.01 past any edge do not.
    const ProjectCase cases[] = {
        { "interior", 1, 1, true, 1 + 1 + 2 },
        { "corner a", 0, 0, true, 1 },
        { "corner b", 4, 0, true, 5 },
        { "corner c", 0, 4, true, 9 },
        { "edge ab", 2, 0, true, 3 },
        { "hypotenuse bc", 2, 2, true, 1 + 2 + 4 },
        { "beyond bc", 2.01f, 2, false, 0 },
        { "left of ac", -0.01f, 1, false, 0 },
        { "below ab", 1, -0.01f, false, 0 },
    };
    for (const ProjectCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Starting at y = -7 shows that a refused point keeps its height, and that x and z never
        // change.
        Vector3 p(c.x, -7, c.z);
        EXPECT_EQ(ProjectOntoTriangle(p, kA, kB, kC), c.inside);
        EXPECT_EQ(p.x, c.x);
        EXPECT_EQ(p.z, c.z);
        EXPECT_FLOAT_EQ(p.y, c.inside ? c.height : -7.0f);
    }
}

TEST(FloorGeometry, ProjectOntoTriangleRefusesATriangleWithoutArea)
{
    // Seen from above the three corners lie on one line.
    Vector3 p(1, 0, 1);
    // In 3D these corners aren't collinear, but seen from above they are. The triangle has zero XZ
    // area, so it is refused and p is untouched.
    EXPECT_FALSE(ProjectOntoTriangle(p, Vector3(0, 0, 0), Vector3(1, 5, 1), Vector3(2, 9, 2)));
    EXPECT_EQ(p.y, 0.0f);
}

struct SegmentCase {
    const char* name;
    Vector3 p0, p1, q0, q1;
    bool crosses;
};

TEST(FloorGeometry, SegmentsIntersectXZIgnoresHeightAndIncludesEnds)
{
    // Shared end points count as crossings. Parallel segments, collinear overlapping segments and
    // a segment with no XZ length never do.
    const SegmentCase cases[] = {
        { "cross", { 0, 0, 0 }, { 2, 0, 2 }, { 0, 0, 2 }, { 2, 0, 0 }, true },
        { "cross at different heights", { 0, -5, 0 }, { 2, 5, 2 }, { 0, 9, 2 }, { 2, 1, 0 }, true },
        { "touch at an end of q", { 0, 0, 0 }, { 0, 0, 4 }, { 0, 0, 2 }, { 3, 0, 2 }, true },
        { "touch at an end of p", { 0, 0, 0 }, { 0, 0, 2 }, { -1, 0, 2 }, { 1, 0, 2 }, true },
        { "short of the other", { 0, 0, 0 }, { 0, 0, 1.9f }, { -1, 0, 2 }, { 1, 0, 2 }, false },
        { "parallel", { 0, 0, 0 }, { 2, 0, 0 }, { 0, 0, 1 }, { 2, 0, 1 }, false },
        { "collinear overlap", { 0, 0, 0 }, { 2, 0, 0 }, { 1, 0, 0 }, { 3, 0, 0 }, false },
        { "vertical only", { 0, 0, 0 }, { 0, 5, 0 }, { -1, 0, 0 }, { 1, 0, 0 }, false },
    };
    for (const SegmentCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(SegmentsIntersectXZ(c.p0, c.p1, c.q0, c.q1), c.crosses);
    }
}

} // namespace
