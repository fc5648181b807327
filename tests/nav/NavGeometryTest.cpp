/*
 * Tests IntersectSegmentTriangle against a fixed triangle in the z = 0 plane, plus
 * TransformCoord's division by w and Distance. A hit reports t along the ray from either face, and
 * t is negative when the triangle lies behind the origin. A ray in the plane, a ray beside the
 * triangle, or a triangle whose determinant is too small returns false and leaves t unchanged.
 */
#include "math/TransformCoord.h"
#include "nav/NavGeometry.h"

#include <gtest/gtest.h>

namespace {

// A right triangle with legs of 2 along x and y, in the plane z = 0.
const Vector3 kP0(0.0f, 0.0f, 0.0f);
const Vector3 kP1(2.0f, 0.0f, 0.0f);
const Vector3 kP2(0.0f, 2.0f, 0.0f);

TEST(IntersectSegmentTriangleTest, Cases)
{
    struct Case {
        const char* name;
        Ray ray;
        bool hit;
        float t;
    } cases[] = {
        { "front", Ray(Vector3(0.5f, 0.5f, -3.0f), Vector3(0, 0, 1)), true, 3.0f },
        { "back face, same t", Ray(Vector3(0.5f, 0.5f, 3.0f), Vector3(0, 0, -1)), true, 3.0f },
        { "through vertex p1", Ray(Vector3(2.0f, 0.0f, -1.0f), Vector3(0, 0, 1)), true, 1.0f },
        { "pointing away: t < 0", Ray(Vector3(0.5f, 0.5f, 2.0f), Vector3(0, 0, 1)), true, -2.0f },
        { "in the plane", Ray(Vector3(-1.0f, 0.5f, 0.0f), Vector3(1, 0, 0)), false, 0.0f },
        { "beside", Ray(Vector3(3.0f, 3.0f, -1.0f), Vector3(0, 0, 1)), false, 0.0f },
    };
    for (const Case& c : cases) {
        // The 99 sentinel shows that a miss leaves t untouched.
        float t = 99.0f;
        EXPECT_EQ(IntersectSegmentTriangle(c.ray, kP0, kP1, kP2, t), c.hit) << c.name;
        EXPECT_FLOAT_EQ(t, c.hit ? c.t : 99.0f) << c.name;
    }
}

TEST(IntersectSegmentTriangleTest, TinyTriangleIsMissed)
{
    // Determinant 0.00005 (twice the area) is below the 0.0001 threshold.
    float t = 0.0f;
    EXPECT_FALSE(IntersectSegmentTriangle(Ray(Vector3(0.001f, 0.001f, -1.0f), Vector3(0, 0, 1)), kP0,
                                          Vector3(0.01f, 0, 0), Vector3(0, 0.005f, 0), t));
    // Legs of 0.1 give a determinant of 0.01, above the threshold, so this ray hits.
    EXPECT_TRUE(IntersectSegmentTriangle(Ray(Vector3(0.001f, 0.001f, -1.0f), Vector3(0, 0, 1)), kP0,
                                         Vector3(0.1f, 0, 0), Vector3(0, 0.1f, 0), t));
}

TEST(TransformCoordTest, IdentityAndPerspectiveDivision)
{
    const Vector3 p(1.0f, 2.0f, 3.0f);
    const Vector3 same = TransformCoord(Matrix4::Identity(), p);
    EXPECT_EQ(same, p);
    Matrix4 m = Matrix4::Identity();
    m(2, 3) = 1.0f; // w = z
    m(3, 3) = 0.0f;
    const Vector3 r = TransformCoord(m, p);
    // w equals z = 3, so each coordinate is divided by 3.
    const float inv = 1.0f / 3.0f;
    EXPECT_EQ(r, Vector3(1.0f * inv, 2.0f * inv, 3.0f * inv));
}

TEST(DistanceTest, LengthOfDifference)
{
    // The difference is (3, 4, 0), whose length is 5.
    EXPECT_FLOAT_EQ(Distance(Vector3(1, 2, 3), Vector3(4, 6, 3)), 5.0f);
}

} // namespace
