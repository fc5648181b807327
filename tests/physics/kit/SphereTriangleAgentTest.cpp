/*
 * Tests sphere-against-triangle contact in two ways. Direct calls check a one-sided face, a strict
 * distance limit and triangles without area. Whole worlds then drop a ball or a two-sphere body
 * for two seconds onto a single level triangle built in either winding.
 */
#include "physics/kit/KitMoppCode.h"
#include "physics/kit/KitWorld.h"
#include "physics/kit/SphereTriangleAgent.h"

#include "physics/PhysicsTestUtil.h"

namespace {

// A floor triangle at y = 0 whose face (clockwise seen from above) points up.
const Vector3 kV0(-10.0f, 0.0f, -10.0f), kV1(10.0f, 0.0f, -10.0f), kV2(0.0f, 0.0f, 10.0f);

// The triangle as a fixed level body, in the given winding.
KitBody* MakeTriangleFloor(const uint16_t indices[3])
{
    // The order given in indices decides which side is the face; {0, 1, 2} keeps the corners'
    // up-facing order.
    const Vector3 corners[3] = {kV0, kV1, kV2};
    KitShape* floor = KitShape::CreateTriangleMesh(corners, 3, indices, 3, 0.05f);
    floor->AttachMoppCode(floor->CompileMoppCode());
    KitBodyInfo fi;
    fi.shape = floor;
    fi.motionType = KIT_MOTION_FIXED;
    return new KitBody(fi);
}

} // namespace

TEST(SphereTriangleAgentTest, OneSidedStrictAndDegenerateSafe)
{
    SphereTriangleAgent::Result r;
    // The limit is the radius plus the two values after the corners: here 1.0 + 0.0 + 0.1 = 1.1
    // against a gap of 0.9, giving distance 0.9 - 1.0 = -0.1 and a point at y = -0.05, halfway
    // between the sphere's lowest point and the face. With 0.25 and 0.25 the limit is 1.5, which a
    // centre at 1.5 meets exactly.
    ASSERT_TRUE(SphereTriangleAgent::Test(Vector3(0.0f, 0.9f, 0.0f), 1.0f, kV0, kV1, kV2, 0.0f, 0.1f, r));
    EXPECT_NEAR(r.normal.y, 1.0f, 1e-6f);
    EXPECT_NEAR(r.distance, -0.1f, 1e-6f);
    EXPECT_NEAR(r.position.y, -0.05f, 1e-6f);
    // Behind the face: nothing, however deep.
    EXPECT_FALSE(SphereTriangleAgent::Test(Vector3(0.0f, -0.5f, 0.0f), 1.0f, kV0, kV1, kV2, 0.0f, 0.1f, r));
    // Exactly at radius + tolerance: nothing (strict).
    EXPECT_FALSE(SphereTriangleAgent::Test(Vector3(0.0f, 1.5f, 0.0f), 1.0f, kV0, kV1, kV2, 0.25f, 0.25f, r));
    // A triangle without area is skipped.
    EXPECT_FALSE(SphereTriangleAgent::Test(Vector3(0.0f, 0.5f, 0.0f), 1.0f, kV0, kV0, kV2, 0.0f, 0.1f, r));
    // The third corner is the midpoint of the first two, so the corners are collinear and the area
    // is zero.
    EXPECT_FALSE(SphereTriangleAgent::Test(Vector3(0.0f, 0.5f, 0.0f), 1.0f, kV0, kV1, (kV0 + kV1) * 0.5f, 0.0f,
                                           0.1f, r));
}

TEST(SphereTriangleAgentTest, SpheresRestOnTheFrontAndPassTheBack)
{
    for (int front = 0; front < 2; ++front) {
        KitWorldInfo info;
        KitWorld world(info);
        const uint16_t up[3] = {0, 1, 2}, down[3] = {0, 2, 1};
        // front picks the winding: up turns the face toward the falling ball, and down turns it
        // away so the ball passes through.
        KitBody* fixed = MakeTriangleFloor(front ? up : down);
        KitBodyInfo si;
        si.shape = KitShape::CreateSphere(0.5f);
        si.position = Vector3(0.0f, 2.0f, 0.0f);
        si.mass = 1.0f;
        KitBody* ball = new KitBody(si);
        world.AddBody(fixed);
        world.AddBody(ball);
        // 90 steps of 1/45 s make two seconds of fall from y = 2.
        for (int i = 0; i < 90; ++i)
            world.Step(1.0f / 45.0f);
        // At rest the centre sits one radius, 0.5, plus the 0.05 given when the mesh was made,
        // above y = 0, hence 0.55.
        if (front)
            EXPECT_NEAR(ball->GetPosition().y, 0.55f, 0.1f);
        else
            EXPECT_LT(ball->GetPosition().y, -1.0f);
        delete ball;
        delete fixed;
    }
}

TEST(SphereTriangleAgentTest, MultiSphereStacksStandOnTheFront)
{
    KitWorldInfo info;
    KitWorld world(info);
    const uint16_t up[3] = {0, 1, 2};
    KitBody* fixed = MakeTriangleFloor(up);
    // The lower sphere lies at the body's origin, so the body should rest at the same 0.55 as a
    // single ball of radius 0.5.
    const Vector3 centres[2] = {{0.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f}};
    const float radii[2] = {0.5f, 0.5f};
    KitBodyInfo si;
    si.shape = KitShape::CreateMultiSphere(centres, radii, 2);
    si.position = Vector3(0.0f, 2.0f, 0.0f);
    si.angularDamping = 0.9f;
    KitBody* stack = new KitBody(si);
    world.AddBody(fixed);
    world.AddBody(stack);
    for (int i = 0; i < 90; ++i)
        world.Step(1.0f / 45.0f);
    EXPECT_NEAR(stack->GetPosition().y, 0.55f, 0.15f);
    delete stack;
    delete fixed;
}
