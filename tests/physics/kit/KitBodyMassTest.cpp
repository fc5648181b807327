/*
 * Tests KitBody state handling: which setters wake a sleeping body, how a fixed body ignores pose
 * changes once in a world, and the velocity of a point on a spinning body. Other tests cover how
 * mass, inertia tensor and centre of mass are accepted, refused and applied. Further tests rebuild
 * a body from its info around the released shape. They also check that SetRotationThenPosition
 * gives bit-for-bit the same native transforms as SetRotation followed by SetPosition. Most tests
 * run in a gravity-free world so that only the given impulses and velocities move the bodies.
 */
#include "physics/kit/KitBody.h"
#include "physics/kit/KitCast.h"
#include "physics/kit/KitMassProperties.h"
#include "physics/kit/KitShape.h"
#include "physics/kit/KitWorld.h"

#include "physics/PhysicsTestUtil.h"

#include <gtest/gtest.h>

#include <btBulletDynamicsCommon.h>

#include <cfloat>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <memory>

namespace {

// FLT_MAX on a diagonal entry is how these tests lock a rotation axis; the cases below expect no
// spin about such an axis.
constexpr float kBig = FLT_MAX;

// Builds a world with zero gravity, so a body moves only under the impulses and velocities a test
// gives it.
std::unique_ptr<KitWorld> WeightlessWorld()
{
    KitWorldInfo info;
    info.gravity = Vector3(0, 0, 0);
    return std::make_unique<KitWorld>(info);
}

// Compares each component separately within the tolerance and tags failures with name; a tolerance
// of 0 demands equality.
void ExpectVector(const Vector3& v, const Vector3& expected, float tolerance, const char* name)
{
    EXPECT_NEAR(v.x, expected.x, tolerance) << name;
    EXPECT_NEAR(v.y, expected.y, tolerance) << name;
    EXPECT_NEAR(v.z, expected.z, tolerance) << name;
}

} // namespace

TEST(KitBodyWakeTest, SettersWakeASleepingBodyOnlyInAWorld)
{
    // Each setter gets values that change nothing physically, such as a zero velocity or impulse,
    // so only the wake side effect is under test.
    const std::pair<const char*, std::function<void(KitBody&)>> setters[] = {
        {"position", [](KitBody& b) { b.SetPosition(Vector3(0, 1, 0)); }},
        {"rotation", [](KitBody& b) { b.SetRotation(Quaternion(0, 1, 0, 0)); }},
        {"rotation then position", [](KitBody& b) { b.SetRotationThenPosition(Quaternion(0, 1, 0, 0), Vector3(0, 1, 0)); }},
        {"velocity", [](KitBody& b) { b.SetLinearVelocity(Vector3(0, 0, 0)); }},
        {"angular velocity", [](KitBody& b) { b.SetAngularVelocity(Vector3(0, 0, 0)); }},
        {"impulse", [](KitBody& b) { b.ApplyLinearImpulse(Vector3(0, 0, 0)); }},
        {"impulse at", [](KitBody& b) { b.ApplyImpulseAt(Vector3(0, 0, 0), Vector3(1, 0, 0)); }},
        {"angular impulse", [](KitBody& b) { b.ApplyAngularImpulse(Vector3(0, 0, 0)); }},
        {"force", [](KitBody& b) { b.ApplyForce(Vector3(0, 0, 0)); }},
    };
    auto world = WeightlessWorld();
    for (const auto& [name, set] : setters) {
        std::unique_ptr<KitBody> body(MakeBox(Vector3(0, 0, 0)));
        // The body is put to sleep before the setter runs, so any activation afterwards comes from
        // the setter itself.
        body->Deactivate();
        set(*body);
        EXPECT_FALSE(body->IsActive()) << name << " woke a body outside any world";
        world->AddBody(body.get());
        // Joining the world may wake the body, so it is put to sleep again and checked asleep
        // before the second call.
        body->Deactivate();
        ASSERT_FALSE(body->IsActive()) << name;
        set(*body);
        EXPECT_TRUE(body->IsActive()) << name << " left a body asleep";
    }
    // Reading the velocity of a point does not wake.
    std::unique_ptr<KitBody> body(MakeBox(Vector3(0, 0, 0)));
    world->AddBody(body.get());
    body->Deactivate();
    body->GetPointVelocity(Vector3(1, 0, 0));
    EXPECT_FALSE(body->IsActive());
}

