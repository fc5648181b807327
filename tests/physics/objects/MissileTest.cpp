// Missiles: how each kind flies, sticks and bounces, what the phantom pairs
// with, the 16-bit velocity, and hit handlers that delete the missile.
#include "physics/objects/Missile.h"
#include "physics/objects/MissilePhantom.h"
#include "physics/links/PhysicsObjectScriptLink.h"

#include "physics/PhysicsObjectTestUtil.h"

#include <chrono>
#include <cmath>
#include <string>
#include <thread>

namespace {

KitBody* AddFixedBox(KitWorld& world, const Vector3& position, const Vector3& half, uint32_t filterInfo = 1)
{
    KitBodyInfo info;
    info.shape = KitShape::CreateBox(half);
    info.motionType = KIT_MOTION_FIXED;
    info.position = position;
    info.filterInfo = filterInfo;
    KitBody* body = new KitBody(info);
    world.AddBody(body);
    return body;
}

int CountMessages(const std::vector<std::string>& messages, const std::string& name)
{
    int n = 0;
    for (const std::string& m : messages)
        n += m.rfind(name + ",", 0) == 0;
    return n;
}

} // namespace

class MissileTest : public PhysicsObjectTest {
protected:
    void SetUp() override
    {
        PhysicsObjectTest::SetUp();
        Level().GetKitWorld()->SetGravity(Vector3(0.0f, 0.0f, 0.0f));
    }
    void TearDown() override
    {
        for (KitBody* b : statics) {
            if (b->IsInWorld())
                b->GetWorld()->RemoveBody(b);
            delete b;
        }
        PhysicsObjectTest::TearDown();
    }
    KitBody* Static(const Vector3& position, const Vector3& half, uint32_t filterInfo = 1)
    {
        statics.push_back(AddFixedBox(*Level().GetKitWorld(), position, half, filterInfo));
        return statics.back();
    }
    // An object of size 0.5 (half extents 0.5) at p, flying at v as a missile.
    PhysicsObject* Launch(const Vector3& p, const Vector3& v, int kind)
    {
        PhysicsObject* o = NewObject(1, 0.5f, p);
        o->SetFriction(0.5f); // bounce friction 0.1
        o->SetVelocity(v);
        o->SetMissile(kind);
        return o;
    }
    std::vector<KitBody*> statics;
};

TEST_F(MissileTest, KindsSetFlagsAndElasticityAndPlayersGetNone)
{
    struct Case {
        int kind;
        uint8_t flags;
        float elasticity;
    };
    const Case cases[] = {{0, 8, 1.0f},  {1, 12, 1.0f}, {2, 1, 1.0f},  {3, 24, 1.0f},
                          {4, 33, 1.5f}, {5, 65, 0.0f}, {6, 0, 0.0f},  {7, 0, 1.0f}, {-1, 0, 1.0f}};
    for (const Case& c : cases) {
        PhysicsObject* o = Launch(Vector3(0.0f, 20.0f * c.kind, 0.0f), Vector3(1.0f, 0.0f, 0.0f), c.kind);
        ASSERT_NE(o->missile, nullptr) << c.kind;
        EXPECT_EQ(o->missile->GetFlight().flags, c.flags) << c.kind;
        EXPECT_FLOAT_EQ(o->missile->GetElasticity(), c.elasticity) << c.kind;
        EXPECT_TRUE(o->GetPhysicsBody()->IsKeyframed()) << c.kind;
        EXPECT_NEAR(o->GetVelocity().x, 1.0f, 0.01f) << c.kind;
    }
    // ENTITY.PO_SetMissile's road replaces the missile.
    PhysicsObject* scripted = Launch(Vector3(0.0f, 0.0f, 40.0f), Vector3(1.0f, 0.0f, 0.0f), 0);
    PhysicsObjectScriptLink::Get()->SetMissile(scripted, 2);
    ASSERT_NE(scripted->missile, nullptr);
    EXPECT_EQ(scripted->missile->GetFlight().flags, 1);
    PhysicsObject* player = NewObject(100, 1.0f, Vector3(50.0f, 0.0f, 0.0f));
    player->SetMissile(0);
    EXPECT_EQ(player->missile, nullptr);
}

