// Box recognition of eight-corner meshes, and the shapes geometric
// primitives get.
#include "HkeImportRun.h"
#include "SceneBlocks.h"

#include "physics/kit/KitBody.h"
#include "physics/kit/KitShape.h"
#include "physics/import/HkeGeometry.h"
#include "physics/import/HkePrimitive.h"
#include "physics/import/HkeRigidBody.h"

#include <algorithm>
#include <cmath>
#include <random>

namespace {

// Bits 0, 1 and 2 of i pick hi or lo for x, y and z. For example, i = 5 gives (hi.x, lo.y, hi.z).
HkeMesh CornersOf(Vector3 lo, Vector3 hi)
{
    HkeMesh m;
    for (int i = 0; i < 8; ++i)
        m.vertices.push_back(Vector3((i & 1) ? hi.x : lo.x, (i & 2) ? hi.y : lo.y, (i & 4) ? hi.z : lo.z));
    return m;
}

// Both vectors are copies. Each match is erased from b, so one point cannot answer twice, and an
// empty b at the end rules out extra points.
bool SameSet(std::vector<Vector3> a, std::vector<Vector3> b)
{
    for (const Vector3& p : a) {
        auto hit = std::find_if(b.begin(), b.end(), [&](const Vector3& q) { return (p - q).Length() < 1e-4f; });
        if (hit == b.end())
            return false;
        b.erase(hit);
    }
    return b.empty();
}

// The box's corners taken through the placement.
std::vector<Vector3> PlacedCorners(const Vector3& h, const KitTransform& placement)
{
    // The same bit order as CornersOf, but about the origin at ±h, before the placement moves the
    // corners.
    std::vector<Vector3> out;
    for (int i = 0; i < 8; ++i)
        out.push_back(placement.Apply(Vector3((i & 1) ? h.x : -h.x, (i & 2) ? h.y : -h.y, (i & 4) ? h.z : -h.z)));
    return out;
}

} // namespace

// The corners of the box (-1, -2, -3)..(1, 2, 3) in many orders, in place
// and moved: the two shortest edges from the first corner give the first two
// half extents, and the placement puts the box back onto the mesh.
TEST(HkeBoxRecognition, AnyCornerOrderInPlaceAndMoved)
{
    // A fixed seed gives the same 40 orders on every run.
    std::mt19937 random(18);
    for (const Vector3& offset : {Vector3(0, 0, 0), Vector3(10, 0, 0), Vector3(-3, 7, 2.5f)}) {
        HkeMesh mesh = CornersOf(Vector3(-1, -2, -3) + offset, Vector3(1, 2, 3) + offset);
        for (int order = 0; order < 40; ++order) {
            std::shuffle(mesh.vertices.begin(), mesh.vertices.end(), random);
            Vector3 h;
            KitTransform placement;
            ASSERT_TRUE(HkeGeometricPrimitive::MatchBox(mesh, h, placement, 0.01f));
            // The first two along the two shortest edges, in the order the
            // search leaves them; the third along their cross product.
            EXPECT_NEAR(std::min(h.x, h.y), 1.0f, 1e-5f);
            EXPECT_NEAR(std::max(h.x, h.y), 2.0f, 1e-5f);
            EXPECT_NEAR(h.z, 3.0f, 1e-5f);
            // The box is centred on the offset, so the placement's translation is the offset.
            EXPECT_NEAR((placement.t - offset).Length(), 0.0f, 1e-4f);
            EXPECT_TRUE(SameSet(PlacedCorners(h, placement), mesh.vertices));
        }
    }
}

TEST(HkeBoxRecognition, TurnedBoxIsABox)
{
    HkeMesh mesh = CornersOf(Vector3(-1, -1, -2), Vector3(1, 1, 2));
    // (0, 0, sin 0.3, cos 0.3) has unit length, so the mesh is turned and moved to (4, 5, 6)
    // without stretching.
    KitTransform turn = KitTransform::FromQuaternion(0, 0, std::sin(0.3f), std::cos(0.3f), Vector3(4, 5, 6));
    for (Vector3& v : mesh.vertices)
        v = turn.Apply(v);
    Vector3 h;
    KitTransform placement;
    ASSERT_TRUE(HkeGeometricPrimitive::MatchBox(mesh, h, placement, 0.01f));
    // h is not checked here. Only the corners placed back onto the turned mesh are compared.
    EXPECT_TRUE(SameSet(PlacedCorners(h, placement), mesh.vertices));
}

