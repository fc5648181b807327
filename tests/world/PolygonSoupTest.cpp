/*
 * Tests SoupPolygon's plane classification, splitting, vertex cap and reversal, then PolygonSoup's
 * conversion from a WorldMesh, its split into back and front soups, and its fan output back into a
 * mesh. The helpers V, Polygon and ExpectAt build vertices and polygons and compare positions.
 * Each test traces exact vertex order or counts, so the expected values follow from the walk the
 * split makes around the polygon.
 */
#include "math/Plane.h"
#include "world/PolygonSoup.h"
#include "world/WorldMesh.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// Every vertex gets the +z normal; uv defaults to 0, so only tests that pass uv check
// interpolation.
SoupVertex V(float x, float y, float z, float u = 0.0f, float v = 0.0f)
{
    SoupVertex s;
    s.position = Vector3(x, y, z);
    s.normal = Vector3(0.0f, 0.0f, 1.0f);
    s.u = u;
    s.v = v;
    return s;
}

// Vertices go in through AddVertex, so the polygon's vertex cap applies here too; the tag defaults
// to -1.
SoupPolygon Polygon(std::initializer_list<SoupVertex> vertices, int tag = -1)
{
    SoupPolygon p;
    for (const SoupVertex& v : vertices)
        p.AddVertex(v);
    p.tag = tag;
    return p;
}

// EXPECT_FLOAT_EQ allows a few ULPs, unlike the exact EXPECT_EQ checks elsewhere.
void ExpectAt(const SoupVertex& v, float x, float y, float z)
{
    EXPECT_FLOAT_EQ(v.position.x, x);
    EXPECT_FLOAT_EQ(v.position.y, y);
    EXPECT_FLOAT_EQ(v.position.z, z);
}

} // namespace

TEST(SoupPolygonTest, FrontOnAndBackVertexSplitIntoTwoTrianglesInWalkOrder)
{
    // A in front, B on the plane z = 0, C behind.
    SoupVertex a = V(0.0f, 0.0f, 1.0f, 0.0f, 0.0f);
    SoupVertex b = V(1.0f, 0.0f, 0.0f, 0.5f, 0.5f);
    SoupVertex c = V(0.0f, 1.0f, -1.0f, 1.0f, 1.0f);
    // C's normal differs from A's, so the C-A crossing gets a blended normal: halfway between
    // (1,0,0) and (0,0,1) is (0.5,0,0.5), which renormalises to sqrt(0.5) in x and z.
    c.normal = Vector3(1.0f, 0.0f, 0.0f);
    SoupPolygon tri = Polygon({a, b, c}, 7);
    SoupPolygon front, back;
    // Split returns 0 when the polygon is cut into a front and a back piece.
    ASSERT_EQ(tri.Split(Plane(0.0f, 0.0f, 1.0f, 0.0f), front, back, 0.001f), 0);
    ASSERT_EQ(front.count, 3);
    ASSERT_EQ(back.count, 3);
    ExpectAt(front.vertices[0], 0.0f, 0.0f, 1.0f);
    ExpectAt(front.vertices[1], 1.0f, 0.0f, 0.0f);
    // The C-A crossing sits where z reaches 0, halfway from C(0,1,-1) to A(0,0,1), giving
    // (0,0.5,0).
    ExpectAt(front.vertices[2], 0.0f, 0.5f, 0.0f);
    // B, on the plane, is put into both pieces, and the back piece starts its walk there.
    ExpectAt(back.vertices[0], 1.0f, 0.0f, 0.0f);
    ExpectAt(back.vertices[1], 0.0f, 1.0f, -1.0f);
    ExpectAt(back.vertices[2], 0.0f, 0.5f, 0.0f);
    // The crossing of C-A halfway: uv and the normal (renormalised) follow.
    const SoupVertex& x = back.vertices[2];
    EXPECT_FLOAT_EQ(x.u, 0.5f);
    EXPECT_FLOAT_EQ(x.v, 0.5f);
    EXPECT_NEAR(x.normal.Length(), 1.0f, 1e-6f);
    EXPECT_NEAR(x.normal.x, std::sqrt(0.5f), 1e-6f);
    EXPECT_EQ(front.tag, 7);
    EXPECT_EQ(back.tag, 7);
}