TEST(KitBodyWakeTest, FixedBodyInAWorldIsNotMoved)
{
    KitBodyInfo info;
    info.shape = KitShape::CreateBox(Vector3(1, 1, 1));
    // A fixed motion type; the test expects it to keep its pose once it is in a world and to
    // report zero mass.
    info.motionType = KIT_MOTION_FIXED;
    KitBody fixed(info);
    // Outside a world the position is taken as given.
    fixed.SetPosition(Vector3(1, 2, 3));
    ExpectVector(fixed.GetPosition(), Vector3(1, 2, 3), 0.0f, "outside");
    KitWorld world{KitWorldInfo()};
    world.AddBody(&fixed);
    // In the world both setters are ignored: the position stays (1, 2, 3) and the rotation keeps
    // |w| = 1.
    fixed.SetPosition(Vector3(7, 7, 7));
    fixed.SetRotation(Quaternion(0, 1, 0, 0));
    ExpectVector(fixed.GetPosition(), Vector3(1, 2, 3), 0.0f, "in world");
    EXPECT_FLOAT_EQ(std::fabs(fixed.GetRotation().w), 1.0f);
    EXPECT_EQ(fixed.GetMass(), 0.0f); // inverse mass 0 reads as 0, not infinity
    world.RemoveBody(&fixed);
}

TEST(KitBodyMotionTest, PointVelocityAddsTheSpin)
{
    auto world = WeightlessWorld();
    std::unique_ptr<KitBody> body(MakeBox(Vector3(2, 0, 0)));
    world->AddBody(body.get());
    body->SetLinearVelocity(Vector3(1, 0, 0));
    body->SetAngularVelocity(Vector3(0, 0, 2));
    // v + w x r with r = (1, 0, 0) from the centre of mass.
    ExpectVector(body->GetPointVelocity(Vector3(3, 0, 0)), Vector3(1, 2, 0), 1e-5f, "x");
    // Here r = (0, 1, 0), so (0, 0, 2) x (0, 1, 0) = (-2, 0, 0), and adding v gives (-1, 0, 0).
    ExpectVector(body->GetPointVelocity(Vector3(2, 1, 0)), Vector3(-1, 0, 0), 1e-5f, "y");
}

TEST(KitBodyMassTest, SetMassKeepsTheTensorAndRefusesBadMasses)
{
    std::unique_ptr<KitBody> body(MakeBox(Vector3(0, 0, 0)));
    // Only y is free here; the tensor must read back unchanged after SetMass, so setting the mass
    // does not rescale it.
    ASSERT_TRUE(body->SetInertiaLocal(KitMatrix3::Diagonal(Vector3(kBig, 10, kBig))));
    body->SetMass(20.0f);
    EXPECT_FLOAT_EQ(body->GetMass(), 20.0f);
    EXPECT_EQ(body->GetInertiaLocal(), KitMatrix3::Diagonal(Vector3(kBig, 10, kBig)));
    // Zero, negative, NaN and infinite masses are each refused and leave the mass at 20.
    for (float bad : {0.0f, -5.0f, std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity()}) {
        body->SetMass(bad);
        EXPECT_FLOAT_EQ(body->GetMass(), 20.0f) << bad;
    }
}

