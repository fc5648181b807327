/*
 * Tests the level world's body factories on a real engine: spheres and multi-sphere stacks made
 * for physics objects by type and group, convex, concave and triangle bodies made for level meshes
 * together with the hull cache, the underwater switch, and a stack resting on a floor. Each test
 * builds its bodies through one HavokWorld made from the fixture's engine. The test owns every
 * body it gets back, through a unique_ptr. The underwater test must install its hooks before the
 * switch runs and remove them afterwards.
 */
#include "physics/kit/ConvexHullCache.h"
#include "physics/world/HavokWorld.h"
#include "physics/kit/KitWorld.h"
#include "physics/world/PhysicsEngine.h"
#include "physics/world/PhysicsObjectHooks.h"

#include "physics/PhysicsTestUtil.h"

#include <memory>

namespace {

class BodiesTest : public ::testing::Test {
protected:
    PhysicsEngine engine;
    // Members are built in declaration order, so engine exists before world takes its address;
    // swapping the two fields would hand the world an unbuilt engine.
    HavokWorld world{&engine, 5.0f, 0.3f};
};

} // namespace

// Each row gives the type and group passed in and the shape kind, filter info, friction and pivot
// height the factory must produce.
TEST_F(BodiesTest, ObjectBodiesByTypeAndSize)
{
    struct Case {
        int type;
        int group;
        int kind;
        uint32_t filter;
        float friction;
        float pivotY;
    };
    // size 5 gives s = 1.
    const Case cases[] = {
        {1, -1, KIT_SHAPE_SPHERE, 4, 0.5f, 0.0f},       {9, -1, KIT_SHAPE_SPHERE, 4, 0.5f, 0.0f},
        {2, -1, KIT_SHAPE_MULTI_SPHERE, 4, 0.5f, -5.5f}, {3, -1, KIT_SHAPE_MULTI_SPHERE, 4, 1.0f, -5.5f},
        {100, -1, KIT_SHAPE_MULTI_SPHERE, 23, 1.0f, -5.5f}, {100, 8, KIT_SHAPE_MULTI_SPHERE, 8, 1.0f, -5.5f},
    };
    for (const Case& c : cases) {
        // The pivot starts at 9 on every axis and ends at 0 or -5.5, so the factory overwrites
        // pivot.y rather than adding to it.
        Vector3 pivot(9.0f, 9.0f, 9.0f);
        std::unique_ptr<KitBody> b(world.CreateBodyForPhysicsObject(pivot, 5.0f, c.type, c.group));
        ASSERT_TRUE(b) << c.type;
        EXPECT_EQ(b->GetShape()->GetKind(), c.kind) << c.type;
        EXPECT_EQ(b->GetFilterInfo(), c.filter) << c.type;
        EXPECT_FLOAT_EQ(b->GetFriction(), c.friction) << c.type;
        EXPECT_FLOAT_EQ(pivot.y, c.pivotY) << c.type;
        // Every type in the table gets a mass of 10000 at size 5, whatever its shape.
        EXPECT_NEAR(b->GetMass(), 10000.0f, 0.01f) << c.type;
        // Every object body is left out of traces with the value 1.
        EXPECT_EQ(b->GetProperty(KIT_PROPERTY_NO_TRACE), 1u);
    }
    Vector3 pivot;
    std::unique_ptr<KitBody> sphere(world.CreateBodyForPhysicsObject(pivot, 5.0f, 1, -1));
    Vector3 min, max;
    sphere->GetShape()->GetBounds(min, max);
    // A sphere of size 5 reaches 5.5 along x from its centre.
    EXPECT_NEAR(max.x, 5.5f, 1e-4f);
}

TEST_F(BodiesTest, MeshObjectMassesAndTheHullCache)
{
    // Volume 0.2: the body weighs 30, the out mass is 20.
    std::unique_ptr<WorldMesh> small(MakeBoxMesh("crate", 1.0f, 0.5f, 0.4f));
    // The factory reports a mass through this out parameter that differs from the body's own mass.
    float mass = 0.0f;
    std::unique_ptr<KitBody> b(world.CreateLevelMeshBody(small.get(), mass, 7, -1));
    ASSERT_TRUE(b);
    // For a volume of 0.2, the out mass is 20 (100 per unit of volume) and the body mass is 30
    // (150 per unit).
    EXPECT_NEAR(mass, 20.0f, 1e-3f);
    EXPECT_NEAR(b->GetMass(), 30.0f, 1e-3f);
    EXPECT_EQ(b->GetFilterInfo(), 3u);
    // A convex mesh body adds one hull to the engine's cache.
    EXPECT_EQ(engine.HullCache->Count(), 1);
    EXPECT_EQ(engine.HullCache->Find("level.pkg", "crate", false), nullptr); // keyed by its geometry too

    // The same mesh at twice the scale reuses the hull, rescaled: volume x 8.
    small->scale = 2.0f;
    std::unique_ptr<KitBody> big(world.CreateLevelMeshBody(small.get(), mass, 7, -1));
    ASSERT_TRUE(big);
    EXPECT_EQ(engine.HullCache->Count(), 1);
    // At scale 2 the volume is 0.2 x 8 = 1.6 and the out mass is 1.6 x 100 = 160; the cache still
    // holds one hull.
    EXPECT_NEAR(mass, 160.0f, 1e-2f);

    // Concave (mesh) and single-triangle kinds.
    std::unique_ptr<WorldMesh> box(MakeBoxMesh("rock", 2.0f, 2.0f, 2.0f));
    std::unique_ptr<KitBody> concave(world.CreateLevelMeshBody(box.get(), mass, 8, -1));
    ASSERT_TRUE(concave);
    // Type 8 gives a concave body; the 2 x 2 x 2 box has volume 8, so the out mass is 8 x 100 =
    // 800.
    EXPECT_NEAR(mass, 800.0f, 1e-2f);
    // Type 6 gives a single triangle whose filter info is the group passed in (5), and its out
    // mass is exactly 10 whatever the volume.
    std::unique_ptr<KitBody> plate(world.CreateLevelMeshBody(box.get(), mass, 6, 5));
    ASSERT_TRUE(plate);
    EXPECT_EQ(plate->GetShape()->GetKind(), KIT_SHAPE_TRIANGLE);
    EXPECT_EQ(plate->GetFilterInfo(), 5u);
    EXPECT_EQ(mass, 10.0f);
    // Type 3 gives no mesh body at all.
    EXPECT_EQ(world.CreateLevelMeshBody(box.get(), mass, 3, -1), nullptr);
    box->indices.Reset(0);
    // With no indices, even the concave type fails and returns null.
    EXPECT_EQ(world.CreateLevelMeshBody(box.get(), mass, 8, -1), nullptr);
}

