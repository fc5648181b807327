/*
 * Tests the static body accessors of PhysicsWorld, trace exclusion, hits on single bodies, finding
 * a body's world, collision listeners, and the blasts ExplosionUp, ExplosionParabolic and
 * ApplyRadialImpulse, all on the level world of the PhysicsObjectTest fixture. Objects come from
 * NewObject. Bodies that belong to no object are made by AddLooseBody, kept in the fixture's
 * vector and freed after the base teardown. The blasts draw from rand, so each of those tests
 * seeds it with Draws, which reads the same values ahead and then reseeds. The test then rebuilds
 * the expected velocities from those values. Comparing the next draw afterwards pins down how many
 * values the blast used.
 */
#include <gtest/gtest.h>

#include "physics/PhysicsObjectTestUtil.h"
#include "physics/world/TraceResult.h"

#include <cmath>
#include <cstdlib>
#include <limits>
#include <memory>
#include <vector>

namespace {

// Single bodies and the simple blasts on a real level physics world with
// objects made by it.
class BodyOperationsTest : public PhysicsObjectTest {
protected:
    // A body of the kit world that is not an object's: a box at the point.
    KitBody* AddLooseBody(const Vector3& position, int motionType = KIT_MOTION_DEFAULT, bool add = true)
    {
        KitBodyInfo info;
        info.shape = KitShape::CreateBox(Vector3(0.5f, 0.5f, 0.5f));
        info.position = position;
        // Fixed bodies get mass 0; any other motion type weighs 10, which the hit test relies on.
        info.mass = motionType == KIT_MOTION_FIXED ? 0.0f : 10.0f;
        info.motionType = motionType;
        info.filterInfo = 1;
        // The vector owns the body, so the raw pointer returned stays valid until TearDown.
        loose.emplace_back(new KitBody(info));
        // With add false the body belongs to no world, for the out-of-world cases.
        if (add)
            Level().GetKitWorld()->AddBody(loose.back().get());
        return loose.back().get();
    }
    // The next n draws of rand after seeding.
    static std::vector<float> Draws(unsigned seed, int n)
    {
        // The first seeding reads n values; the second, below, restarts the sequence so the code
        // under test draws these same values.
        srand(seed);
        std::vector<float> out;
        for (int i = 0; i < n; ++i)
            out.push_back(static_cast<float>(rand() / 2147483648.0));
        srand(seed);
        return out;
    }
    void TearDown() override
    {
        // The base teardown runs before the loose bodies are freed.
        PhysicsObjectTest::TearDown();
        loose.clear();
    }

    std::vector<std::unique_ptr<KitBody>> loose;
};

// A tolerance of 0 demands exact equality, used where nothing may change at all.
void ExpectNear(const Vector3& a, const Vector3& b, float tolerance = 1e-4f)
{
    EXPECT_NEAR(a.x, b.x, tolerance);
    EXPECT_NEAR(a.y, b.y, tolerance);
    EXPECT_NEAR(a.z, b.z, tolerance);
}

// q and -q are one rotation; the library keeps a matrix and may hand either back.
void ExpectSameRotation(const Quaternion& got, const Quaternion& want)
{
    // If the two point in opposite halves, got is negated so q and -q compare equal.
    float sign = got.Dot(want) < 0.0f ? -1.0f : 1.0f;
    EXPECT_NEAR(got.w * sign, want.w, 1e-4f);
    EXPECT_NEAR(got.x * sign, want.x, 1e-4f);
    EXPECT_NEAR(got.y * sign, want.y, 1e-4f);
    EXPECT_NEAR(got.z * sign, want.z, 1e-4f);
}

} // namespace