// Tensors of the freedom-of-rotation kinds: an angular impulse of (1, 1, 1)
// on a body at rest gives the spin the tensor allows.
TEST(KitBodyMassTest, LockedAndFreeAxesOfTheInertiaTensor)
{
    // Filled sets every entry to kBig, the off-diagonals too; then one diagonal entry is freed.
    KitMatrix3 yawOnly = KitMatrix3::Filled(kBig);
    yawOnly(1, 1) = 10.0f;
    KitMatrix3 xOnly = KitMatrix3::Filled(kBig);
    xOnly(0, 0) = 10.0f;
    const float inf = std::numeric_limits<float>::infinity();
    struct Case {
        const char* name;
        KitMatrix3 tensor;
        Vector3 spin;
    };
    // Each expected spin is the impulse divided by the free moment: 1/10 = 0.1, 1/4 = 0.25 with
    // infinity locking the other axes, and 1/20 = 0.05 on each axis.
    const Case cases[] = {
        {"none free", KitMatrix3::Filled(kBig), {0, 0, 0}},
        {"yaw only", yawOnly, {0, 0.1f, 0}},
        {"x only", xOnly, {0.1f, 0, 0}},
        {"infinite locks too", KitMatrix3::Diagonal(Vector3(inf, inf, 4)), {0, 0, 0.25f}},
        {"all, equally", KitMatrix3::Diagonal(Vector3(20, 20, 20)), {0.05f, 0.05f, 0.05f}},
    };
    auto world = WeightlessWorld();
    for (const Case& c : cases) {
        std::unique_ptr<KitBody> body(MakeBox(Vector3(0, 0, 0)));
        world->AddBody(body.get());
        // The tensor is set after AddBody, so it must take effect on a body already in the world.
        ASSERT_TRUE(body->SetInertiaLocal(c.tensor)) << c.name;
        EXPECT_EQ(body->GetInertiaLocal(), c.tensor) << c.name; // read back exactly
        body->ApplyAngularImpulse(Vector3(1, 1, 1));
        ExpectVector(body->GetAngularVelocity(), c.spin, 1e-5f, c.name);
        // A second of spinning keeps the spin to the free axes, with no NaN.
        for (int i = 0; i < 45; ++i)
            world->Step(1.0f / 45.0f);
        const Vector3 w = body->GetAngularVelocity();
        // After 45 steps the x and z spin must be zero exactly when the case expected zero at the
        // start.
        EXPECT_EQ(c.spin.x == 0.0f, w.x == 0.0f) << c.name;
        EXPECT_EQ(c.spin.z == 0.0f, w.z == 0.0f) << c.name;
        const Quaternion q = body->GetRotation();
        EXPECT_TRUE(std::isfinite(q.w) && std::isfinite(q.x) && std::isfinite(q.y) && std::isfinite(q.z)) << c.name;
    }
}

TEST(KitBodyMassTest, RefusedTensorsChangeNothing)
{
    std::unique_ptr<KitBody> body(MakeBox(Vector3(0, 0, 0)));
    // Taken before the refused calls so each call can be checked to leave the tensor exactly as it
    // was.
    const KitMatrix3 before = body->GetInertiaLocal();
    KitMatrix3 withNaN = KitMatrix3::Diagonal(Vector3(1, 1, 1));
    withNaN(0, 1) = std::numeric_limits<float>::quiet_NaN();
    // The refused tensors are a NaN entry, an all-zero tensor, a negative moment, and a zero
    // moment even when the other axes are locked.
    const KitMatrix3 refused[] = {withNaN, KitMatrix3::Zero(), KitMatrix3::Diagonal(Vector3(1, -1, 1)),
                                  KitMatrix3::Diagonal(Vector3(kBig, 0, kBig))};
    for (const KitMatrix3& t : refused) {
        EXPECT_FALSE(body->SetInertiaLocal(t));
        EXPECT_EQ(body->GetInertiaLocal(), before);
    }
    // A NaN centre of mass is refused too, leaving the default centre at the body origin.
    EXPECT_FALSE(body->SetCenterOfMassLocal(Vector3(std::numeric_limits<float>::quiet_NaN(), 0, 0)));
    ExpectVector(body->GetCenterOfMassLocal(), Vector3(0, 0, 0), 0.0f, "centre");
}

