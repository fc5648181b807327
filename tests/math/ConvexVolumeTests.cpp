/*
 * Checks the plane-bounded convex volume: building it from a box or from a thickened polygon,
 * transforming its planes, copying it, and testing points and boxes against it. A point is inside
 * when its distance to every used plane is at most zero. Only the first count planes take part, so
 * a volume with no planes contains everything. Where a single custom plane is needed, the tests
 * set planes and count directly.
 */
#include "math/ConvexVolume.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// With the default tolerance of zero, each component must match exactly.
void ExpectPlane(const Plane& e, const Plane& p, float tol = 0.0f)
{
    EXPECT_NEAR(e.x, p.x, tol);
    EXPECT_NEAR(e.y, p.y, tol);
    EXPECT_NEAR(e.z, p.z, tol);
    EXPECT_NEAR(e.w, p.w, tol);
}

const AABB kBox(Vector3(1, 2, 3), Vector3(4, 5, 6));

TEST(ConvexVolume, SetFromBoxFacesOutward)
{
    ConvexVolume v;
    EXPECT_EQ(0, v.count);
    EXPECT_TRUE(v.ContainsPoint(Vector3(1e6f, 0, 0)));
    v.SetFromBox(kBox);
    ASSERT_EQ(6, v.count);
    // The planes come in the order -x, +x, -y, +y, -z, +z, each facing out of the box. For -x, the
    // point x = 1 gives -1 * 1 - (-1) = 0.
    const Plane expected[6] = {{-1, 0, 0, -1}, {1, 0, 0, 4}, {0, -1, 0, -2},
                               {0, 1, 0, 5}, {0, 0, -1, -3}, {0, 0, 1, 6}};
    for (int i = 0; i < 6; i++)
        ExpectPlane(expected[i], v.planes[i]);
    for (int i = 0; i < 8; i++)
        EXPECT_TRUE(v.ContainsPoint(kBox.GetCorner(i))) << i;
    EXPECT_TRUE(v.ContainsPoint(kBox.GetCenter()));
    // Faces and corners are inside, but a point just past the x or z range is not.
    EXPECT_FALSE(v.ContainsPoint(Vector3(0.99f, 3, 4)));
    EXPECT_FALSE(v.ContainsPoint(Vector3(2, 3, 6.01f)));
}

TEST(ConvexVolume, TransformMovesPlanesWithTheBox)
{
    // Scale x by 2, then move by 5: the box [1,4] in x becomes [7,13]. The
    // normals keep the inverse scale.
    ConvexVolume v;
    v.SetFromBox(kBox);
    v.Transform(Matrix4::MakeScale(Vector3(2, 1, 1)) * Matrix4::MakeTranslation(5, 0, 0));
    // The values -0.5 * 7 = -3.5 and 0.5 * 13 = 6.5 put both x faces at zero distance, while the y
    // planes stay untouched.
    ExpectPlane(Plane(-0.5f, 0, 0, -3.5f), v.planes[0]);
    ExpectPlane(Plane(0.5f, 0, 0, 6.5f), v.planes[1]);
    ExpectPlane(Plane(0, 1, 0, 5), v.planes[3]);
    EXPECT_TRUE(v.ContainsPoint(Vector3(7, 2, 3)));
    EXPECT_TRUE(v.ContainsPoint(Vector3(13, 5, 6)));
    EXPECT_FALSE(v.ContainsPoint(Vector3(6.9f, 3, 4)));
    EXPECT_FALSE(v.ContainsPoint(Vector3(13.1f, 3, 4)));

    // A turn agrees with the box of the turned corners (grid off the faces).
    const float h = std::sqrt(0.5f);
    Matrix4 turn = Matrix4(Quaternion(h, 0, 0, h)) * Matrix4::MakeTranslation(0, 10, 0);
    ConvexVolume r;
    r.SetFromBox(kBox);
    r.Transform(turn);
    AABB turned(kBox, turn);
    // The grid starts at -10.1 and steps by 0.75. It is compared with the box of the turned
    // corners, which matches the turned box exactly for a 90 degree turn.
    for (float x = -10.1f; x <= 10; x += 0.75f)
        for (float y = -10.1f; y <= 20; y += 0.75f)
            EXPECT_EQ(turned.Contains(Vector3(x, y, 4.5f)), r.ContainsPoint(Vector3(x, y, 4.5f))) << x << " " << y;

    // A singular matrix leaves the planes as they were.
    ConvexVolume s;
    s.SetFromBox(kBox);
    s.Transform(Matrix4::MakeUniformScale(0));
    ExpectPlane(Plane(1, 0, 0, 4), s.planes[1]);
}

TEST(ConvexVolume, CopyTakesTheUsedPlanes)
{
    ConvexVolume a;
    a.SetFromBox(kBox);
    ConvexVolume b;
    // Assignment and copy construction carry count along with the planes. Assigning a default
    // volume brings count back to 0.
    b = a;
    ASSERT_EQ(6, b.count);
    ExpectPlane(a.planes[5], b.planes[5]);
    ConvexVolume c(a);
    EXPECT_EQ(6, c.count);
    c = ConvexVolume();
    EXPECT_EQ(0, c.count);
}

