/*
 * Checks the axis-aligned box and plane maths. The box tests cover overlap versus touching,
 * inclusive containment, growth of the empty box from its inverted FLT_MAX bounds, corner
 * numbering and boxes of transformed boxes. The plane tests cover construction, distance,
 * normalization, tolerant equality and the point-in-planes test. Case tables are run with the
 * arguments in both orders wherever the operation should be symmetric. Plane distance is
 * normal·point minus D, so a point is inside a plane list when every distance is at most zero.
 */
#include "math/AABB.h"
#include "math/Plane.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <limits>
#include <vector>

namespace {

AABB Box(float x0, float y0, float z0, float x1, float y1, float z1)
{
    return AABB(Vector3(x0, y0, z0), Vector3(x1, y1, z1));
}

TEST(AABB, TouchingBoxesOnlyTouch)
{
    // Intersects must reject boxes that only meet on a boundary, while IntersectsOrTouches also
    // accepts equal opposite bounds.
    struct Case { const char* name; AABB a, b; bool intersects, touches; };
    const Case cases[] = {
        {"shared face", Box(0, 0, 0, 1, 1, 1), Box(1, 0, 0, 2, 1, 1), false, true},
        {"shared face below", Box(0, 0, 0, 1, 1, 1), Box(0, 0, -1, 1, 1, 0), false, true},
        {"shared edge", Box(0, 0, 0, 1, 1, 1), Box(1, 1, 0, 2, 2, 1), false, true},
        {"shared corner", Box(0, 0, 0, 1, 1, 1), Box(1, 1, 1, 2, 2, 2), false, true},
        {"overlap", Box(0, 0, 0, 1, 1, 1), Box(0.5f, 0.5f, 0.5f, 2, 2, 2), true, true},
        {"inside", Box(0, 0, 0, 4, 4, 4), Box(1, 1, 1, 2, 2, 2), true, true},
        {"same", Box(0, 0, 0, 1, 1, 1), Box(0, 0, 0, 1, 1, 1), true, true},
        {"gap on one axis", Box(0, 0, 0, 1, 1, 1), Box(0, 0, 1.001f, 1, 1, 2), false, false},
        // A flat box overlapping inside the other still intersects.
        {"flat inside", Box(0, 0, 0, 2, 2, 2), Box(1, 1, 1, 1, 1.5f, 1.5f), true, true},
        // Flat box lying on a face.
        {"flat on face", Box(0, 0, 0, 2, 2, 2), Box(2, 0, 0, 2, 2, 2), false, true},
        {"empty", AABB(), Box(0, 0, 0, 1, 1, 1), false, false},
    };
    // For the "flat on face" case, the second box spans x from 2 to 2 and the first ends at x = 2,
    // so there is no open overlap on x, yet the equal bounds count as touching. In "flat inside",
    // x = 1 lies strictly within 0 to 2, so the box intersects despite its zero width.
    for (const Case& c : cases) {
        EXPECT_EQ(c.intersects, c.a.Intersects(c.b)) << c.name;
        EXPECT_EQ(c.intersects, c.b.Intersects(c.a)) << c.name;
        EXPECT_EQ(c.touches, c.a.IntersectsOrTouches(c.b)) << c.name;
        EXPECT_EQ(c.touches, c.b.IntersectsOrTouches(c.a)) << c.name;
    }
}

TEST(AABB, ContainsIncludesFaces)
{
    AABB b = Box(-1, 0, 2, 1, 3, 4);
    for (int i = 0; i < 8; i++)
        EXPECT_TRUE(b.Contains(b.GetCorner(i))) << i;
    EXPECT_TRUE(b.Contains(Vector3(0, 3, 3)));
    // The smallest float above max.x = 1 is already outside. A NaN coordinate fails every
    // comparison and is not contained.
    EXPECT_FALSE(b.Contains(Vector3(std::nextafter(1.0f, 2.0f), 1, 3)));
    EXPECT_FALSE(b.Contains(Vector3(0, 1, std::numeric_limits<float>::quiet_NaN())));
    EXPECT_FALSE(AABB().Contains(Vector3(0, 0, 0)));
}

TEST(AABB, EmptyBoxGrowsFromNothing)
{
    AABB b;
    EXPECT_TRUE(b.IsEmpty());
    // Because the empty box has min at FLT_MAX and max at -FLT_MAX, the first AddPoint sets both
    // bounds to that point through ordinary min and max updates.
    EXPECT_EQ(Vector3(FLT_MAX, FLT_MAX, FLT_MAX), b.min);
    EXPECT_EQ(Vector3(-FLT_MAX, -FLT_MAX, -FLT_MAX), b.max);
    b.AddPoint(Vector3(1, 2, 3));
    EXPECT_FALSE(b.IsEmpty());
    EXPECT_EQ(Vector3(1, 2, 3), b.min);
    EXPECT_EQ(Vector3(1, 2, 3), b.max);
    // AddPoint and Merge return the box, which allows chained calls.
    b.AddPoint(Vector3(-1, 5, 3)).AddPoint(Vector3(0, 0, 4));
    EXPECT_EQ(Vector3(-1, 0, 3), b.min);
    EXPECT_EQ(Vector3(1, 5, 4), b.max);

    AABB m;
    // Merging an empty box changes nothing, because its inverted bounds never win a min or max.
    m.Merge(AABB());
    EXPECT_TRUE(m.IsEmpty());
    m.Merge(b).Merge(Box(2, 2, 2, 6, 3, 3));
    // b spans (-1,0,3) to (1,5,4) and the other box spans (2,2,2) to (6,3,3), giving min (-1,0,2)
    // and max (6,5,4).
    EXPECT_EQ(Vector3(-1, 0, 2), m.min);
    EXPECT_EQ(Vector3(6, 5, 4), m.max);
    m.Reset();
    EXPECT_TRUE(m.IsEmpty());
}

TEST(AABB, CornersCentreAndHalfSize)
{
    AABB b = Box(1, 2, 3, 5, 8, 13);
    EXPECT_EQ(Vector3(1, 2, 3), b.GetCorner(0));
    // Corner 5 is binary 101, so it takes max x, min y and max z. The centre is (min + max) / 2,
    // for example (1 + 5) / 2 = 3. The half size is (max - min) / 2, for example (13 - 3) / 2 = 5.
    EXPECT_EQ(Vector3(5, 2, 13), b.GetCorner(5));
    EXPECT_EQ(Vector3(1, 8, 3), b.GetCorner(2));
    EXPECT_EQ(Vector3(5, 8, 13), b.GetCorner(7));
    EXPECT_EQ(Vector3(3, 5, 8), b.GetCenter());
    EXPECT_EQ(Vector3(2, 3, 5), b.GetHalfSize());
}

TEST(AABB, TransformedBox)
{
    // The empty box under the identity spans all space.
    AABB all(AABB(), Matrix4::Identity());
    // A transformed empty box becomes the widest possible box instead of staying empty.
    EXPECT_EQ(Vector3(-FLT_MAX, -FLT_MAX, -FLT_MAX), all.min);
    EXPECT_EQ(Vector3(FLT_MAX, FLT_MAX, FLT_MAX), all.max);

    // In row-vector order the scale applies first and then the translation, so x from 0 to 1
    // becomes 0 to 2 and then 10 to 12.
    Matrix4 m = Matrix4::MakeScale(Vector3(2, 1, 1)) * Matrix4::MakeTranslation(10, 0, 0);
    AABB moved(Box(0, 0, 0, 1, 2, 3), m);
    EXPECT_EQ(Vector3(10, 0, 0), moved.min);
    EXPECT_EQ(Vector3(12, 2, 3), moved.max);

    // 90 degrees about z turns x into -y (row vectors).
    const float h = std::sqrt(0.5f);
    AABB turned(Box(0, 0, 0, 1, 2, 3), Matrix4(Quaternion(h, 0, 0, h)));
    // x from 0 to 1 maps to y from -1 to 0, and y from 0 to 2 maps to x from 0 to 2. z is
    // unchanged.
    EXPECT_NEAR(0, turned.min.x, 1e-6f);
    EXPECT_NEAR(-1, turned.min.y, 1e-6f);
    EXPECT_NEAR(2, turned.max.x, 1e-6f);
    EXPECT_NEAR(0, turned.max.y, 1e-6f);
    EXPECT_NEAR(3, turned.max.z, 1e-6f);
}

// An entity without a local box, turned or moved: its box still spans all
// space, with finite bounds and centre (the corners at FLT_MAX overflow
// under a rotation and gave NaN).
TEST(AABB, EmptyBoxUnderAnyMatrixSpansAllSpaceFinitely)
{
    const Matrix4 matrices[] = {
        Matrix4(Quaternion(0.9f, 0.1f, 0.3f, 0.2f)),
        Matrix4(Quaternion(std::sqrt(0.5f), 0, std::sqrt(0.5f), 0)) * Matrix4::MakeTranslation(3, 0.5f, 5),
        Matrix4::MakeScale(Vector3(2, 2, 2)),
    };
    for (const Matrix4& m : matrices) {
        AABB all(AABB(), m);
        EXPECT_EQ(Vector3(-FLT_MAX, -FLT_MAX, -FLT_MAX), all.min);
        EXPECT_EQ(Vector3(FLT_MAX, FLT_MAX, FLT_MAX), all.max);
        // With min at -FLT_MAX and max at FLT_MAX the centre comes out finite. An infinite bound
        // would make it infinite or NaN.
        const Vector3 c = all.GetCenter();
        EXPECT_TRUE(std::isfinite(c.x) && std::isfinite(c.y) && std::isfinite(c.z));
    }
    // A real box pushed past the floats keeps finite bounds too.
    AABB far(Box(0, 0, 0, 1, 1, 1), Matrix4::MakeScale(Vector3(3e38f, 1, 1)) * Matrix4::MakeTranslation(3e38f, 0, 0));
    EXPECT_TRUE(std::isfinite(far.min.x) && std::isfinite(far.max.x));
}

TEST(Plane, FromPointsDistanceAndNormalize)
{
    // The edges (1,0,0) and (0,1,0) cross to +z, and D = normal·point = 2. Distance therefore
    // gives 5 - 2 = 3 for the first test point and -2 for the origin.
    Plane p = Plane::FromPoints(Vector3(0, 0, 2), Vector3(1, 0, 2), Vector3(0, 1, 2));
    EXPECT_EQ(Vector3(0, 0, 1), p.Normal());
    EXPECT_EQ(2.0f, p.D());
    EXPECT_EQ(3.0f, p.Distance(Vector3(7, -3, 5)));
    EXPECT_EQ(-2.0f, p.Distance(Vector3(0, 0, 0)));
    // The other winding faces the other way.
    Plane q = Plane::FromPoints(Vector3(0, 0, 2), Vector3(0, 1, 2), Vector3(1, 0, 2));
    EXPECT_EQ(Vector3(0, 0, -1), q.Normal());
    EXPECT_EQ(-2.0f, q.D());

    // With the unnormalized normal (0,2,0), D = 2 * 3 = 6. Normalize returns the old length 2 and
    // divides both the normal and D by it.
    Plane f = Plane::FromNormalAndPoint(Vector3(0, 2, 0), Vector3(5, 3, 1));
    EXPECT_EQ(6.0f, f.D());
    EXPECT_EQ(2.0f, f.Normalize());
    EXPECT_EQ(Vector3(0, 1, 0), f.Normal());
    EXPECT_EQ(3.0f, f.D());
}

TEST(Plane, IsEqualToleranceIsStrict)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const Plane base(0, 0, 1, 0);
    struct Case { Plane other; bool equal; };
    // Normal components must differ by strictly less than 0.0001, and D by strictly less than
    // 0.01. Differences at those limits and NaN give false, and the result must not depend on
    // argument order.
    const Case cases[] = {
        {{0, 0, 1, 0}, true},
        {{0.00009f, 0, 1, 0}, true},
        {{0.0001f, 0, 1, 0}, false},
        {{0, -0.0001f, 1, 0}, false},
        {{0, 0, 1, 0.009f}, true},
        {{0, 0, 1, 0.01f}, false},
        {{0, 0, 1, -0.01f}, false},
        {{0, 0, -1, 0}, false},
        {{nan, 0, 1, 0}, false},
        {{0, 0, 1, nan}, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.equal, Plane::IsEqual(base, c.other)) << c.other.x << " " << c.other.y << " " << c.other.w;
        EXPECT_EQ(c.equal, Plane::IsEqual(c.other, base));
    }
}