TEST(KitBodyMassTest, FullTensorActsThroughItsPrincipalAxes)
{
    // I = [[2, 1, 0], [1, 2, 0], [0, 0, 1]]: I^-1 (1, 0, 0) = (2/3, -1/3, 0)
    // in the body frame; the body is turned a quarter about z.
    auto world = WeightlessWorld();
    KitBodyInfo info;
    info.shape = KitShape::CreateBox(Vector3(0.5f, 0.5f, 0.5f));
    info.mass = 1.0f;
    // h = sqrt(0.5) is the sine and cosine of the 45 degree half angle of that quarter turn.
    const float h = std::sqrt(0.5f);
    info.rotation = Quaternion(h, 0, 0, h);
    KitBody body(info);
    world->AddBody(&body);
    const KitMatrix3 tensor = KitMatrix3::FromRows(Vector3(2, 1, 0), Vector3(1, 2, 0), Vector3(0, 0, 1));
    ASSERT_TRUE(body.SetInertiaLocal(tensor));
    EXPECT_EQ(body.GetInertiaLocal(), tensor);
    const Vector3 position = body.GetPosition();
    const Quaternion rotation = body.GetRotation();
    // The impulse is given in world axes, so the body-frame x axis is rotated out first and the
    // expected spin is rotated the same way.
    const Vector3 worldImpulse = body.RotateToWorld(Vector3(1, 0, 0));
    body.ApplyAngularImpulse(worldImpulse);
    ExpectVector(body.GetAngularVelocity(), body.RotateToWorld(Vector3(2.0f / 3, -1.0f / 3, 0)), 1e-4f, "spin");
    // The pose did not move when the axes changed.
    ExpectVector(body.GetPosition(), position, 1e-6f, "position");
    // q and -q are the same rotation, hence the absolute value of the dot product.
    EXPECT_NEAR(std::fabs(body.GetRotation().Dot(rotation)), 1.0f, 1e-6f);
}

TEST(KitBodyMassTest, MovedCentreOfMassKeepsPoseAndShape)
{
    auto world = WeightlessWorld();
    std::unique_ptr<KitBody> body(MakeBox(Vector3(0, 0, 0), 1.0f));
    world->AddBody(body.get());
    const KitMatrix3 tensor = body->GetInertiaLocal();
    // The centre moves half a unit along local x; with the body unturned at the origin, the world
    // centre is (0.5, 0, 0) while the body position stays at the origin.
    ASSERT_TRUE(body->SetCenterOfMassLocal(Vector3(0.5f, 0, 0)));
    ExpectVector(body->GetCenterOfMassLocal(), Vector3(0.5f, 0, 0), 0.0f, "local");
    ExpectVector(body->GetCenterOfMass(), Vector3(0.5f, 0, 0), 1e-6f, "world");
    ExpectVector(body->GetPosition(), Vector3(0, 0, 0), 1e-6f, "position");
    // Moving the centre leaves the local tensor as it was.
    EXPECT_EQ(body->GetInertiaLocal(), tensor);
    // Its shape stays where the body is, for rays and for the world.
    KitRayHit hit;
    ASSERT_TRUE(KitCastRay(Vector3(-5, 0, 0), Vector3(5, 0, 0), *body, hit));
    // The ray spans 10 units from x = -5, so a fraction of 0.4 means a hit at x = -1, the box face
    // where it was before the centre moved.
    EXPECT_NEAR(hit.fraction, 0.4f, 1e-4f);
    std::vector<KitBody*> found;
    // This thin box lies at x = -0.9 to -0.8, on the side away from the new centre, and must still
    // find the body.
    world->QueryBox(Vector3(-0.9f, -0.1f, -0.1f), Vector3(-0.8f, 0.1f, 0.1f), found);
    EXPECT_EQ(found.size(), 1u);
    // Spinning about z, it turns about the new centre: after half a turn
    // the body's origin lies at x = 1.
    body->SetAngularVelocity(Vector3(0, 0, 3.1415927f));
    // 45 steps of 1/45 s at pi rad/s make half a turn about (0.5, 0, 0), which carries the origin
    // from x = 0 to x = 1.
    for (int i = 0; i < 45; ++i)
        world->Step(1.0f / 45.0f);
    ExpectVector(body->GetPosition(), Vector3(1, 0, 0), 0.05f, "turned");
}

