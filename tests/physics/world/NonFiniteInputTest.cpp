/*
 * Checks that NaN and infinite coordinates are refused or left out on every route that builds
 * physics shapes from points: hulls, convex shapes, engine convex hulls, region phantoms, level
 * mesh bodies and triangle meshes. Each bad value is placed in turn on several cube corners and on
 * each axis. Every route must then either fail, or return null, or build a shape whose bounds are
 * still finite. The level test builds a world twice over a floor mesh holding a NaN vertex, so the
 * bad triangle must be dropped both when the tree is built and when it is read back from the
 * cache.
 */
#include "physics/world/HavokWorld.h"
#include "physics/kit/KitHull.h"
#include "physics/world/PhysicsEngine.h"
#include "physics/world/PhysicsWorld.h"
#include "physics/world/TraceResult.h"
#include "world/Region.h"
#include "world/World.h"

#include "physics/PhysicsTestUtil.h"

#include <cmath>
#include <limits>
#include <memory>

// Level files can carry any float. The hull computer crashes or never returns
// on a non-finite point, and one such corner poisons a triangle tree's bounds.

namespace {

// A quiet NaN and both infinities; each loop below runs once per value.
const float kBadValues[] = {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                            -std::numeric_limits<float>::infinity()};

Array<Vector3> CubeCorners()
{
    return BoxCorners(Vector3(-1.0f, -1.0f, -1.0f), Vector3(1.0f, 1.0f, 1.0f));
}

// True only when both corners of the shape's bounding box are finite; a single non-finite
// component fails it.
bool FiniteBounds(const KitShape* shape)
{
    Vector3 min, max;
    shape->GetBounds(min, max);
    return KitHull::IsFinite(min) && KitHull::IsFinite(max);
}

} // namespace

TEST(NonFiniteInputTest, EveryHullRoadRefusesNonFinitePoints)
{
    PhysicsEngine engine;
    HavokWorld level(&engine, 5.0f, 0.3f);
    PhysicsWorld* pw = engine.CreateWorld(nullptr, 5.0f, 0.3f);
    Region region;

    KitHull sane;
    Array<Vector3> cube = CubeCorners();
    // Baseline: the finite cube gives 8 vertices and 6 faces, so each failure below is caused by
    // the bad value alone.
    ASSERT_TRUE(sane.Compute(cube.Data(), cube.Count()));
    EXPECT_EQ(sane.GetVertices().size(), 8u);
    EXPECT_EQ(sane.GetFaces().size(), 6u);

    for (float bad : kBadValues) {
        // Corners 0, 5 and 7 change where the bad point falls in the input order.
        for (int corner : {0, 5, 7}) {
            for (int axis = 0; axis < 3; ++axis) {
                SCOPED_TRACE(testing::Message() << bad << " at corner " << corner << " axis " << axis);
                Array<Vector3> points = CubeCorners();
                (&points[corner].x)[axis] = bad;

                KitHull hull;
                // A failed Compute leaves the hull with no vertices.
                EXPECT_FALSE(hull.Compute(points.Data(), points.Count()));
                EXPECT_TRUE(hull.GetVertices().empty());
                EXPECT_EQ(KitShape::CreateConvexVertices(points.Data(), points.Count()), nullptr);

                Array<Vector3> vertices;
                Array<uint16_t> indices;
                EXPECT_FALSE(engine.BuildConvexHull(points, vertices, indices));
                EXPECT_EQ(pw->BuildRegionFromPoint(points, &region, 1.0f), nullptr);

                // Mesh objects: convex kinds get no body; the plate and the
                // movable mesh never see the bad corner.
                std::unique_ptr<WorldMesh> mesh(MakeBoxMesh("crate", 1.0f, 1.0f, 1.0f));
                mesh->packIndex = 0; // out of the hull cache, so every case computes
                MeshVertex& v = mesh->vertices[corner];
                (axis == 0 ? v.x : axis == 1 ? v.y : v.z) = bad;
                // These types build convex bodies from the corners, so each must return null.
                for (int type : {4, 7, 11, 12}) {
                    float mass = 0.0f;
                    EXPECT_EQ(level.CreateLevelMeshBody(mesh.get(), mass, type, -1), nullptr) << type;
                }
                // These types may still build a body; when one is built, its shape's bounds must
                // stay finite.
                for (int type : {5, 6, 8}) {
                    float mass = 0.0f;
                    std::unique_ptr<KitBody> body(level.CreateLevelMeshBody(mesh.get(), mass, type, -1));
                    if (body) {
                        EXPECT_TRUE(FiniteBounds(body->GetShape())) << type;
                    }
                }
            }
        }
    }
    // A single triangle with a NaN corner is refused as well.
    EXPECT_EQ(KitShape::CreateTriangle(Vector3(0, 0, 0), Vector3(1, 0, 0), Vector3(0, 0, kBadValues[0]), 0.01f),
              nullptr);
    delete pw;
}