// A stand-in for the engine's Array of plane pointers.
struct PlaneList {
    // PointInsidePlanes accepts any list that offers Count and At, as well as the
    // pointer-and-count form.
    std::vector<const Plane*> items;
    int Count() const { return static_cast<int>(items.size()); }
    const Plane* At(int i) const { return items[i]; }
};

TEST(Plane, PointInsidePlanes)
{
    // Inside means x <= 1 and y <= 1, since each distance is a coordinate minus 1.
    const Plane px(1, 0, 0, 1), py(0, 1, 0, 1);
    PlaneList none;
    // With no planes, every point is inside.
    EXPECT_TRUE(PointInsidePlanes(none, Vector3(1e6f, 0, 0)));
    EXPECT_TRUE(PointInsidePlanes(nullptr, 0, Vector3(1e6f, 0, 0)));

    PlaneList two{{&px, &py}};
    EXPECT_TRUE(PointInsidePlanes(two, Vector3(0, 0, 0)));
    EXPECT_TRUE(PointInsidePlanes(two, Vector3(1, 1, 0)));   // on both planes
    EXPECT_FALSE(PointInsidePlanes(two, Vector3(0, std::nextafter(1.0f, 2.0f), 0)));
    EXPECT_FALSE(PointInsidePlanes(two.items.data(), two.Count(), Vector3(2, 0, 0)));
}

} // namespace