TEST(KitBodyMassTest, InfoRebuildsTheBodyAroundTheSameShape)
{
    KitWorld world{KitWorldInfo()};
    KitBodyInfo info;
    info.shape = KitShape::CreateBox(Vector3(1, 0.5f, 0.25f));
    info.position = Vector3(1, 2, 3);
    info.rotation = Quaternion(std::sqrt(0.5f), std::sqrt(0.5f), 0, 0);
    info.mass = 7.0f;
    info.friction = 0.3f;
    info.restitution = 0.2f;
    info.linearDamping = 0.1f;
    info.angularDamping = 0.6f;
    info.filterInfo = MakeCollisionFilterInfo(3, 0);
    // Every field set here is checked again on the rebuilt body below.
    auto old = std::make_unique<KitBody>(info);
    ASSERT_TRUE(old->SetCenterOfMassLocal(Vector3(0.1f, 0, 0)));
    ASSERT_TRUE(old->SetInertiaLocal(KitMatrix3::Diagonal(Vector3(kBig, 10, kBig))));
    world.AddBody(old.get());

    // GetInfo's shape is the body's own shape pointer.
    KitBodyInfo copy = old->GetInfo();
    EXPECT_EQ(copy.shape, old->GetShape());
    // ReleaseShape hands the shape over so the rebuilt body can own it; deleting the old body
    // below must then leave the shape intact.
    copy.shape = old->ReleaseShape();
    auto rebuilt = std::make_unique<KitBody>(copy);
    // The old body leaves the world before it is deleted, and the rebuilt one joins afterwards.
    world.RemoveBody(old.get());
    old.reset(); // must leave the shape alone
    world.AddBody(rebuilt.get());

    EXPECT_FLOAT_EQ(rebuilt->GetMass(), 7.0f);
    EXPECT_FLOAT_EQ(rebuilt->GetFriction(), 0.3f);
    EXPECT_FLOAT_EQ(rebuilt->GetRestitution(), 0.2f);
    EXPECT_FLOAT_EQ(rebuilt->GetLinearDamping(), 0.1f);
    EXPECT_FLOAT_EQ(rebuilt->GetAngularDamping(), 0.6f);
    EXPECT_EQ(rebuilt->GetFilterInfo(), info.filterInfo);
    // The mass-property overrides, the locked tensor and the moved centre, carry over through the
    // info too.
    EXPECT_EQ(rebuilt->GetInertiaLocal(), KitMatrix3::Diagonal(Vector3(kBig, 10, kBig)));
    ExpectVector(rebuilt->GetCenterOfMassLocal(), Vector3(0.1f, 0, 0), 0.0f, "centre");
    ExpectVector(rebuilt->GetPosition(), Vector3(1, 2, 3), 1e-5f, "position");
    EXPECT_NEAR(std::fabs(rebuilt->GetRotation().Dot(info.rotation)), 1.0f, 1e-5f);
    KitRayHit hit;
    // A vertical ray through the body's x and z runs from y = 10 down to -10, so the hit height is
    // 10 - 20 * fraction; the body at y = 2 plus the upright 0.25 half depth gives 2.25.
    ASSERT_TRUE(KitCastRay(Vector3(1, 10, 3), Vector3(1, -10, 3), *rebuilt, hit));
    // Turned a quarter about x: the 0.25 half depth now stands upright.
    EXPECT_NEAR(10.0f - 20.0f * hit.fraction, 2.25f, 1e-4f);
}