TEST_F(MissileTest, VelocityIsKeptInSixteenBitsPerAxis)
{
    struct Case {
        float in;
        int16_t word;
    };
    const Case cases[] = {{200.0f, 32767}, {-200.0f, -32768}, {1.0f, 172}, {-1.0f, -172}, {NAN, 0}, {0.0f, 0}};
    for (const Case& c : cases) {
        MissileFlight f;
        Missile::StoreVelocity(f, Vector3(c.in, 0.0f, 0.0f));
        EXPECT_EQ(f.velocity[0], c.word) << c.in;
        EXPECT_FLOAT_EQ(Missile::ReadVelocity(f).x, c.word / Missile::kVelocityScale) << c.in;
    }
}

// Kind 0 meets a wall: it stops where its box touches the wall, sticks,
// reports once and stays, keeping the velocity it had.
TEST_F(MissileTest, StickingMissileStopsAtTheWallAndReportsOnce)
{
    Static(Vector3(3.0f, 0.0f, 0.0f), Vector3(0.1f, 5.0f, 5.0f));
    PhysicsObject* o = Launch(Vector3(0.0f, 0.0f, 0.0f), Vector3(20.0f, 0.0f, 0.0f), 0);
    o->EnableCollisions(true, 0.0f, 0.0f, 0.0f);
    for (int i = 0; i < 20; ++i)
        Step();
    const Missile& m = *o->missile;
    EXPECT_EQ(m.GetFlight().flags & Missile::FLAG_STUCK, Missile::FLAG_STUCK);
    EXPECT_NEAR(m.GetFlight().position.x, 2.4f, 0.01f);
    EXPECT_NEAR(o->GetPhysicsBody()->GetPosition().x, 2.4f, 0.01f);
    EXPECT_EQ(CountMessages(Messages(), "COLLISION_WITH_OTHER_ENTITY"), 1);
    EXPECT_NEAR(o->GetVelocity().x, 20.0f, 0.01f);
    for (int i = 0; i < 5; ++i)
        Step();
    EXPECT_NEAR(o->GetPhysicsBody()->GetPosition().x, 2.4f, 0.01f);
    EXPECT_EQ(CountMessages(Messages(), "COLLISION_WITH_OTHER_ENTITY"), 1);
}

// Kind 2 resting on a floor and moving down at 10: the normal part comes
// back 1.01 times as fast, less the bounce friction 0.1, so 9.09 up; the
// rest of the piece then adds its fall.
TEST_F(MissileTest, BouncingMissileLeavesTheFloorAtNinePointOhNine)
{
    Static(Vector3(0.0f, -0.1f, 0.0f), Vector3(5.0f, 0.1f, 5.0f));
    PhysicsObject* o = Launch(Vector3(0.0f, 0.5005f, 0.0f), Vector3(0.0f, -10.0f, 0.0f), 2);
    Missile& m = *o->missile;
    EXPECT_FLOAT_EQ(m.GetBounceFriction(), 0.1f);
    ASSERT_TRUE(m.Step(22));
    EXPECT_NEAR(m.GetVelocity().y, 9.09f - Missile::kGravity * 0.022f, 0.01f);
    EXPECT_NEAR(m.GetFlight().position.y, 0.5005f + 9.09f * 0.022f, 0.01f);
    EXPECT_EQ(m.GetFlight().flightTime, 22);
}

// Kind 1 flies straight, nose first, for 200 ms and then falls.
TEST_F(MissileTest, FacingMissileFallsAfterTwoHundredMilliseconds)
{
    PhysicsObject* o = Launch(Vector3(0.0f, 0.0f, 0.0f), Vector3(10.0f, 0.0f, 0.0f), 1);
    Missile& m = *o->missile;
    for (int i = 0; i < 10; ++i)
        ASSERT_TRUE(m.Step(22));
    EXPECT_EQ(m.GetFlight().flightTime, 220);
    EXPECT_EQ(m.GetVelocity().y, 0.0f);
    EXPECT_NEAR(o->GetPhysicsBody()->GetPosition().x, 2.2f, 0.01f);
    const Vector3 nose = o->GetPhysicsBody()->RotateToWorld(Vector3(0.0f, 0.0f, 1.0f));
    EXPECT_NEAR(nose.x, 1.0f, 1e-4f);
    // The fall is added after each piece's move.
    ASSERT_TRUE(m.Step(22));
    EXPECT_LT(m.GetVelocity().y, -0.5f);
    ASSERT_TRUE(m.Step(22));
    EXPECT_LT(o->GetPhysicsBody()->GetPosition().y, 0.0f);
}