TEST(SoupPolygonTest, NegativeAxisPlanePutsCrossingsExactlyOnIt)
{
    // Signed distance -z - 0.3: the crossings of the edges land at z = -0.3
    // however the interpolation would round.
    SoupPolygon tri = Polygon({V(0.0f, 0.0f, 0.1f), V(1.0f, 0.0f, -0.7f), V(0.0f, 1.0f, -0.9f)});
    SoupPolygon front, back;
    // With the distance -z - 0.3, the vertex at z = 0.1 gives -0.4 (back) and those at -0.7 and
    // -0.9 give 0.4 and 0.6 (front). So back holds one vertex plus two crossings, and front holds
    // two plus two.
    ASSERT_EQ(tri.Split(Plane(0.0f, 0.0f, -1.0f, 0.3f), front, back, 0.001f), 0);
    ASSERT_EQ(back.count, 3);
    ASSERT_EQ(front.count, 4);
    // Exact EXPECT_EQ checks that crossings are snapped to the plane's z rather than left to
    // interpolation rounding.
    EXPECT_EQ(back.vertices[0].position.z, 0.1f);
    EXPECT_EQ(back.vertices[1].position.z, -0.3f);
    EXPECT_EQ(back.vertices[2].position.z, -0.3f);
    // The two crossings lie on different edges, so they share z but not x.
    EXPECT_NE(back.vertices[1].position.x, back.vertices[2].position.x);
}

TEST(SoupPolygonTest, ClassifiesBySidesWithBoundsIncluded)
{
    const Plane plane(0.0f, 0.0f, 1.0f, 0.0f);
    struct Case {
        const char* what;
        float z[3];
        float epsilon;
        int side;
    } cases[] = {
        {"all within epsilon", {0.5f, -0.5f, 0.0f}, 0.5f, 1},
        {"front with one on", {1.0f, 0.5f, 2.0f}, 0.5f, 2},
        {"back with one on", {-1.0f, -0.5f, -2.0f}, 0.5f, 3},
        {"spanning", {1.0f, -1.0f, 0.0f}, 0.5f, 4},
    };
    for (const Case& c : cases) {
        SoupPolygon p = Polygon({V(0, 0, c.z[0]), V(1, 0, c.z[1]), V(0, 1, c.z[2])});
        EXPECT_EQ(p.ClassifyPlane(plane, c.epsilon), c.side) << c.what;
    }
    // A polygon with no vertices classifies as on the plane.
    EXPECT_EQ(SoupPolygon().ClassifyPlane(plane, 0.001f), 1);
    // Exactly at +epsilon and -epsilon counts as on the plane: nothing in
    // front, so a split gives the whole polygon to the back.
    SoupPolygon edge = Polygon({V(0, 0, 0.5f), V(1, 0, -0.5f), V(0, 1, 0.5f)}, 3);
    SoupPolygon front, back;
    // Split returns 3 when the whole polygon, tag included, goes to the back output.
    EXPECT_EQ(edge.Split(plane, front, back, 0.5f), 3);
    EXPECT_EQ(back.count, 3);
    EXPECT_EQ(back.tag, 3);
    EXPECT_EQ(front.count, 0);
}