TEST(ConvexVolume, FromPolygonIsTheThickenedSlab)
{
    ConvexPolygon square;
    square.AddVertex(Vector3(0, 0, 0));
    square.AddVertex(Vector3(2, 0, 0));
    square.AddVertex(Vector3(2, 2, 0));
    square.AddVertex(Vector3(0, 2, 0));
    ConvexVolume v;
    v.FromPolygon(square, 0.5f);
    ASSERT_EQ(6, v.count);
    // The first two planes are the polygon's plane pushed out by the thickness on each side, so z
    // must lie within -0.5 to 0.5, with both bounds inclusive.
    ExpectPlane(Plane(0, 0, 1, 0.5f), v.planes[0]);
    ExpectPlane(Plane(0, 0, -1, 0.5f), v.planes[1]);
    // Edge planes: the first edge runs along +x, its plane faces -y.
    ExpectPlane(Plane(0, -1, 0, 0), v.planes[2]);
    // The second edge runs along +y at x = 2, so its plane faces +x with D = 2. Each edge adds one
    // plane after the two caps, which gives six planes for the square.
    ExpectPlane(Plane(1, 0, 0, 2), v.planes[3]);
    EXPECT_TRUE(v.ContainsPoint(Vector3(1, 1, 0.5f)));
    EXPECT_TRUE(v.ContainsPoint(Vector3(1, 1, -0.5f)));
    EXPECT_FALSE(v.ContainsPoint(Vector3(1, 1, 0.6f)));
    EXPECT_FALSE(v.ContainsPoint(Vector3(2.1f, 1, 0)));

    // 14 vertices fill the 16 planes; more keep only the planes that fit.
    ConvexPolygon many;
    for (int i = 0; i < 20; i++) {
        float a = static_cast<float>(2 * M_PI * i / 20);
        many.AddVertex(Vector3(std::cos(a), std::sin(a), 0));
    }
    v.FromPolygon(many, 0.1f);
    // Two caps plus 14 edges make 16 planes, and the 20-gon stops at MaxPlanes.
    EXPECT_EQ(ConvexVolume::MaxPlanes, v.count);

    ConvexPolygon line;
    line.AddVertex(Vector3(0, 0, 0));
    line.AddVertex(Vector3(1, 0, 0));
    // A two-vertex polygon yields no planes at all, which leaves the volume empty.
    v.FromPolygon(line, 0.1f);
    EXPECT_EQ(0, v.count);
}

} // namespace

namespace {

TEST(ConvexVolume, ClassifyBoxByCentreAndHalfSize)
{
    // The unit-box volume from (0,0,0) to (4,4,4); a slanted plane shows the
    // reach uses the absolute normal components.
    ConvexVolume v;
    v.SetFromBox(AABB(Vector3(0, 0, 0), Vector3(4, 4, 4)));
    // For each plane, the box reaches r = |nx|*hx + |ny|*hy + |nz|*hz from its centre. With centre
    // distance d, the box is outside once d - r > 0 for some plane, inside when d + r <= 0 for
    // every plane, and crossing otherwise.
    struct Case {
        const char* what;
        Vector3 centre, half;
        int expected;
    };
    const Case cases[] = {
        {"well inside", {2, 2, 2}, {1, 1, 1}, ConvexVolume::BoxInside},
        {"touching a face from inside", {3, 2, 2}, {1, 1, 1}, ConvexVolume::BoxInside},
        {"across the +x face", {4, 2, 2}, {1, 1, 1}, ConvexVolume::BoxCrossing},
        {"touching the +x face from outside", {5, 2, 2}, {1, 1, 1}, ConvexVolume::BoxCrossing},
        {"beyond the +x face", {5.01f, 2, 2}, {1, 1, 1}, ConvexVolume::BoxOutside},
        {"beyond -y only", {2, -1.5f, 2}, {1, 0.4f, 1}, ConvexVolume::BoxOutside},
        {"a point inside", {1, 1, 1}, {0, 0, 0}, ConvexVolume::BoxInside},
        {"a point on a face", {0, 1, 1}, {0, 0, 0}, ConvexVolume::BoxInside},
        {"a point outside", {-0.01f, 1, 1}, {0, 0, 0}, ConvexVolume::BoxOutside},
        {"enclosing the volume", {2, 2, 2}, {10, 10, 10}, ConvexVolume::BoxCrossing},
    };
    // Take a centre at x = 5 with half size 1 against +x at D = 4: d = 1 and r = 1, so d - r = 0
    // is not past the face and counts as crossing. At x = 5.01 the box is outside.
    for (const Case& c : cases)
        EXPECT_EQ(c.expected, v.ClassifyBox(c.centre, c.half)) << c.what;

    // x + y <= 2 (normalised): the box at (2, 2) with half size 1 reaches
    // down to the plane's distance 2*sqrt(2) - sqrt(2) = sqrt(2) = d.
    ConvexVolume slant;
    const float h = std::sqrt(0.5f);
    // Setting the plane and count directly gives a volume bounded by the single plane x + y <= 2,
    // written in normalized form.
    slant.planes[0] = Plane(h, h, 0, 2 * h);
    slant.count = 1;
    EXPECT_EQ(ConvexVolume::BoxCrossing, slant.ClassifyBox(Vector3(2, 2, 0), Vector3(1, 1, 1)));
    EXPECT_EQ(ConvexVolume::BoxOutside, slant.ClassifyBox(Vector3(2.1f, 2.1f, 0), Vector3(1, 1, 1)));
    EXPECT_EQ(ConvexVolume::BoxInside, slant.ClassifyBox(Vector3(-1, 0, 0), Vector3(1, 1, 1)));

    // With no planes, every box is inside.
    EXPECT_EQ(ConvexVolume::BoxInside, ConvexVolume().ClassifyBox(Vector3(1e6f, 0, 0), Vector3(1, 1, 1)));
}

} // namespace