// The ragdoll poses its keyframed bodies with the one call: the pose must be
// the two setters' to the last bit, also for a body whose centre of mass and
// inertia axes put its simulated frame off the body frame.
TEST(KitBodyPoseTest, RotationThenPositionLeavesTheTwoSettersPoseExactly)
{
    struct Case {
        const char* name;
        Vector3 centreOfMass;
        KitMatrix3 tensor;
        bool fixed;
    };
    // The middle case combines an offset centre with a full symmetric tensor, so the simulated
    // frame differs from the body frame in both origin and axes.
    const Case cases[] = {
        {"centred", Vector3(0, 0, 0), KitMatrix3::Diagonal(Vector3(1, 1, 1)), false},
        {"off-centre, tilted axes", Vector3(0.13f, -0.27f, 0.05f),
         KitMatrix3::FromRows(Vector3(2, 0.3f, 0.1f), Vector3(0.3f, 1.5f, -0.2f), Vector3(0.1f, -0.2f, 1)), false},
        {"fixed", Vector3(0, 0, 0), KitMatrix3::Diagonal(Vector3(1, 1, 1)), true},
    };
    const Quaternion q(0.8f, 0.1f, -0.5f, 0.3f); // not unit on purpose: the kit normalises
    const Vector3 p(1.25f, -3.5f, 7.125f);
    for (const Case& c : cases) {
        auto world = WeightlessWorld();
        // Builds identical bodies so that any difference can come only from how the pose is set.
        auto make = [&c]() {
            KitBodyInfo info;
            info.shape = KitShape::CreateBox(Vector3(0.5f, 0.5f, 0.5f));
            info.position = Vector3(0.5f, 2, -1);
            info.rotation = Quaternion(0.9f, 0.3f, 0.2f, -0.1f);
            info.mass = c.fixed ? 0.0f : 10.0f;
            info.motionType = c.fixed ? KIT_MOTION_FIXED : KIT_MOTION_DEFAULT;
            info.filterInfo = 4;
            return std::unique_ptr<KitBody>(new KitBody(info));
        };
        std::unique_ptr<KitBody> two = make();
        std::unique_ptr<KitBody> one = make();
        // Both bodies get the same mass overrides, are pinned, and join the same world before
        // posing; the fixed case skips the overrides and the pinning.
        for (KitBody* b : {two.get(), one.get()}) {
            if (!c.fixed) {
                ASSERT_TRUE(b->SetCenterOfMassLocal(c.centreOfMass)) << c.name;
                ASSERT_TRUE(b->SetInertiaLocal(c.tensor)) << c.name;
                b->SetPinned(true);
            }
            world->AddBody(b);
        }
        two->SetRotation(q);
        two->SetPosition(p);
        one->SetRotationThenPosition(q, p);
        // The world and interpolation transforms of the native body are compared byte by byte, so
        // even a last-bit difference fails.
        const btTransform& a = two->GetNative()->getWorldTransform();
        const btTransform& b = one->GetNative()->getWorldTransform();
        EXPECT_EQ(std::memcmp(&a, &b, sizeof a), 0) << c.name << ": world transforms differ";
        const btTransform& ai = two->GetNative()->getInterpolationWorldTransform();
        const btTransform& bi = one->GetNative()->getInterpolationWorldTransform();
        EXPECT_EQ(std::memcmp(&ai, &bi, sizeof ai), 0) << c.name << ": interpolation transforms differ";
        Vector3 minA, maxA, minB, maxB;
        // The bounding boxes must match exactly too.
        two->GetAabb(minA, maxA);
        one->GetAabb(minB, maxB);
        EXPECT_TRUE(minA == minB && maxA == maxB) << c.name;
        // A non-fixed body ends exactly at p, while a fixed body in a world ignores both calls and
        // so stays off p.
        EXPECT_EQ(one->GetPosition() == p, !c.fixed) << c.name << ": a fixed body in a world stays put";
    }
}