TEST(SoupPolygonTest, FullPolygonIgnoresMoreVerticesAndSplitPiecesStayWithinIt)
{
    // A 32-gon cut near one vertex: the front piece would need 33 vertices.
    SoupPolygon circle;
    for (int i = 0; i < SoupPolygon::kMaxVertices; ++i) {
        float a = 6.2831853f * static_cast<float>(i) / SoupPolygon::kMaxVertices;
        circle.AddVertex(V(std::cos(a), std::sin(a), 0.0f));
    }
    circle.tag = 5;
    SoupPolygon copy = circle;
    // The polygon is already at kMaxVertices, so this vertex is dropped: the count, the last
    // vertex and the tag stay as they were.
    circle.AddVertex(V(9.0f, 9.0f, 9.0f));
    ASSERT_EQ(circle.count, SoupPolygon::kMaxVertices);
    ExpectAt(circle.vertices[31], copy.vertices[31].position.x, copy.vertices[31].position.y, 0.0f);
    EXPECT_EQ(circle.tag, 5);

    SoupPolygon front, back;
    // The distance is -x + 0.99, so only vertex 0 (x = 1) is behind, and the rest (x ≤ cos(2π/32)
    // ≈ 0.981) are in front. Back gets 1 + 2 crossings = 3; front would need 31 + 2 = 33 and is
    // held to 32.
    ASSERT_EQ(circle.Split(Plane(-1.0f, 0.0f, 0.0f, -0.99f), front, back, 0.001f), 0);
    EXPECT_EQ(back.count, 3);
    EXPECT_EQ(front.count, SoupPolygon::kMaxVertices);
    EXPECT_EQ(front.tag, 5);
}

TEST(SoupPolygonTest, ReverseTurnsTheOrderAround)
{
    SoupPolygon p = Polygon({V(0, 0, 0), V(1, 0, 0), V(2, 0, 0), V(3, 0, 0), V(4, 0, 0)});
    p.Reverse();
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(p.vertices[i].position.x, static_cast<float>(4 - i));
}

TEST(PolygonSoupTest, MeshTrianglesBecomePolygonsAndTrailingIndicesAreIgnored)
{
    WorldMesh mesh;
    for (int i = 0; i < 4; ++i)
        mesh.vertices.Push(MeshVertex{static_cast<float>(i), 0.0f, static_cast<float>(i % 2), {0, 0, 1, 0.25f, 0.75f}});
    // Eight indices make two whole triangles (0,1,2) and (0,2,3); the trailing pair 1,3 is not a
    // full triangle and yields nothing.
    for (uint16_t i : {0, 1, 2, 0, 2, 3, 1, 3})
        mesh.indices.Push(i);
    PolygonSoup soup(mesh);
    ASSERT_EQ(soup.polygons.Count(), 2);
    EXPECT_EQ(soup.polygons[1].count, 3);
    // Vertex 2 of the second polygon is mesh vertex 3, at x = 3 and z = 3 % 2 = 1, carrying the
    // normal and uv from the MeshVertex tail.
    ExpectAt(soup.polygons[1].vertices[2], 3.0f, 0.0f, 1.0f);
    EXPECT_EQ(soup.polygons[1].vertices[2].u, 0.25f);
    EXPECT_EQ(soup.polygons[1].vertices[2].v, 0.75f);
    EXPECT_EQ(soup.polygons[1].vertices[2].normal.z, 1.0f);
    EXPECT_EQ(soup.bounds.min.x, 0.0f);
    EXPECT_EQ(soup.bounds.max.x, 3.0f);
    EXPECT_EQ(soup.bounds.max.z, 1.0f);
}