TEST_F(BodyOperationsTest, NullBodiesGiveTheDefaults)
{
    // With a null body the accessors return zero position, the identity rotation (w = 1), zero
    // velocity, pinned, not in a world and group 0.
    ExpectNear(PhysicsWorld::GetHavokBodyPosition(nullptr), Vector3(0.0f, 0.0f, 0.0f), 0.0f);
    Quaternion q = PhysicsWorld::GetHavokBodyRotation(nullptr);
    EXPECT_EQ(q.w, 1.0f);
    EXPECT_EQ(q.x, 0.0f);
    EXPECT_EQ(q.y, 0.0f);
    EXPECT_EQ(q.z, 0.0f);
    ExpectNear(PhysicsWorld::GetHavokBodyVelocity(nullptr), Vector3(0.0f, 0.0f, 0.0f), 0.0f);
    EXPECT_TRUE(PhysicsWorld::IsHavokBodyPinned(nullptr));
    EXPECT_FALSE(PhysicsWorld::IsHavokBodyInWorld(nullptr));
    EXPECT_EQ(PhysicsWorld::GetHavokBodyActiveGroup(nullptr), 0);
    // The setters and strikes ignore a null body.
    PhysicsWorld::SetHavokBodyPosition(nullptr, Vector3(1.0f, 2.0f, 3.0f));
    PhysicsWorld::SetHavokBodyRotation(nullptr, Quaternion(0.0f, 1.0f, 0.0f, 0.0f));
    PhysicsWorld::SetHavokBodyVelocity(nullptr, Vector3(1.0f, 2.0f, 3.0f));
    PhysicsWorld::PinHavokBody(nullptr, true);
    PhysicsWorld::RemoveHavokBodyFromIS(nullptr, true);
    physics->HitPhysicObject(nullptr, Vector3(0.0f, 0.0f, 0.0f), Vector3(1.0f, 0.0f, 0.0f));
    physics->RemoveBody(nullptr);
    EXPECT_EQ(engine.FindWorldOfBody(nullptr), nullptr);
}

TEST_F(BodyOperationsTest, RotationRoundTripsAndABadOneKeepsTheOld)
{
    KitBody* body = AddLooseBody(Vector3(0.0f, 10.0f, 0.0f));
    // A body at rest in its first orientation: the kit's identity handed out.
    ExpectSameRotation(PhysicsWorld::GetHavokBodyRotation(body), Quaternion(1.0f, 0.0f, 0.0f, 0.0f));

    // w and y are both cos 45 = sin 45, a quarter turn about y.
    const Quaternion quarter(0.7071068f, 0.0f, 0.7071068f, 0.0f);
    PhysicsWorld::SetHavokBodyRotation(body, quarter);
    ExpectSameRotation(PhysicsWorld::GetHavokBodyRotation(body), quarter);
    // The engine's rotation turns body-frame x into world -z (90 degrees about y).
    ExpectNear(body->RotateToWorld(Vector3(1.0f, 0.0f, 0.0f)), quarter.RotateVector(Vector3(1.0f, 0.0f, 0.0f)));

    // Not normalised: the same rotation.
    PhysicsWorld::SetHavokBodyRotation(body, Quaternion(0.0f, 3.0f, 0.0f, 0.0f));
    ExpectSameRotation(PhysicsWorld::GetHavokBodyRotation(body), Quaternion(0.0f, 1.0f, 0.0f, 0.0f));

    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    // A zero length, a NaN and an infinity each leave the half turn set before in place.
    for (const Quaternion& bad : {Quaternion(0.0f, 0.0f, 0.0f, 0.0f), Quaternion(nan, 0.0f, 1.0f, 0.0f),
                                  Quaternion(1.0f, inf, 0.0f, 0.0f)}) {
        PhysicsWorld::SetHavokBodyRotation(body, bad);
        ExpectSameRotation(PhysicsWorld::GetHavokBodyRotation(body), Quaternion(0.0f, 1.0f, 0.0f, 0.0f));
    }
    // Tiny but not zero still names a direction.
    PhysicsWorld::SetHavokBodyRotation(body, Quaternion(1e-30f, 0.0f, 0.0f, 0.0f));
    // The tiny w is scaled up to the identity, replacing the half turn.
    ExpectSameRotation(PhysicsWorld::GetHavokBodyRotation(body), Quaternion(1.0f, 0.0f, 0.0f, 0.0f));

    // Positions and velocities that are not finite leave the body alone.
    PhysicsWorld::SetHavokBodyPosition(body, Vector3(1.0f, 2.0f, 3.0f));
    PhysicsWorld::SetHavokBodyPosition(body, Vector3(nan, 0.0f, 0.0f));
    ExpectNear(PhysicsWorld::GetHavokBodyPosition(body), Vector3(1.0f, 2.0f, 3.0f));
    // The body was never given a velocity, so after the refused infinity it stays exactly zero.
    PhysicsWorld::SetHavokBodyVelocity(body, Vector3(0.0f, 0.0f, inf));
    ExpectNear(PhysicsWorld::GetHavokBodyVelocity(body), Vector3(0.0f, 0.0f, 0.0f), 0.0f);
}