TEST_F(MissileTest, LongStepsRunInPiecesOfAtMostTwentyFiveMilliseconds)
{
    PhysicsObject* o = Launch(Vector3(0.0f, 0.0f, 0.0f), Vector3(10.0f, 0.0f, 0.0f), 2);
    Missile& m = *o->missile;
    ASSERT_TRUE(m.Advance(m.GetFlight(), 30));
    EXPECT_EQ(m.GetFlight().flightTime, 30);
    EXPECT_EQ(m.GetFlight().piece, 15);
    EXPECT_NEAR(m.GetFlight().position.x, 0.3f, 1e-3f);
    // Two pieces of 15 ms of fall, each added at the end of its piece.
    EXPECT_NEAR(m.GetVelocity().y, -Missile::kGravity * 0.030f, 0.01f);
}

// In its first 50 ms the missile does not pair with bodies whose filter
// info is exactly 6 or 23 that it starts to overlap then.
TEST_F(MissileTest, EarlyFlightIgnoresFilterSixAndTwentyThree)
{
    struct Case {
        uint32_t filterInfo;
        bool passes;
    };
    const Case cases[] = {{6, true}, {23, true}, {1, false}};
    float z = 0.0f;
    for (const Case& c : cases) {
        // Its face at 0.7: out of the missile's box at the start, within the
        // first step's sweep (0.5 + 0.44).
        Static(Vector3(0.8f, 0.0f, z), Vector3(0.1f, 1.0f, 1.0f), c.filterInfo);
        PhysicsObject* o = Launch(Vector3(0.0f, 0.0f, z), Vector3(20.0f, 0.0f, 0.0f), 0);
        Missile& m = *o->missile;
        ASSERT_TRUE(m.Step(22));
        EXPECT_NEAR(m.GetFlight().position.x, c.passes ? 0.44f : 0.2f, 0.01f) << c.filterInfo;
        z += 10.0f;
    }
}

TEST_F(MissileTest, SetPositionReportsABlockedPointButKeepsIt)
{
    Static(Vector3(5.0f, 0.0f, 0.0f), Vector3(1.0f, 1.0f, 1.0f));
    PhysicsObject* o = Launch(Vector3(0.0f, 0.0f, 0.0f), Vector3(0.0f, 0.0f, 0.0f), 0);
    Missile& m = *o->missile;
    EXPECT_TRUE(m.SetPosition(Vector3(0.0005f, 0.0f, 0.0f)));
    EXPECT_EQ(m.GetFlight().position.x, 0.0f);
    EXPECT_FALSE(m.SetPosition(Vector3(5.0f, 0.0f, 0.0f)));
    EXPECT_EQ(m.GetFlight().position.x, 5.0f);
    // The next step's position fix puts it back where it was free.
    ASSERT_TRUE(m.Step(22));
    EXPECT_EQ(m.GetFlight().position.x, 0.0f);
}

TEST_F(MissileTest, RemovedBodyNeitherStepsNorPredicts)
{
    PhysicsObject* o = Launch(Vector3(0.0f, 0.0f, 0.0f), Vector3(10.0f, 0.0f, 0.0f), 2);
    o->Enable(false);
    ASSERT_TRUE(o->missile->Step(22));
    world.frameCounter += 5;
    o->missile->Update();
    EXPECT_EQ(o->missile->GetFlight().flightTime, 0);
    EXPECT_EQ(o->GetPhysicsBody()->GetPosition().x, 0.0f);
}

TEST_F(MissileTest, VelocityAndDampingReachTheMissileThroughTheObject)
{
    PhysicsObject* o = Launch(Vector3(0.0f, 0.0f, 0.0f), Vector3(0.0f, 0.0f, 0.0f), 6);
    o->SetVelocity(Vector3(10.0f, 0.0f, 0.0f));
    o->missile->AddVelocity(Vector3(0.0f, 0.0f, 5.0f));
    EXPECT_NEAR(o->GetVelocity().x, 10.0f, 0.01f);
    EXPECT_NEAR(o->GetVelocity().z, 5.0f, 0.01f);
    o->SetLinearDamping(10.0f);
    ASSERT_TRUE(o->missile->Step(20));
    // A damped piece moves at v x (1 - 20 x 10 / 1000).
    EXPECT_NEAR(o->missile->GetFlight().position.x, 10.0f * 0.8f * 0.02f, 1e-3f);
}