TEST(PolygonSoupTest, SplitSortsPolygonsBySide)
{
    PolygonSoup empty, back, front;
    // For PolygonSoup::Split the back output comes before the front, the reverse of
    // SoupPolygon::Split. An empty soup returns 2 and leaves both outputs empty with empty bounds.
    EXPECT_EQ(empty.Split(Plane(1.0f, 0.0f, 0.0f, 0.0f), back, front), 2);
    EXPECT_EQ(back.polygons.Count(), 0);
    EXPECT_EQ(front.polygons.Count(), 0);
    EXPECT_TRUE(back.bounds.IsEmpty());
    EXPECT_TRUE(front.bounds.IsEmpty());

    // Within 0.001 of the plane: the back soup takes it whole.
    PolygonSoup flat;
    flat.polygons.Push(Polygon({V(0, 0, 0.0005f), V(1, 0, -0.0005f), V(0, 1, 0)}));
    // Polygons pushed straight into the array need UpdateBounds before the split.
    flat.UpdateBounds();
    EXPECT_EQ(flat.Split(Plane(0.0f, 0.0f, 1.0f, 0.0f), back, front), 3);
    EXPECT_EQ(back.polygons.Count(), 1);

    PolygonSoup mixed;
    mixed.polygons.Push(Polygon({V(-2, 0, 0), V(-1, 0, 0), V(-2, 1, 0)}));  // behind x = 0
    mixed.polygons.Push(Polygon({V(-1, 0, 0), V(1, 0, 0), V(0, 1, 0)}));   // spanning
    mixed.polygons.Push(Polygon({V(2, 0, 0), V(3, 0, 0), V(2, 1, 0)}));    // in front
    mixed.UpdateBounds();
    // The spanning triangle is cut at x = 0, so each output gets one whole triangle and one piece,
    // and each output's bounds reach exactly 0 at the cut.
    ASSERT_EQ(mixed.Split(Plane(1.0f, 0.0f, 0.0f, 0.0f), back, front), 0);
    EXPECT_EQ(back.polygons.Count(), 2);
    EXPECT_EQ(front.polygons.Count(), 2);
    EXPECT_EQ(back.bounds.min.x, -2.0f);
    EXPECT_EQ(back.bounds.max.x, 0.0f);
    EXPECT_EQ(front.bounds.min.x, 0.0f);
    EXPECT_EQ(front.bounds.max.x, 3.0f);
    // The source soup keeps all three polygons; Split fills the outputs without consuming it.
    EXPECT_EQ(mixed.polygons.Count(), 3);
}

TEST(PolygonSoupTest, WriteToMeshFansEachPolygonIntoPlainTriangles)
{
    PolygonSoup soup;
    soup.polygons.Push(Polygon({V(0, 0, 0, 0, 0), V(1, 0, 0, 1, 0), V(1, 1, 0, 1, 1), V(0, 1, 0, 0, 1)}));
    soup.polygons.Push(Polygon({V(5, 5, 5), V(6, 6, 6)}));  // too few vertices: nothing
    WorldMesh mesh;
    // The pre-set group start, strip index and name show what WriteToMesh resets and what it
    // keeps.
    mesh.groups.Resize(1);
    mesh.groups[0].firstIndex = 9;
    mesh.stripIndices.Push(1);
    mesh.name = String("glass_keep");
    soup.WriteToMesh(mesh);
    ASSERT_EQ(mesh.vertices.Count(), 6);
    // The quad fans from vertex 0 into (0,1,2) and (0,2,3); no vertices are shared, so index i is
    // vertex i.
    const int corner[6] = {0, 1, 2, 0, 2, 3};
    const float cornerX[4] = {0, 1, 1, 0}, cornerY[4] = {0, 0, 1, 1};
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(mesh.vertices[i].x, cornerX[corner[i]]);
        EXPECT_EQ(mesh.vertices[i].y, cornerY[corner[i]]);
        EXPECT_EQ(mesh.vertices[i].rest[3], cornerX[corner[i]]);  // u
        EXPECT_EQ(mesh.indices[i], i);
    }
    EXPECT_EQ(mesh.indices.Count(), 6);
    EXPECT_EQ(mesh.stripIndices.Count(), 0);
    // The single group is reset to start at 0 and cover both fan triangles, and the old strip
    // indices are cleared.
    EXPECT_EQ(mesh.groups[0].firstIndex, 0u);
    EXPECT_EQ(mesh.groups[0].primitiveCount, 2u);
    EXPECT_EQ(mesh.name, String("glass_keep"));
}