TEST_F(BodyOperationsTest, VelocityOfPinnedBodiesAndWaking)
{
    KitBody* body = AddLooseBody(Vector3(0.0f, 10.0f, 0.0f));
    // Deactivated first, so the check below shows that setting a velocity wakes the body.
    body->Deactivate();
    PhysicsWorld::SetHavokBodyVelocity(body, Vector3(1.0f, 2.0f, 3.0f));
    ExpectNear(PhysicsWorld::GetHavokBodyVelocity(body), Vector3(1.0f, 2.0f, 3.0f));
    EXPECT_TRUE(body->IsActive());

    PhysicsWorld::PinHavokBody(body, true);
    EXPECT_TRUE(PhysicsWorld::IsHavokBodyPinned(body));
    // A pinned body ignores the new velocity and keeps 1, 2, 3.
    PhysicsWorld::SetHavokBodyVelocity(body, Vector3(7.0f, 7.0f, 7.0f));
    ExpectNear(PhysicsWorld::GetHavokBodyVelocity(body), Vector3(1.0f, 2.0f, 3.0f));
    PhysicsWorld::PinHavokBody(body, false);
    EXPECT_FALSE(PhysicsWorld::IsHavokBodyPinned(body));

    // Outside any world: set, and nothing wakes.
    KitBody* outside = AddLooseBody(Vector3(5.0f, 10.0f, 0.0f), KIT_MOTION_DEFAULT, false);
    EXPECT_FALSE(PhysicsWorld::IsHavokBodyInWorld(outside));
    EXPECT_TRUE(PhysicsWorld::IsHavokBodyInWorld(body));
    // A body in no world still takes the velocity.
    PhysicsWorld::SetHavokBodyVelocity(outside, Vector3(0.0f, 4.0f, 0.0f));
    ExpectNear(PhysicsWorld::GetHavokBodyVelocity(outside), Vector3(0.0f, 4.0f, 0.0f));
}

TEST_F(BodyOperationsTest, TraceExclusionSetOnceAndRemoved)
{
    KitBody* body = AddLooseBody(Vector3(0.0f, 0.0f, 0.0f));
    // A ray straight down through the origin, which the box at the origin blocks; true only when
    // this body is the hit.
    auto traced = [&] {
        TraceResult r{};
        return physics->LineTrace(Vector3(0.0f, 5.0f, 0.0f), Vector3(0.0f, -5.0f, 0.0f), r) && r.body == body;
    };
    ASSERT_TRUE(traced());
    PhysicsWorld::RemoveHavokBodyFromIS(body, true);
    // Removing twice leaves the value at 1 rather than changing it.
    PhysicsWorld::RemoveHavokBodyFromIS(body, true);
    EXPECT_EQ(body->GetProperty(KIT_PROPERTY_NO_TRACE), 1u);
    EXPECT_FALSE(traced());
    // false removes the property entirely, not just sets it to 0.
    PhysicsWorld::RemoveHavokBodyFromIS(body, false);
    EXPECT_FALSE(body->HasProperty(KIT_PROPERTY_NO_TRACE));
    EXPECT_TRUE(traced());
    // An exclusion the body already has keeps its value.
    body->SetProperty(KIT_PROPERTY_NO_TRACE, 5);
    PhysicsWorld::RemoveHavokBodyFromIS(body, true);
    EXPECT_EQ(body->GetProperty(KIT_PROPERTY_NO_TRACE), 5u);
}