// A hit handler may delete the missile's entity or give the object a new
// missile while its sweep runs: the sweep stops at once, and the world step
// goes on with the other missiles.
TEST_F(MissileTest, HitHandlerMayDeleteTheMissile)
{
    Static(Vector3(1.0f, 0.0f, 0.0f), Vector3(0.1f, 5.0f, 50.0f));
    PhysicsObject* doomed = Launch(Vector3(0.0f, 0.0f, 0.0f), Vector3(20.0f, 0.0f, 0.0f), 2);
    PhysicsObject* renewed = Launch(Vector3(0.0f, 0.0f, 10.0f), Vector3(20.0f, 0.0f, 0.0f), 2);
    PhysicsObject* other = Launch(Vector3(0.0f, 0.0f, 20.0f), Vector3(20.0f, 0.0f, 0.0f), 2);
    for (PhysicsObject* o : {doomed, renewed, other})
        o->EnableCollisions(true, 0.0f, 0.0f, 0.0f);
    static World* target;
    static Entity* doomedEntity;
    static PhysicsObject* renewedObject;
    static int calls;
    target = &world;
    doomedEntity = doomed->GetEntity();
    renewedObject = renewed;
    calls = 0;
    // The first report (the first object's) deletes its entity, the second
    // replaces the reporting missile.
    gScript.RegisterFunction("OnHit", [](lua_State*) -> int {
        if (++calls == 1) {
            delete doomedEntity->physicsObject;
            doomedEntity->physicsObject = nullptr;
            target->DestroyEntity(doomedEntity);
        } else if (calls == 2) {
            renewedObject->SetMissile(6);
        }
        return 0;
    });
    gScript.DoString("local record = Game_GetMsg\n"
                     "function Game_GetMsg(name, ...) record(name, unpack(arg)); OnHit() end");
    for (int i = 0; i < 3; ++i)
        Step();
    EXPECT_EQ(CountMessages(Messages(), "COLLISION_WITH_OTHER_ENTITY"), 3);
    ASSERT_NE(renewed->missile, nullptr);
    EXPECT_EQ(renewed->missile->GetFlight().flags, 0);
    ASSERT_NE(other->missile, nullptr);
    EXPECT_LT(other->missile->GetVelocity().x, 0.0f);
}

// Between physics steps the body shows where the missile will be after the
// time passed on the frame timer; after a stall of more than 500 ms it shows
// one millisecond of flight. The missile's own flight state stays put.
TEST_F(MissileTest, FramePredictionFollowsTheTimerAndShowsOneMillisecondAfterAStall)
{
    struct Case {
        int waitMs;
        float minAhead;
        float maxAhead;
    };
    // At 10 per second: 600 ms -> 1 ms -> 0.01 ahead; 40 ms -> at least 0.4.
    for (const Case& c : {Case{600, 0.0099f, 0.0101f}, Case{40, 0.399f, 5.0f}}) {
        PhysicsObject* o = Launch(Vector3(0.0f, 0.0f, 5.0f * c.waitMs), Vector3(10.0f, 0.0f, 0.0f), 6);
        o->SetLinearDamping(0.0f);
        Missile& m = *o->missile;
        const auto stepped = std::chrono::steady_clock::now();
        ASSERT_TRUE(m.Step(22));
        const MissileFlight before = m.GetFlight();
        // No prediction in the frame that stepped.
        m.Update();
        EXPECT_EQ(o->GetPhysicsBody()->GetPosition().x, before.position.x) << c.waitMs;

        ++world.frameCounter;
        std::this_thread::sleep_for(std::chrono::milliseconds(c.waitMs));
        m.Update();
        const auto waited = std::chrono::steady_clock::now() - stepped;
        const float ahead = o->GetPhysicsBody()->GetPosition().x - before.position.x;
        if (c.waitMs < 500 && waited > std::chrono::milliseconds(500)) {
            // A loaded machine slept past the stall limit: the frame shows
            // either the time gone by or the one millisecond of a stall.
            EXPECT_GE(ahead, 0.0099f) << c.waitMs;
        } else {
            EXPECT_GE(ahead, c.minAhead) << c.waitMs;
            EXPECT_LE(ahead, c.maxAhead) << c.waitMs;
        }
        EXPECT_EQ(m.GetFlight().position.x, before.position.x) << c.waitMs;
        EXPECT_EQ(m.GetFlight().flightTime, 22) << c.waitMs;
    }
}