TEST(NonFiniteInputTest, TriangleMeshesLeaveOutNonFiniteTriangles)
{
    // A quad of two triangles and a third triangle through a bad fifth vertex.
    Vector3 positions[5] = {Vector3(-1, 0, -1), Vector3(1, 0, -1), Vector3(1, 0, 1), Vector3(-1, 0, 1),
                            Vector3(0, 0, 0)};
    // The third triangle, 0,4,1, goes through the bad fifth vertex.
    const uint16_t indices[9] = {0, 2, 1, 0, 3, 2, 0, 4, 1};
    for (float bad : kBadValues) {
        positions[4].y = bad;
        std::unique_ptr<KitShape> mesh(KitShape::CreateTriangleMesh(positions, 5, indices, 9, 0.0f));
        ASSERT_TRUE(mesh);
        // Only the triangle through the bad vertex is left out; the quad's two triangles remain.
        EXPECT_EQ(mesh->GetTriangleCount(), 2);
        // MOPP code compiled over the remaining triangles must still attach and leave a usable
        // shape.
        mesh->AttachMoppCode(mesh->CompileMoppCode());
        ASSERT_TRUE(mesh->IsUsable());
        EXPECT_TRUE(FiniteBounds(mesh.get()));

        std::unique_ptr<KitShape> movable(KitShape::CreateMovableMesh(positions, 5, indices, 9, 0.05f));
        ASSERT_TRUE(movable);
        EXPECT_TRUE(FiniteBounds(movable.get()));

        // Nothing left: no shape, as for a mesh without triangles.
        EXPECT_EQ(KitShape::CreateTriangleMesh(positions, 5, indices + 6, 3, 0.0f), nullptr);
    }
}

// Holds a work directory, an engine and a world for the length of each test.
class NonFiniteLevelTest : public ScriptedTest {
protected:
    TempWorkDir dir;
    PhysicsEngine engine;
    World world;
};

TEST_F(NonFiniteLevelTest, LevelMeshWithABadVertexKeepsItsGoodTriangles)
{
    WorldMesh* floor = MakeFloorMesh("floor");
    MeshVertex bad{};
    bad.x = std::numeric_limits<float>::quiet_NaN();
    // Appends a NaN vertex, and then a triangle that uses index 4, after the floor's own
    // triangles.
    floor->vertices.Push(bad);
    for (uint16_t i : {0, 4, 1})
        floor->indices.Push(i);
    world.AddEntity(floor);
    world.RegisterMesh(floor);

    // Twice: the second start reads the tree back from the cache.
    for (int start = 0; start < 2; ++start) {
        // A fresh world on each pass; the second pass reads the tree from the cache written by the
        // first.
        PhysicsWorld* pw = engine.CreateWorld(&world, 5.0f, 0.3f);
        pw->BuildLevelPhysics();
        pw->Start(false);
        KitBody* body = pw->FindMeshBody(floor);
        ASSERT_TRUE(body);
        // Only the two finite triangles are kept, on both passes.
        EXPECT_EQ(body->GetShape()->GetTriangleCount(), 2);
        EXPECT_TRUE(FiniteBounds(body->GetShape()));
        TraceResult r{};
        // A trace down through (0.5, 0.5) must still hit the good triangles, 10 units below its
        // start.
        ASSERT_TRUE(pw->LineTrace(Vector3(0.5f, 10.0f, 0.5f), Vector3(0.5f, -10.0f, 0.5f), r));
        EXPECT_NEAR(r.distance, 10.0f, 1e-3f);
        pw->Step(1.0f / 45.0f);
        // Release is called before the world is deleted.
        pw->Release();
        delete pw;
    }
}
