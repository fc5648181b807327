#include "math/ConvexPolygon.h"

#include <gtest/gtest.h>

#include <cmath>
#include <initializer_list>
#include <vector>

namespace {

ConvexPolygon Poly(std::initializer_list<Vector3> vertices, int tag = 7)
{
    ConvexPolygon p;
    for (const Vector3& v : vertices)
        p.AddVertex(v);
    p.tag = tag;
    return p;
}

std::vector<Vector3> Vertices(const ConvexPolygon& p)
{
    return std::vector<Vector3>(p.vertices, p.vertices + p.count);
}

// A piece left by Split: a recognisable state that Split must clear.
ConvexPolygon Stale()
{
    return Poly({{9, 9, 9}, {9, 9, 9}, {9, 9, 9}, {9, 9, 9}}, 99);
}

const Plane kPlaneZ(0, 0, 1, 0);

TEST(ConvexPolygon, AddVertexStopsAt32)
{
    ConvexPolygon p;
    EXPECT_EQ(0, p.count);
    EXPECT_EQ(-1, p.tag);
    for (int i = 0; i < 40; i++)
        p.AddVertex(Vector3(static_cast<float>(i), 0, 0));
    EXPECT_EQ(32, p.count);
    EXPECT_EQ(-1, p.tag);
    EXPECT_EQ(31.0f, p.vertices[31].x);
}

TEST(ConvexPolygon, ReverseAndCopy)
{
    ConvexPolygon odd = Poly({{0, 0, 0}, {1, 0, 0}, {2, 0, 0}});
    odd.Reverse();
    EXPECT_EQ((std::vector<Vector3>{{2, 0, 0}, {1, 0, 0}, {0, 0, 0}}), Vertices(odd));
    ConvexPolygon even = Poly({{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {3, 0, 0}});
    even.Reverse();
    EXPECT_EQ((std::vector<Vector3>{{3, 0, 0}, {2, 0, 0}, {1, 0, 0}, {0, 0, 0}}), Vertices(even));

    ConvexPolygon copy = Stale();
    copy = odd;
    EXPECT_EQ(7, copy.tag);
    EXPECT_EQ(Vertices(odd), Vertices(copy));
    ConvexPolygon constructed(odd);
    EXPECT_EQ(Vertices(odd), Vertices(constructed));
}

TEST(ConvexPolygon, ClassifyPlaneEpsilonIsInclusive)
{
    struct Case { const char* name; ConvexPolygon p; int result; };
    const Case cases[] = {
        {"empty", ConvexPolygon(), ConvexPolygon::OnPlane},
        {"within epsilon both ways", Poly({{0, 0, 0.5f}, {1, 0, -0.5f}, {0, 1, 0}}), ConvexPolygon::OnPlane},
        {"front and on", Poly({{0, 0, 0.5f}, {1, 0, 0.75f}, {0, 1, 0}}), ConvexPolygon::Front},
        {"back and on", Poly({{0, 0, -0.5f}, {1, 0, -0.75f}, {0, 1, 0}}), ConvexPolygon::Back},
        {"spanning", Poly({{0, 0, 0.75f}, {1, 0, -0.75f}, {0, 1, 0}}), ConvexPolygon::Spanning},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.result, c.p.ClassifyPlane(kPlaneZ, 0.5f)) << c.name;
}

TEST(ConvexPolygon, SplitOfPolygonInThePlaneGoesBack)
{
    ConvexPolygon square = Poly({{0, 0, 0}, {2, 0, 0}, {2, 2, 0}, {0, 2, 0}});
    ConvexPolygon front = Stale(), back = Stale();
    EXPECT_EQ(ConvexPolygon::SplitBack, square.Split(kPlaneZ, front, back, 0.001f));
    EXPECT_EQ(0, front.count);
    EXPECT_EQ(Vertices(square), Vertices(back));
    EXPECT_EQ(7, back.tag);

    // Within epsilon counts as on the plane, on either side.
    ConvexPolygon nearly = Poly({{0, 0, 0.001f}, {2, 0, -0.001f}, {2, 2, 0}});
    EXPECT_EQ(ConvexPolygon::SplitBack, nearly.Split(kPlaneZ, front, back, 0.001f));
}

TEST(ConvexPolygon, SplitWithoutBackVerticesCopiesToFront)
{
    ConvexPolygon tri = Poly({{0, 0, 0}, {1, 0, 1}, {0, 1, 1}});
    ConvexPolygon front = Stale(), back = Stale();
    EXPECT_EQ(ConvexPolygon::SplitFront, tri.Split(kPlaneZ, front, back, 0.001f));
    EXPECT_EQ(Vertices(tri), Vertices(front));
    EXPECT_EQ(7, front.tag);
    EXPECT_EQ(0, back.count);
}

TEST(ConvexPolygon, SplitThroughAVertexSharesIt)
{
    // Vertex 0 on the plane, vertex 1 in front, vertex 2 behind.
    ConvexPolygon tri = Poly({{0, 0, 0}, {1, 0, 1}, {1, 0, -1}});
    ConvexPolygon front = Stale(), back = Stale();
    EXPECT_EQ(ConvexPolygon::SplitBoth, tri.Split(kPlaneZ, front, back, 0.001f));
    EXPECT_EQ((std::vector<Vector3>{{0, 0, 0}, {1, 0, 1}, {1, 0, 0}}), Vertices(front));
    EXPECT_EQ((std::vector<Vector3>{{0, 0, 0}, {1, 0, 0}, {1, 0, -1}}), Vertices(back));
    EXPECT_EQ(7, front.tag);
    EXPECT_EQ(7, back.tag);
}

TEST(ConvexPolygon, SplitOnAxisPlaneLandsExactlyOnIt)
{
    struct Case { ConvexPolygon p; Plane plane; float at; };
    const Case cases[] = {
        {Poly({{0, 0, 0}, {2, 0, 0}, {2, 2, 0}, {0, 2, 0}}), Plane(1, 0, 0, 1), 1.0f},
        {Poly({{0, 0, 0}, {2, 0, 0}, {2, 2, 0}, {0, 2, 0}}), Plane(-1, 0, 0, -1), 1.0f},
        // t = 0.1 / 0.3 is inexact; the crossing still lands on x = 0.1.
        {Poly({{0, 0, 0}, {0.3f, 0, 0}, {0.3f, 1, 0}, {0, 1, 0}}), Plane(1, 0, 0, 0.1f), 0.1f},
        {Poly({{0.3f, 0, 0}, {0.3f, 1, 0}, {0, 1, 0}, {0, 0, 0}}), Plane(-1, 0, 0, -0.1f), 0.1f},
    };
    for (const Case& c : cases) {
        ConvexPolygon p = c.p;
        ConvexPolygon front, back;
        ASSERT_EQ(ConvexPolygon::SplitBoth, p.Split(c.plane, front, back, 0.001f));
        ASSERT_EQ(4, front.count);
        ASSERT_EQ(4, back.count);
        int onFront = 0, onBack = 0;
        for (int i = 0; i < 4; i++) {
            onFront += front.vertices[i].x == c.at;
            onBack += back.vertices[i].x == c.at;
        }
        EXPECT_EQ(2, onFront) << c.at;
        EXPECT_EQ(2, onBack) << c.at;
    }
}

TEST(ConvexPolygon, SplitCrossingOnASlantedPlaneInterpolates)
{
    const float s = std::sqrt(0.5f);
    ConvexPolygon tri = Poly({{0, 0, 0}, {4, 0, 0}, {0, 4, 0}});
    ConvexPolygon front, back;
    // x + y = 2 scaled to a unit normal.
    ASSERT_EQ(ConvexPolygon::SplitBoth, tri.Split(Plane(s, s, 0, 2 * s), front, back, 0.001f));
    ASSERT_EQ(3, back.count);
    ASSERT_EQ(4, front.count);
    EXPECT_NEAR(2, back.vertices[1].x, 1e-5f);
    EXPECT_NEAR(0, back.vertices[1].y, 1e-5f);
    EXPECT_NEAR(0, back.vertices[2].x, 1e-5f);
    EXPECT_NEAR(2, back.vertices[2].y, 1e-5f);
    // Front keeps the winding: crossing, vertex 1, vertex 2, crossing.
    EXPECT_EQ(Vector3(4, 0, 0), front.vertices[1]);
    EXPECT_EQ(Vector3(0, 4, 0), front.vertices[2]);
}

TEST(ConvexPolygon, SplitExaminesTheClosingEdge)
{
    // A two-vertex polygon crosses on both of its edges, 0-1 and 1-0.
    ConvexPolygon segment = Poly({{0, 0, 1}, {0, 0, -1}});
    ConvexPolygon front, back;
    EXPECT_EQ(ConvexPolygon::SplitBoth, segment.Split(kPlaneZ, front, back, 0.001f));
    EXPECT_EQ((std::vector<Vector3>{{0, 0, 1}, {0, 0, 0}, {0, 0, 0}}), Vertices(front));
    EXPECT_EQ((std::vector<Vector3>{{0, 0, 0}, {0, 0, -1}, {0, 0, 0}}), Vertices(back));
}

// The pieces sit between guard polygons, so a write past the vertex room would
// show as a changed guard even without the sanitizer.
struct Guarded {
    ConvexPolygon before;
    ConvexPolygon piece;
    ConvexPolygon after;
};

TEST(ConvexPolygon, SplitNeverWritesPastTheVertexRoom)
{
    ConvexPolygon circle;
    for (int i = 0; i < 32; i++) {
        float a = static_cast<float>(2 * M_PI * i / 32);
        circle.AddVertex(Vector3(std::cos(a), std::sin(a), 0));
    }
    circle.tag = 5;
    // Cuts vertex 0 alone off: the back piece would get 31 + 2 vertices.
    const Plane cut(1, 0, 0, 0.99f);
    Guarded front = {Stale(), Stale(), Stale()};
    Guarded back = {Stale(), Stale(), Stale()};
    EXPECT_EQ(ConvexPolygon::SplitBoth, circle.Split(cut, front.piece, back.piece, 0.001f));
    EXPECT_EQ(3, front.piece.count);
    EXPECT_EQ(32, back.piece.count);
    EXPECT_EQ(5, back.piece.tag);
    // The crossing of edge 0-1 comes first, then vertices 1 to 31.
    EXPECT_EQ(0.99f, back.piece.vertices[0].x);
    for (int i = 1; i < 32; i++)
        EXPECT_EQ(circle.vertices[i], back.piece.vertices[i]) << i;
    for (const Guarded* g : {&front, &back}) {
        EXPECT_EQ(Vertices(Stale()), Vertices(g->before));
        EXPECT_EQ(99, g->after.tag);
        EXPECT_EQ(Vertices(Stale()), Vertices(g->after));
    }
    // The other way round the front piece is the large one.
    EXPECT_EQ(ConvexPolygon::SplitBoth,
              circle.Split(Plane(-1, 0, 0, -0.99f), front.piece, back.piece, 0.001f));
    EXPECT_EQ(32, front.piece.count);
    EXPECT_EQ(3, back.piece.count);
}

TEST(ConvexPolygon, IsInVolumeTestsTheThickenedCentroid)
{
    const Plane planes[] = {{1, 0, 0, 1}, {-1, 0, 0, 1}, {0, 1, 0, 1}, {0, -1, 0, 1}, {0, 0, 1, 1}, {0, 0, -1, 1}};
    struct List {
        const Plane* p;
        int n;
        int Count() const { return n; }
        const Plane* At(int i) const { return &p[i]; }
    } cube{planes, 6}, empty{planes, 0};

    // Polygon in z = 1.5, normal +z; its centroid is outside the cube.
    ConvexPolygon above = Poly({{0, 0, 1.5f}, {1, 0, 1.5f}, {0, 1, 1.5f}});
    EXPECT_FALSE(above.IsInVolume(cube, 0.0f));
    EXPECT_FALSE(above.IsInVolume(cube, 0.25f));
    // Pushed down by the thickness the centroid reaches the cube's top face.
    EXPECT_TRUE(above.IsInVolume(cube, 0.5f));
    EXPECT_TRUE(Poly({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}).IsInVolume(cube, 0.0f));
    EXPECT_TRUE(above.IsInVolume(empty, 0.0f));
    EXPECT_FALSE(ConvexPolygon().IsInVolume(empty, 0.0f));
}

TEST(ConvexPolygon, IntersectsAABBThickensAndExcludesTouching)
{
    ConvexPolygon flat = Poly({{0, 0, 0}, {2, 0, 0}, {2, 2, 0}, {0, 2, 0}});
    AABB above(Vector3(0.5f, 0.5f, 0.5f), Vector3(1, 1, 1));
    EXPECT_FALSE(flat.IntersectsAABB(above, 0.0f));
    EXPECT_FALSE(flat.IntersectsAABB(above, 0.5f));   // reaches z = 0.5: touching only
    EXPECT_TRUE(flat.IntersectsAABB(above, 0.75f));
    // A box through the polygon intersects it even without thickness.
    AABB across(Vector3(0.5f, 0.5f, -1), Vector3(1, 1, 1));
    EXPECT_TRUE(flat.IntersectsAABB(across, 0.0f));
    // One that meets its edge only touches, whatever the thickness.
    AABB beside(Vector3(2, 0.5f, -1), Vector3(3, 1, 1));
    EXPECT_FALSE(flat.IntersectsAABB(beside, 1.0f));
    EXPECT_FALSE(ConvexPolygon().IntersectsAABB(across, 1.0f));

    EXPECT_FALSE(flat.AnyVertexInBox(above, 0.0f));
    AABB corner(Vector3(1.5f, 1.5f, 0.5f), Vector3(3, 3, 1));
    EXPECT_FALSE(flat.AnyVertexInBox(corner, 0.25f));
    EXPECT_TRUE(flat.AnyVertexInBox(corner, 0.5f));   // faces included
}

TEST(ConvexPolygon, FromPlaneWindsClockwiseFromTheFront)
{
    ConvexPolygon p;
    p.tag = 3;
    EXPECT_TRUE(p.FromPlane(Plane(0, 0, 1, 2), 1.0f));
    EXPECT_EQ((std::vector<Vector3>{{1, 1, 2}, {1, -1, 2}, {-1, -1, 2}, {-1, 1, 2}}), Vertices(p));
    EXPECT_EQ(3, p.tag);

    // x and y tie: x wins and the helper axis is z.
    const float s = std::sqrt(0.5f);
    EXPECT_TRUE(p.FromPlane(Plane(s, s, 0, 0), 2.0f));
    ASSERT_EQ(4, p.count);
    EXPECT_NEAR(0, p.vertices[0].x + p.vertices[0].y, 1e-6f);
    EXPECT_NEAR(2, p.vertices[0].z, 1e-6f);
    for (int i = 0; i < 4; i++)
        EXPECT_NEAR(0, Plane(s, s, 0, 0).Distance(p.vertices[i]), 1e-6f);
    // Clockwise from the front: the winding normal points away from the plane's.
    Vector3 n = Vector3::Cross(p.vertices[1] - p.vertices[0], p.vertices[2] - p.vertices[0]);
    EXPECT_LT(n.Dot(Vector3(s, s, 0)), 0.0f);
}

} // namespace