TEST_F(BodyOperationsTest, HitMovesOnlyFreeBodiesInTheLevelWorld)
{
    struct Case {
        const char* name;
        int motionType;
        bool inWorld;
        bool pinned;
        bool moves;
    };
    const Case cases[] = {
        {"asleep dynamic body", KIT_MOTION_DEFAULT, true, false, true},
        {"fixed level body", KIT_MOTION_FIXED, true, false, false},
        {"pinned body", KIT_MOTION_DEFAULT, true, true, false},
        {"body outside the world", KIT_MOTION_DEFAULT, false, false, false},
    };
    float x = 0.0f;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each body sits 10 further along x so the bodies never touch.
        KitBody* body = AddLooseBody(Vector3(x += 10.0f, 20.0f, 0.0f), c.motionType, c.inWorld);
        if (c.pinned)
            body->SetPinned(true);
        // Every body starts asleep, so a body that moves must have been woken by the hit.
        body->Deactivate();
        // The strike lands 0.5 above the centre, which also spins the body.
        physics->HitPhysicObject(body, body->GetPosition() + Vector3(0.0f, 0.5f, 0.0f), Vector3(100.0f, 0.0f, 0.0f));
        Vector3 v = body->GetLinearVelocity();
        if (c.moves) {
            // The impulse of 100 on a mass of 10 gives a speed of 10.
            EXPECT_NEAR(v.x, 10.0f, 1e-3f); // impulse 100 on mass 10
            EXPECT_GT(body->GetAngularVelocity().Length(), 0.0f); // struck off the centre
            EXPECT_TRUE(body->IsActive());
        } else {
            ExpectNear(v, Vector3(0.0f, 0.0f, 0.0f), 0.0f);
        }
    }
}

TEST_F(BodyOperationsTest, BodiesLeaveTheirWorldAndAreFoundInIt)
{
    KitBody* body = AddLooseBody(Vector3(0.0f, 0.0f, 0.0f));
    EXPECT_EQ(engine.FindWorldOfBody(body), physics);
    // The test owns the returned world and deletes it at the end, after removing its body.
    PhysicsWorld* other = engine.CreateWorld(&world, 5.0f, 0.3f);
    KitBody* elsewhere = AddLooseBody(Vector3(0.0f, 0.0f, 0.0f), KIT_MOTION_DEFAULT, false);
    other->GetLevel()->GetKitWorld()->AddBody(elsewhere);
    EXPECT_EQ(engine.FindWorldOfBody(elsewhere), other);
    // RemoveBody takes the body out of its world, after which no world claims it.
    physics->RemoveBody(body);
    EXPECT_FALSE(body->IsInWorld());
    EXPECT_EQ(engine.FindWorldOfBody(body), nullptr);
    physics->RemoveBody(body); // twice is harmless
    other->RemoveBody(elsewhere);
    delete other;
}

