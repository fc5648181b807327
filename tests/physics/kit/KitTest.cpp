/*
 * Tests for the kit layer over Bullet. The group filter table is checked on its own and then
 * inside a world. Body handles, the kit's rotation convention and an offset centre of mass with a
 * full inertia tensor are checked on single bodies. Rays are cast through a world and through a
 * collector fed by hand, and a fast sphere is checked against a thin floor.
 */
#include "physics/kit/KitBody.h"
#include "physics/kit/KitGroupFilter.h"
#include "physics/kit/KitRayCollector.h"
#include "physics/kit/KitShape.h"
#include "physics/kit/KitWorld.h"

#include "physics/PhysicsTestUtil.h"

#include <gtest/gtest.h>

#include <cmath>

#include <btBulletDynamicsCommon.h>

TEST(KitGroupFilterTest, LevelTableKeepsTheNamedPairs)
{
    KitGroupFilter f;
    // After this call, group 0 pairs with all 32 groups, group 7 pairs only with 0 and 28, and 11
    // does not pair with itself; the nested loop also requires the table to be symmetric.
    f.DisableLevelPairs();
    EXPECT_FALSE(f.IsGroupPairEnabled(11, 11));
    EXPECT_TRUE(f.IsGroupPairEnabled(20, 20));
    EXPECT_TRUE(f.IsGroupPairEnabled(11, 12));
    for (int g = 0; g < 32; ++g) {
        EXPECT_TRUE(f.IsGroupPairEnabled(0, g)) << g;
        EXPECT_EQ(f.IsGroupPairEnabled(7, g), g == 0 || g == 28) << g;
        for (int h = 0; h < 32; ++h)
            EXPECT_EQ(f.IsGroupPairEnabled(g, h), f.IsGroupPairEnabled(h, g));
    }
    // Both infos have group 4 and system group 3 and do not collide; changing one system group to
    // 2 lets them collide.
    EXPECT_FALSE(f.IsCollisionEnabled(MakeCollisionFilterInfo(4, 3), MakeCollisionFilterInfo(4, 3)));
    EXPECT_TRUE(f.IsCollisionEnabled(MakeCollisionFilterInfo(4, 3), MakeCollisionFilterInfo(4, 2)));
}

TEST(KitBodyTest, RegistryRefusesStaleAndForgedHandles)
{
    KitBody* b = MakeBox(Vector3(0.0f, 0.0f, 0.0f));
    // The handle is the body's own address, and only a registered body comes back from it, so an
    // int's address and null both give nullptr.
    void* handle = b;
    EXPECT_EQ(KitBody::FromHandle(handle), b);
    int forged = 0;
    EXPECT_EQ(KitBody::FromHandle(&forged), nullptr);
    EXPECT_EQ(KitBody::FromHandle(nullptr), nullptr);
    delete b;
    // Deleting the body must make its old address stop counting as live.
    EXPECT_FALSE(KitBody::IsLive(handle));
}

TEST(KitBodyTest, RotationsNegateWAcrossTheLayer)
{
    KitBody* b = MakeBox(Vector3(0.0f, 0.0f, 0.0f));
    // Engine (w, x, y, z) = a quarter turn about y.
    const float h = std::sqrt(0.5f);
    // In engine order (w, x, y, z), this is w = h and y = h, a quarter turn about y.
    b->SetRotation(Quaternion(h, 0.0f, h, 0.0f));
    Quaternion back = b->GetRotation();
    // The same rotation comes back (a quaternion or its negation).
    EXPECT_NEAR(std::fabs(back.Dot(Quaternion(h, 0.0f, h, 0.0f))), 1.0f, 1e-6f);
    // The kit rotation is (x, y, z, -w): a turn of -90 degrees about y.
    Vector3 f = b->RotateToWorld(Vector3(0.0f, 0.0f, -1.0f));
    // With a turn of θ = -90° about y, x' = x cosθ + z sinθ = -z = 1 and z' = -x sinθ + z cosθ =
    // 0.
    EXPECT_NEAR(f.x, 1.0f, 1e-5f);
    EXPECT_NEAR(f.z, 0.0f, 1e-5f);
    delete b;
}

TEST(KitWorldTest, GroupFilterDecidesWhatCollides)
{
    struct Case {
        uint32_t a, b;
        bool collide;
    };
    // These pairs repeat the filter table's verdicts, now decided by contacts in a world.
    const Case cases[] = {{11, 11, false}, {20, 20, true}, {7, 0, true}, {7, 4, false}, {7, 28, true}};
    for (const Case& c : cases) {
        KitWorldInfo info;
        // With gravity off, only a contact response can widen the 0.9 gap between the centres.
        info.gravity = Vector3(0.0f, 0.0f, 0.0f);
        KitWorld world(info);
        world.GetFilter().DisableLevelPairs();
        KitBody* a = MakeBox(Vector3(0.0f, 0.0f, 0.0f), 0.5f, c.a);
        KitBody* b = MakeBox(Vector3(0.0f, 0.9f, 0.0f), 0.5f, c.b);
        world.AddBody(a);
        world.AddBody(b);
        for (int i = 0; i < 10; ++i)
            world.Step(1.0f / 45.0f);
        // Overlapping boxes that collide are pushed apart.
        bool pushed = b->GetPosition().y - a->GetPosition().y > 0.95f;
        // Two boxes of half size 0.5 touch at a gap of 1.0, so a gap above 0.95 means they were
        // pushed apart.
        EXPECT_EQ(pushed, c.collide) << c.a << "/" << c.b;
        delete a;
        delete b;
    }
}