namespace {

// Hands the level world one body as its only active object.
class OneBodyHooks : public PhysicsObjectHooks {
public:
    // The argument is ignored, so each active object maps to the one body the test sets.
    KitBody* GetBody(PhysicsObject*) override { return body; }
    KitBody* body = nullptr;
};

} // namespace

TEST_F(BodiesTest, UnderwaterSwitchChangesDampingOnce)
{
    OneBodyHooks hooks;
    // The instance is global; it is cleared at the end so no later test reaches this stack object.
    PhysicsObjectHooks::SetInstance(&hooks);
    Vector3 pivot;
    std::unique_ptr<KitBody> b(world.CreateBodyForPhysicsObject(pivot, 5.0f, 1, -1));
    b->SetDamping(0.2f, 0.4f);
    hooks.body = b.get();
    int marker = 0;
    // OneBodyHooks::GetBody ignores this pointer and answers with the test's body.
    world.activeObjects.Push(reinterpret_cast<PhysicsObject*>(&marker));
    world.MakeUnderwater(true);
    // A second switch to the same state must change nothing, so the checks below expect exactly
    // one application.
    world.MakeUnderwater(true);
    // Underwater damping is 1 - (1 - d) / 2 for linear: 1 - 0.8 / 2 = 0.6 from 0.2.
    EXPECT_NEAR(b->GetLinearDamping(), 1.0f - 0.8f / 2.0f, 1e-6f);
    // Angular uses 1.5: 1 - (1 - 0.4) / 1.5 = 0.6.
    EXPECT_NEAR(b->GetAngularDamping(), 1.0f - 0.6f / 1.5f, 1e-6f);
    EXPECT_NEAR(world.GetKitWorld()->GetGravity().y, -0.2f, 1e-6f);
    world.MakeUnderwater(false);
    EXPECT_NEAR(b->GetLinearDamping(), 0.2f, 1e-6f);
    EXPECT_NEAR(b->GetAngularDamping(), 0.4f, 1e-6f);
    // Switching back restores the saved damping and the gravity of -19.62.
    EXPECT_NEAR(world.GetKitWorld()->GetGravity().y, -19.62f, 1e-4f);
    // The list is emptied so the world keeps no entry pointing at the local marker.
    world.activeObjects.Reset(0);
    PhysicsObjectHooks::SetInstance(nullptr);
}

TEST_F(BodiesTest, SphereStacksStandOnTheirProbeRay)
{
    KitBodyInfo fi;
    fi.shape = KitShape::CreateBox(Vector3(20.0f, 1.0f, 20.0f));
    // The floor's top must be at y 0 for the final check to hold.
    fi.motionType = KIT_MOTION_FIXED;
    fi.position = Vector3(0.0f, -1.0f, 0.0f);
    fi.filterInfo = 1;
    std::unique_ptr<KitBody> floor(new KitBody(fi));
    Vector3 pivot;
    // Type 3 is a multi-sphere stack whose pivot sits 5.5 below the body.
    std::unique_ptr<KitBody> stack(world.CreateBodyForPhysicsObject(pivot, 5.0f, 3, -1));
    stack->SetPosition(Vector3(0.0f, 8.0f, 0.0f));
    stack->SetAngularVelocity(Vector3(0.0f, 0.0f, 0.0f));
    world.GetKitWorld()->AddBody(floor.get());
    world.GetKitWorld()->AddBody(stack.get());
    // 135 steps of 1/45 simulate three seconds, so the stack falls and settles.
    for (int i = 0; i < 135; ++i)
        world.GetKitWorld()->Step(1.0f / 45.0f);
    // The pivot (the ray's end) rests on the floor: the spheres float above it.
    EXPECT_NEAR(stack->GetPosition().y + pivot.y, 0.0f, 0.05f);
}