TEST_F(BodyOperationsTest, CollisionsToAllByStrictMassRangeAndGroup)
{
    // Spheres of size 1 weigh 80; meshes of another group are left out.
    PhysicsObject* a = NewObject(1, 1.0f, Vector3(0.0f, 5.0f, 0.0f));
    PhysicsObject* b = NewObject(1, 1.0f, Vector3(10.0f, 5.0f, 0.0f));
    ASSERT_FLOAT_EQ(a->GetPhysicsBody()->GetMass(), 80.0f);
    // b at 200 lies inside the range below; a at 80 sits on its lower edge.
    b->SetMass(200.0f);

    // No mass lies strictly between 10 and 10.
    EXPECT_EQ(physics->EnableCollisionsToAll(true, 0.5f, 1.0f, 10.0f, 10.0f, 10000.0f, -1), 0);
    // The range is exclusive, so a at exactly 80 is left out and only b is counted.
    EXPECT_EQ(physics->EnableCollisionsToAll(true, 0.5f, 1.0f, 80.0f, 1000.0f, 10000.0f, -1), 1);
    EXPECT_FALSE(a->HasCollisionListener());
    EXPECT_TRUE(b->HasCollisionListener());
    // percent 0 never wins the draw.
    EXPECT_EQ(physics->EnableCollisionsToAll(true, 0.5f, 1.0f, 0.0f, 1000.0f, 0.0f, -1), 0);
    // With a group, objects of plain entities stay candidates.
    EXPECT_EQ(physics->EnableCollisionsToAll(true, 0.5f, 1.0f, 0.0f, 1000.0f, 10000.0f, 3), 2);
    EXPECT_TRUE(a->HasCollisionListener());
    // Disabling returns the number of objects switched off, here both.
    EXPECT_EQ(physics->EnableCollisionsToAll(false, 0.5f, 1.0f, 0.0f, 1000.0f, 10000.0f, -1), 2);
    EXPECT_FALSE(a->HasCollisionListener());
    EXPECT_FALSE(b->HasCollisionListener());
}

TEST_F(BodyOperationsTest, CollisionsToMeshByExactName)
{
    PhysicsObject* crate = NewObject(1, 1.0f, Vector3(0.0f, 5.0f, 0.0f));
    crate->GetEntity()->name = String("crate");
    // The match is exact and case-sensitive: a different case or a prefix finds nothing and
    // returns false.
    EXPECT_FALSE(physics->EnableCollisionsToMesh(true, "Crate", 0.5f, 5.0f));
    EXPECT_FALSE(physics->EnableCollisionsToMesh(true, "crat", 0.5f, 5.0f));
    EXPECT_FALSE(crate->HasCollisionListener());
    EXPECT_TRUE(physics->EnableCollisionsToMesh(true, "crate", 0.5f, 5.0f));
    EXPECT_TRUE(crate->HasCollisionListener());
    // Disabling by the same name also returns true and removes the listener.
    EXPECT_TRUE(physics->EnableCollisionsToMesh(false, "crate", 0.5f, 5.0f));
    EXPECT_FALSE(crate->HasCollisionListener());
}