TEST(KitWorldTest, FloorTraceAndBorder)
{
    KitWorldInfo info;
    KitWorld world(info);
    const Vector3 corners[4] = {{-10, 0, -10}, {10, 0, -10}, {10, 0, 10}, {-10, 0, 10}};
    const uint16_t idx[6] = {0, 2, 1, 0, 3, 2};
    KitShape* floor = KitShape::CreateTriangleMesh(corners, 4, idx, 6, 0.05f);
    ASSERT_NE(floor, nullptr);
    floor->AttachMoppCode(floor->CompileMoppCode());
    KitBodyInfo fi;
    fi.shape = floor;
    fi.motionType = KIT_MOTION_FIXED;
    fi.filterInfo = 1;
    KitBody* body = new KitBody(fi);
    world.AddBody(body);
    KitRayHit hit;
    KitRayCollector ray(Vector3(0, 10, 0), Vector3(0, -10, 0), hit);
    world.CastRay(Vector3(0, 10, 0), Vector3(0, -10, 0), ray);
    EXPECT_EQ(ray.GetHitBody(), body);
    // The ray runs from y = 10 to y = -10 over a length of 20, so fraction 0.5 is y = 0. The ray
    // meets the mesh plane itself, not the surface offset by the 0.05 radius.
    EXPECT_NEAR(hit.fraction, 0.5f, 1e-5f);
    EXPECT_NEAR(hit.normal.y, 1.0f, 1e-5f);
    delete body;
    // Deleting the body alone must leave the world's body list empty.
    EXPECT_TRUE(world.GetBodies().empty());
}

TEST(KitBodyTest, OffsetCentreOfMassAndFullInertiaTensor)
{
    KitBodyInfo info;
    info.shape = KitShape::CreateBox(Vector3(0.5f, 1.0f, 0.5f));
    info.position = Vector3(2.0f, 3.0f, 4.0f);
    info.mass = 4.0f;
    // A local centre of mass of (0, -0.5, 0) on a body at y = 3 gives a world centre of mass at y
    // = 2.5.
    info.centerOfMass = Vector3(0.0f, -0.5f, 0.0f);
    info.hasInertiaTensor = true;
    const float t[9] = {2.0f, 0.5f, 0.0f, 0.5f, 1.0f, 0.0f, 0.0f, 0.0f, 3.0f};
    for (int i = 0; i < 9; ++i)
        info.inertiaTensor[i] = t[i];
    KitBody body(info);
    // The body keeps its own frame; the library's frame sits at the centre of mass.
    EXPECT_NEAR(body.GetPosition().y, 3.0f, 1e-5f);
    EXPECT_NEAR(body.GetCenterOfMass().y, 2.5f, 1e-5f);
    // At identity rotation, inverting Bullet's world inverse inertia must give back the row-major
    // tensor t.
    btMatrix3x3 world = body.GetNative()->getInvInertiaTensorWorld().inverse();
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            EXPECT_NEAR(world[r][c], t[r * 3 + c], 1e-3f) << r << "," << c;

    // Half a turn about z puts the centre of mass above the origin.
    body.SetRotation(Quaternion(0.0f, 0.0f, 0.0f, 1.0f));
    EXPECT_NEAR(body.GetPosition().x, 2.0f, 1e-5f);
    EXPECT_NEAR(body.GetPosition().y, 3.0f, 1e-5f);
    EXPECT_NEAR(body.GetCenterOfMass().y, 3.5f, 1e-5f);
    Quaternion q = body.GetRotation();
    EXPECT_NEAR(std::fabs(q.z), 1.0f, 1e-5f);

    // A ray still finds the shape where the body's frame puts it.
    KitRayHit hit;
    KitRayCollector ray(Vector3(2.0f, 10.0f, 4.0f), Vector3(2.0f, -10.0f, 4.0f), hit);
    // The body is handed to the collector directly, with no world. The box top is at 3 + 1 = 4,
    // which is 6 below the start, so the fraction is 6 / 20 = 0.3.
    ray.AddBroadphaseCandidate(&body);
    EXPECT_NEAR(hit.fraction * 20.0f, 6.0f, 1e-3f);
    // A new mass leaves the inertia tensor as it was.
    body.SetMass(8.0f);
    EXPECT_FLOAT_EQ(body.GetMass(), 8.0f);
    btMatrix3x3 kept = body.GetNative()->getInvInertiaTensorWorld().inverse();
    EXPECT_NEAR(kept[2][2], 3.0f, 1e-3f);
}

TEST(KitWorldTest, FastBodiesDoNotPassThinFloors)
{
    KitWorldInfo info;
    info.gravity = Vector3(0.0f, 0.0f, 0.0f);
    KitWorld world(info);
    KitBodyInfo fi;
    fi.shape = KitShape::CreateBox(Vector3(10.0f, 0.05f, 10.0f));
    fi.motionType = KIT_MOTION_FIXED;
    fi.filterInfo = 1;
    KitBody* floor = new KitBody(fi);
    KitBodyInfo si;
    si.shape = KitShape::CreateSphere(0.1f);
    si.position = Vector3(0.0f, 3.0f, 0.0f);
    si.mass = 1.0f;
    si.restitution = 0.0f;
    KitBody* shot = new KitBody(si);
    // At 300 per second, one step of 1/45 covers about 6.7, more than the 3 down to the floor. A
    // floor 0.1 thick is therefore only met by a test along the path, and ending above -0.2 shows
    // the sphere was stopped.
    shot->SetLinearVelocity(Vector3(0.0f, -300.0f, 0.0f));
    world.AddBody(floor);
    world.AddBody(shot);
    for (int i = 0; i < 5; ++i)
        world.Step(1.0f / 45.0f);
    EXPECT_GT(shot->GetPosition().y, -0.2f);
    delete shot;
    delete floor;
}