TEST(HkeBoxRecognition, OtherMeshesAreNotBoxes)
{
    struct Case {
        const char* label;
        HkeMesh mesh;
    };
    HkeMesh slanted = CornersOf(Vector3(0, 0, 0), Vector3(1, 1, 1));
    for (Vector3& v : slanted.vertices)
        if (v.z > 0.5f)
            v.x += 0.5f; // a parallelepiped: not on one sphere
    HkeMesh seven = CornersOf(Vector3(0, 0, 0), Vector3(1, 1, 1));
    // Only seven corners are left.
    seven.vertices.pop_back();
    HkeMesh rhomb = CornersOf(Vector3(0, 0, 0), Vector3(1, 1, 1));
    for (Vector3& v : rhomb.vertices)
        v = Vector3(v.x + 0.3f * v.y, v.y, v.z); // sheared in the x-y plane
    const Case cases[] = {{"slanted", slanted}, {"seven corners", seven}, {"sheared", rhomb}};
    for (const Case& c : cases) {
        Vector3 h;
        KitTransform placement;
        // The label is streamed so that a failure names its case.
        EXPECT_FALSE(HkeGeometricPrimitive::MatchBox(c.mesh, h, placement, 0.01f)) << c.label;
    }
}

class HkeGeometricShapes : public testing::TestWithParam<bool> {};

TEST_P(HkeGeometricShapes, ShapeFollowsBoxConvexAndConcave)
{
    // Corners (9, -2, -3) to (11, 2, 3): centre (10, 0, 0), half extents (1, 2, 3).
    SceneGeometry box = BoxGeometry("box", {9, -2, -3}, {11, 2, 3});
    SceneGeometry tetra;
    tetra.name = "tetra";
    tetra.vertices = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    // Four triangles, one for each face of the tetrahedron.
    tetra.indices = {0, 2, 1, 0, 1, 3, 0, 3, 2, 1, 2, 3};
    SceneGeometry skew = BoxGeometry("skew", {0, 0, 0}, {1, 1, 1});
    // The same slant as the "slanted" mesh above, so MatchBox refuses it.
    for (SceneVec& v : skew.vertices)
        if (v.z > 0.5f)
            v.x += 0.5f;
    struct Case {
        const char* geometry;
        bool convex;
        int kind;
    };
    // A box is recognised whether or not it is marked convex. Other meshes become convex vertices
    // when convex and a BV tree when not.
    const Case cases[] = {
        {"box", false, KIT_SHAPE_BOX}, {"box", true, KIT_SHAPE_BOX},     {"tetra", true, KIT_SHAPE_CONVEX_VERTICES},
        {"skew", true, KIT_SHAPE_CONVEX_VERTICES}, {"skew", false, KIT_SHAPE_BV_TREE},
    };
    for (const Case& c : cases) {
        SceneCollection col;
        SceneBody b;
        ScenePrimitive p;
        p.type = "GeometricPrimitive";
        p.geometry = c.geometry;
        p.convex = c.convex;
        b.primitives = {p};
        col.bodies = {b};
        // All three geometries are written into every scene. The single primitive names one of
        // them.
        HkeImportRun run(WriteScene(GetParam(), 1370, {box, tetra, skew}, col));
        SCOPED_TRACE(std::string(c.geometry) + (c.convex ? " convex" : ""));
        ASSERT_EQ(run.world->GetRigidBodyCount(), 1);
        HkePrimitive* prim = run.world->GetRigidBody(0)->GetPrimitive(0);
        EXPECT_EQ(prim->GetShape()->GetKind(), c.kind);
        if (c.kind == KIT_SHAPE_BOX) {
            // The box's placement joins the primitive's transform: the box
            // sits at (10, 0, 0), so the body shape moves it there.
            EXPECT_NEAR((prim->GetTransform().t - Vector3(10, 0, 0)).Length(), 0.0f, 1e-4f);
            Vector3 lo, hi;
            run.world->GetRigidBody(0)->GetKitBody()->GetShape()->GetBounds(lo, hi);
            // The lower x bound is 10 - 1 = 9 and the upper z bound is 0 + 3 = 3.
            EXPECT_NEAR(lo.x, 9.0f, 0.1f);
            EXPECT_NEAR(hi.z, 3.0f, 0.1f);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(BothEncodings, HkeGeometricShapes, testing::Bool(),
                         [](const testing::TestParamInfo<bool>& info) { return EncodingName(info.param); });