TEST_F(BodyOperationsTest, ExplosionUpThrowsRestingObjectsOnly)
{
    // Each object is 3 from the centre, except far at 12, outside the radius of 10.
    PhysicsObject* resting = NewObject(1, 1.0f, Vector3(0.0f, 0.0f, 3.0f));
    PhysicsObject* falling = NewObject(1, 1.0f, Vector3(0.0f, 0.0f, -3.0f));
    PhysicsObject* far = NewObject(1, 1.0f, Vector3(0.0f, 0.0f, 12.0f));
    PhysicsObject* unmoved = NewObject(1, 1.0f, Vector3(3.0f, 0.0f, 0.0f));
    // Objects of type 100 are skipped by the blast, checked below against their starting velocity.
    PhysicsObject* player = NewObject(100, 1.0f, Vector3(-3.0f, 0.0f, 0.0f));
    // A body already moving downwards is not resting and is skipped.
    falling->GetPhysicsBody()->SetLinearVelocity(Vector3(0.0f, -2.0f, 0.0f));
    unmoved->flags |= PhysicsObject::FLAG_NOT_MOVED_BY_EXPLOSIONS;
    const Vector3 playerVelocity = player->GetPhysicsBody()->GetLinearVelocity();

    // One object passes: six draws, speed, z and x jitter, then spin z, y, x.
    std::vector<float> r = Draws(11, 7);
    // Deactivated first, so the blast must wake it as well as throw it.
    resting->GetPhysicsBody()->Deactivate();
    physics->ExplosionUp(Vector3(0.0f, 0.0f, 0.0f), 20.0f, 10.0f, 100.0f, 0.5f);
    EXPECT_EQ(static_cast<float>(rand() / 2147483648.0), r[6]) << "exactly six draws";

    // Speed is (1 - 3 / 10) x 20 = 14, times a random factor from 0.5 to 1.5 for a spread of 0.5.
    float speed = (1.0f - 0.3f) * 20.0f * (1.0f + (2.0f * r[0] - 1.0f) * 0.5f);
    // Each horizontal axis gets up to 5% of the speed either way, z from the second draw and x
    // from the third.
    Vector3 want(speed * (2.0f * r[2] - 1.0f) * 0.05f, speed, speed * (2.0f * r[1] - 1.0f) * 0.05f);
    ExpectNear(resting->GetPhysicsBody()->GetLinearVelocity(), want);
    ExpectNear(resting->GetPhysicsBody()->GetAngularVelocity(),
               Vector3(2.0f * r[5] - 1.0f, 2.0f * r[4] - 1.0f, 2.0f * r[3] - 1.0f));
    EXPECT_TRUE(resting->GetPhysicsBody()->IsActive());

    ExpectNear(falling->GetPhysicsBody()->GetLinearVelocity(), Vector3(0.0f, -2.0f, 0.0f), 0.0f);
    ExpectNear(far->GetPhysicsBody()->GetLinearVelocity(), Vector3(0.0f, 0.0f, 0.0f), 0.0f);
    ExpectNear(unmoved->GetPhysicsBody()->GetLinearVelocity(), Vector3(0.0f, 0.0f, 0.0f), 0.0f);
    ExpectNear(player->GetPhysicsBody()->GetLinearVelocity(), playerVelocity, 0.0f);

    // The speed never passes maxSpeed before the random factor.
    resting->GetPhysicsBody()->SetLinearVelocity(Vector3(0.0f, 0.0f, 0.0f));
    // With spread 0 the factor is 1, so the speed is min(14, 2) = 2.
    physics->ExplosionUp(Vector3(0.0f, 0.0f, 0.0f), 20.0f, 10.0f, 2.0f, 0.0f);
    EXPECT_NEAR(resting->GetPhysicsBody()->GetLinearVelocity().y, 2.0f, 1e-5f);
}

TEST_F(BodyOperationsTest, ExplosionParabolicAimsAtTheTarget)
{
    // Gravity is set here because the launch speed below depends on it.
    Level().GetKitWorld()->SetGravity(Vector3(0.0f, -19.62f, 0.0f));
    PhysicsObject* object = NewObject(1, 1.0f, Vector3(0.0f, 0.0f, 0.0f));
    KitBody* body = object->GetPhysicsBody();

    // No flight time: nothing changes and nothing is drawn.
    for (float t : {0.0f, -1.0f, std::numeric_limits<float>::quiet_NaN()}) {
        std::vector<float> r = Draws(3, 1);
        physics->ExplosionParabolic(Vector3(0.0f, 0.0f, 0.0f), t, 10.0f, Vector3(4.0f, 0.0f, 0.0f));
        // The next value from rand is still the first one, so nothing was drawn.
        EXPECT_EQ(static_cast<float>(rand() / 2147483648.0), r[0]);
        ExpectNear(body->GetLinearVelocity(), Vector3(0.0f, 0.0f, 0.0f), 0.0f);
    }

    // Four values: one scales the lift, three give the spin.
    std::vector<float> r = Draws(9, 4);
    physics->ExplosionParabolic(Vector3(0.0f, 0.0f, 0.0f), 1.0f, 10.0f, Vector3(4.0f, 0.0f, 0.0f));
    // The lift is g·t/2 = 19.62 x 1 / 2 = 9.81, the speed that lands back at the same height after
    // t, raised by up to 15% by the first draw.
    ExpectNear(body->GetLinearVelocity(), Vector3(5.0f, 9.81f * (1.0f + r[0] * 0.15f), 0.0f));
    ExpectNear(body->GetAngularVelocity(), Vector3(2.0f * r[3] - 1.0f, 2.0f * r[2] - 1.0f, 2.0f * r[1] - 1.0f));
}

TEST_F(BodyOperationsTest, RadialImpulseSkipsTheCentreAndTheRim)
{
    struct Case {
        float distance;
        bool pushed;
    };
    // Distances up to 0.001 from the centre and those at or beyond the radius of 5 are not pushed.
    const Case cases[] = {{0.0f, false}, {0.001f, false}, {0.002f, true}, {2.5f, true}, {5.0f, false}, {6.0f, false}};
    float z = 0.0f;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.distance);
        // Each case sits 20 further along z, with its own centre, so the objects stay apart.
        z += 20.0f;
        PhysicsObject* object = NewObject(1, 1.0f, Vector3(c.distance, 0.0f, z));
        Array<PhysicsObject*> list;
        list.Push(object);
        // The null entry checks that the impulse steps over an empty slot in the list.
        list.Push(nullptr);
        physics->ApplyRadialImpulse(Vector3(0.0f, 0.0f, z), 40.0f, 5.0f, list);
        Vector3 v = object->GetPhysicsBody()->GetLinearVelocity();
        if (!c.pushed) {
            ExpectNear(v, Vector3(0.0f, 0.0f, 0.0f), 0.0f);
            continue;
        }
        // Away from the centre with (1 - d / R) x strength on a mass of 80.
        EXPECT_NEAR(v.x, (1.0f - c.distance / 5.0f) * 40.0f / 80.0f, 1e-4f);
        EXPECT_NEAR(v.y, 0.0f, 1e-6f);
        EXPECT_NEAR(v.z, 0.0f, 1e-6f);
    }
}

TEST_F(BodyOperationsTest, UnderwaterOnThenOffRestoresDampingAndPlayerGravity)
{
    PhysicsObject* crate = NewObject(1, 1.0f, Vector3(0.0f, 5.0f, 0.0f));
    PhysicsObject* player = NewObject(100, 1.0f, Vector3(10.0f, 0.0f, 0.0f));
    crate->GetPhysicsBody()->SetDamping(0.2f, 0.1f);
    const Vector3 gravity = Level().GetKitWorld()->GetGravity();
    ExpectNear(player->GetGravity(), gravity, 0.0f);

    Level().MakeUnderwater(true);
    Level().MakeUnderwater(true); // a second switch changes nothing
    EXPECT_NEAR(crate->GetPhysicsBody()->GetLinearDamping(), 1.0f - 0.8f / 2.0f, 1e-6f);
    // The same rule as before, with 1.5 for angular: 1 - (1 - 0.1) / 1.5 = 0.4.
    EXPECT_NEAR(crate->GetPhysicsBody()->GetAngularDamping(), 1.0f - 0.9f / 1.5f, 1e-6f);
    // Underwater the type 100 object's own gravity is zero, while the crate follows the world's.
    ExpectNear(player->GetGravity(), Vector3(0.0f, 0.0f, 0.0f), 0.0f);
    ExpectNear(crate->GetGravity(), Level().GetKitWorld()->GetGravity(), 0.0f);

    Level().MakeUnderwater(false);
    EXPECT_NEAR(crate->GetPhysicsBody()->GetLinearDamping(), 0.2f, 1e-6f);
    EXPECT_NEAR(crate->GetPhysicsBody()->GetAngularDamping(), 0.1f, 1e-6f);
    ExpectNear(Level().GetKitWorld()->GetGravity(), gravity, 0.0f);
    // Switching off restores the world gravity and the type 100 object's gravity with it.
    ExpectNear(player->GetGravity(), gravity, 0.0f);
}
