// A physics object in time: capped impulses, the per-frame update, the work
// after each step, the wall check and the position repair.
#include "engine/Engine.h"
#include "physics/movement/PhysicsObjectFrameTime.h"

#include "physics/PhysicsObjectTestUtil.h"

#include <cmath>
#include <limits>

namespace {

// Impulse through the centre: velocity changes by J / m. Velocities are read
// without stepping the world.
float VelocityX(PhysicsObject* o)
{
    return o->GetPhysicsBody()->GetLinearVelocity().x;
}

void ExpectVelocity(PhysicsObject* o, const Vector3& v)
{
    const Vector3 got = o->GetPhysicsBody()->GetLinearVelocity();
    EXPECT_NEAR(got.x, v.x, 1e-4f);
    EXPECT_NEAR(got.y, v.y, 1e-4f);
    EXPECT_NEAR(got.z, v.z, 1e-4f);
}

} // namespace

TEST_F(PhysicsObjectTest, ImpulseCapAppliesNowAndQueuesTheRest)
{
    struct Case {
        const char* what;
        int kind;
        float mass;
        double timeScale;
        float impulse;
        float now;   // velocity change at once
        int steps;   // steps until the queue is empty
        float total; // velocity change in all
    };
    const Case cases[] = {
        {"light, under the cap", 1, 10.0f, 1.0, 400.0f, 40.0f, 0, 40.0f},
        {"light, 700 as 500 + 200", 1, 10.0f, 1.0, 700.0f, 50.0f, 1, 70.0f},
        {"light, 9000 as ten steps of 500", 1, 10.0f, 1.0, 9000.0f, 50.0f, 9, 500.0f},
        {"heavy: the cap grows above 80", 1, 160.0f, 1.0, 3000.0f, 1000.0f / 160.0f, 2, 3000.0f / 160.0f},
        {"player at time scale 2.0", 100, 80.0f, 2.0, 500.0f, 250.0f / 80.0f, 1, 500.0f / 80.0f},
    };
    Engine host;
    gEngine = &host;
    for (const Case& c : cases) {
        host.timeScale = c.timeScale;
        PhysicsObject* o = NewObject(c.kind, 1.0f);
        // A player's controller moves it by its own rules: the body alone here.
        DestroyPlayerController(o->controller);
        o->controller = nullptr;
        o->SetPinned(false);
        o->SetMass(c.mass);
        o->ApplyImpulse(Vector3(c.impulse, 0.0f, 0.0f), nullptr);
        EXPECT_NEAR(VelocityX(o), c.now, 1e-3f) << c.what;
        int steps = 0;
        while (o->pendingImpulses && steps < 20) {
            o->ApplyPendingImpulses();
            ++steps;
        }
        EXPECT_EQ(steps, c.steps) << c.what;
        EXPECT_NEAR(VelocityX(o), c.total, 1e-3f) << c.what;
    }
    gEngine = nullptr;
}

TEST_F(PhysicsObjectTest, QueuedImpulsesGoWithTheStepsAndStopAtAPinnedBody)
{
    Level().GetKitWorld()->SetGravity(Vector3(0.0f, 0.0f, 0.0f));
    PhysicsObject* o = NewObject(1, 1.0f);
    o->SetMass(10.0f);
    o->ApplyImpulse(Vector3(0.0f, 0.0f, 9000.0f), nullptr);
    // The queue empties over nine physics steps.
    for (int i = 0; i < 9; ++i) {
        ASSERT_TRUE(o->pendingImpulses) << i;
        Step();
    }
    EXPECT_EQ(o->pendingImpulses, nullptr);
    EXPECT_NEAR(o->GetPhysicsBody()->GetLinearVelocity().z, 500.0f, 0.5f);

    PhysicsObject* pinned = NewObject(1, 1.0f, Vector3(0.0f, 50.0f, 0.0f));
    pinned->SetMass(10.0f);
    pinned->ApplyImpulse(Vector3(0.0f, 0.0f, 9000.0f), nullptr);
    pinned->SetPinned(true);
    pinned->ApplyImpulse(Vector3(0.0f, 0.0f, 100.0f), nullptr);
    Step();
    EXPECT_EQ(pinned->pendingImpulses, nullptr);
}

TEST_F(PhysicsObjectTest, HitTurnsTheSpinAroundAndLimitsIt)
{
    Level().GetKitWorld()->SetGravity(Vector3(0.0f, 0.0f, 0.0f));
    PhysicsObject* o = NewObject(1, 1.0f);
    o->SetMass(10.0f);
    o->SetFreedomOfRotation(3, 1.0f);
    // An off-centre push spins the resting body; the hit leaves it spinning back.
    o->Hit(Vector3(0.0f, 1.0f, 0.0f), Vector3(100.0f, 0.0f, 0.0f));
    const Vector3 w = o->GetAngularVelocity();
    EXPECT_NEAR(w.z, 25.0f, 0.01f); // -(r x J) / I = -(-100) / 4
    o->StopAngularMotion();
    o->Hit(Vector3(0.0f, 1.0f, 0.0f), Vector3(400.0f, 0.0f, 0.0f));
    EXPECT_NEAR(o->GetAngularVelocity().Length(), 30.0f, 0.01f);
}

TEST_F(PhysicsObjectTest, UpdateWritesTheBodyBackToTheEntity)
{
    PhysicsObject* o = NewObject(1, 1.0f, Vector3(1.0f, 20.0f, 1.0f));
    Entity* e = o->GetEntity();
    for (int i = 0; i < 30; ++i)
        Step();
    physics->UpdateObjects(0);
    EXPECT_LT(e->position.y, 19.0f);
    EXPECT_FLOAT_EQ(e->position.y, o->GetPosition().y);

    // A steered object follows its entity instead.
    o->flags |= PhysicsObject::FLAG_ENTITY_STEERED;
    e->SetPosition(Vector3(7.0f, 8.0f, 9.0f));
    physics->UpdateObjects(0);
    EXPECT_FLOAT_EQ(o->GetPosition().x, 7.0f);
    EXPECT_FLOAT_EQ(o->GetPosition().y, 8.0f);
    EXPECT_FLOAT_EQ(e->position.y, 8.0f);
}

// IN_DEATH_ZONE goes out from inside the walk over the active objects; its
// handler may destroy entities, this one's and others'.
TEST_F(PhysicsObjectTest, DeathZoneHandlerMayDestroyEntities)
{
    PhysicsObject* a = NewObject(1, 1.0f, Vector3(0.0f, 0.0f, 0.0f));
    PhysicsObject* b = NewObject(1, 1.0f, Vector3(0.0f, 0.0f, 20.0f));
    PhysicsObject* c = NewObject(1, 1.0f, Vector3(0.0f, 0.0f, 40.0f));
    for (PhysicsObject* o : {a, b, c})
        o->GetPhysicsBody()->SetPosition(o->GetPhysicsBody()->GetPosition() + Vector3(10001.0f, 0.0f, 0.0f));
    Entity* kept = c->GetEntity();
    kept->deathZoneTest = 1;
    static World* target;
    static Entity* doomed[2];
    target = &world;
    doomed[0] = a->GetEntity();
    doomed[1] = b->GetEntity();
    gScript.RegisterFunction("DestroyDoomed", [](lua_State*) -> int {
        for (Entity*& e : doomed) {
            if (e) {
                delete e->physicsObject;
                e->physicsObject = nullptr;
                target->DestroyEntity(e);
                e = nullptr;
            }
        }
        return 0;
    });
    gScript.DoString("local record = Game_GetMsg\n"
                     "function Game_GetMsg(name, ...) record(name, unpack(arg)); DestroyDoomed() end");
    physics->UpdateObjects(0);
    // The first report destroyed two of the three; the survivor still reports.
    int reports = 0;
    for (const std::string& m : Messages())
        reports += m.rfind("IN_DEATH_ZONE,", 0) == 0;
    EXPECT_EQ(reports, 2);
    EXPECT_EQ(kept->deathZoneTest, 0);
    ASSERT_EQ(Level().pendingRemovals.Count(), 1);
    EXPECT_EQ(Level().pendingRemovals[0], c->GetPhysicsBody());
}

TEST_F(PhysicsObjectTest, WallCheckPutsAPlayerBackWhereItWas)
{
    KitBody* wall = new KitBody([] {
        KitBodyInfo info;
        info.shape = KitShape::CreateBox(Vector3(0.1f, 5.0f, 5.0f));
        info.motionType = KIT_MOTION_FIXED;
        info.position = Vector3(2.0f, 0.0f, 0.0f);
        return info;
    }());
    Level().GetKitWorld()->AddBody(wall);
    PhysicsObject* player = NewObject(100, 1.0f);
    DestroyPlayerController(player->controller);
    player->controller = nullptr;
    Level().GetKitWorld()->SetGravity(Vector3(0.0f, 0.0f, 0.0f));
    const Vector3 start = player->GetPhysicsBody()->GetPosition();
    world.frameCounter = 10;
    player->PreventWallPassing(player->GetEntity()); // records frame 10 only
    // Through the wall between two frames.
    player->GetPhysicsBody()->SetPosition(start + Vector3(4.0f, 0.0f, 0.0f));
    player->GetPhysicsBody()->SetLinearVelocity(Vector3(200.0f, 0.0f, 0.0f));
    world.frameCounter = 11;
    player->PreventWallPassing(player->GetEntity());
    EXPECT_NEAR((player->GetPhysicsBody()->GetPosition() - start).Length(), 0.0f, 1e-5f);
    EXPECT_EQ(player->GetPhysicsBody()->GetLinearVelocity().Length(), 0.0f);
    // After a gap of a frame the check only records the frame.
    player->GetPhysicsBody()->SetPosition(start + Vector3(4.0f, 0.0f, 0.0f));
    world.frameCounter = 13;
    player->PreventWallPassing(player->GetEntity());
    EXPECT_NEAR(player->GetPhysicsBody()->GetPosition().x, start.x + 4.0f, 1e-5f);
    Level().GetKitWorld()->RemoveBody(wall);
    delete wall;
}

TEST_F(PhysicsObjectTest, InvalidPositionIsRepairedAtTheEntityInTheWorld)
{
    PhysicsObject* o = NewObject(1, 1.0f, Vector3(3.0f, 4.0f, 5.0f));
    EXPECT_FALSE(o->CheckPosition());
    o->GetPhysicsBody()->SetPosition(Vector3(1e30f, 0.0f, 0.0f));
    EXPECT_FALSE(o->CheckPosition());
    for (float bad : {std::numeric_limits<float>::infinity(), std::numeric_limits<float>::quiet_NaN()}) {
        o->GetPhysicsBody()->SetPosition(Vector3(bad, 0.0f, 0.0f));
        EXPECT_TRUE(o->CheckPosition());
        const Vector3 p = o->GetPosition();
        EXPECT_NEAR(p.x, 3.0f, 0.05f);
        EXPECT_NEAR(p.y, 4.0f, 0.05f);
        EXPECT_NEAR(p.z, 5.0f, 0.05f);
        EXPECT_TRUE(o->IsEnabled());
        Step();
        EXPECT_TRUE(o->GetPhysicsBody()->GetPosition().IsValid());
    }
}

TEST(PlayerFrameTime, MillisecondsRoundUpAndOverflowToThirty)
{
    struct Case {
        uint8_t saved;
        float seconds;
        uint8_t expected;
    };
    for (const Case& c : {Case{0, 0.016f, 17}, Case{0, 0.02f, 20}, Case{250, 0.010f, 30}, Case{245, 0.010f, 255},
                          Case{3, 0.0f, 3}, Case{5, -0.5f, 30}, Case{7, std::numeric_limits<float>::quiet_NaN(), 7}}) {
        float remainder = 0.0f;
        EXPECT_EQ(AddPlayerFrameTime(remainder, c.saved, c.seconds), c.expected) << c.seconds;
        EXPECT_LE(remainder, 0.0f) << c.seconds;
    }
    // The remainder carries: five frames of 0.0167 s.
    float remainder = 0.0f;
    const uint8_t expected[] = {17, 17, 17, 16, 17};
    for (uint8_t ms : expected)
        EXPECT_EQ(AddPlayerFrameTime(remainder, 0, 0.0167f), ms);
}

TEST_F(PhysicsObjectTest, MonsterKeepsItsMoveVelocityAndDampsTheRest)
{
    Level().GetKitWorld()->SetGravity(Vector3(0.0f, 0.0f, 0.0f));
    PhysicsObject* monster = NewObject(2, 1.0f);
    monster->flags |= PhysicsObject::FLAG_MONSTER;
    monster->monsterAlwaysOnFloor = 1;
    monster->monsterMoveVelocity = Vector3(5.0f, 0.0f, 0.0f);
    monster->PostStepUpdate(1.0f / 45.0f);
    EXPECT_EQ(monster->monsterOnFloor, 1);
    ExpectVelocity(monster, Vector3(5.0f, 0.0f, 0.0f));
    // A push of 10 beyond the move velocity loses 5% per step; with no
    // vertical gravity so does a fall.
    monster->GetPhysicsBody()->SetLinearVelocity(Vector3(15.0f, -2.0f, 0.0f));
    monster->PostStepUpdate(1.0f / 45.0f);
    ExpectVelocity(monster, Vector3(14.5f, -1.9f, 0.0f));
    // A flying monster's velocity is its own.
    monster->flags |= PhysicsObject::FLAG_FLYING;
    monster->GetPhysicsBody()->SetLinearVelocity(Vector3(15.0f, -2.0f, 0.0f));
    monster->PostStepUpdate(1.0f / 45.0f);
    ExpectVelocity(monster, Vector3(15.0f, -2.0f, 0.0f));
}

TEST_F(PhysicsObjectTest, GrenadeBouncesOffAWallItCrossedInAFrame)
{
    KitBody* wall = new KitBody([] {
        KitBodyInfo info;
        info.shape = KitShape::CreateBox(Vector3(0.1f, 5.0f, 5.0f));
        info.motionType = KIT_MOTION_FIXED;
        info.position = Vector3(2.0f, 0.0f, 0.0f);
        return info;
    }());
    Level().GetKitWorld()->AddBody(wall);
    PhysicsObject* grenade = NewObject(1, 0.1f);
    grenade->flags |= PhysicsObject::FLAG_GRENADE;
    grenade->EnableCollisions(true, 0.0f, 0.0f, 0.0f);
    // The entity stays where the last frame left it; the body went on.
    grenade->GetPhysicsBody()->SetPosition(Vector3(4.0f, 0.0f, 0.0f));
    grenade->GetPhysicsBody()->SetLinearVelocity(Vector3(30.0f, 0.0f, 0.0f));
    grenade->Update();
    // Mirrored at the wall face (x = 1.9), velocity turned and scaled by 1.6 - friction.
    EXPECT_NEAR(grenade->GetPosition().x, -0.2f, 1e-3f);
    ExpectVelocity(grenade, Vector3(-30.0f * (1.6f - grenade->GetFriction()), 0.0f, 0.0f));
    ASSERT_EQ(Messages().size(), 1u);
    EXPECT_EQ(Messages()[0].rfind("COLLISION_WITH_OTHER_ENTITY,", 0), 0u) << Messages()[0];
    // A grenade whose entity is where its body is casts nothing.
    grenade->Update();
    EXPECT_EQ(Messages().size(), 1u);
    Level().GetKitWorld()->RemoveBody(wall);
    delete wall;
}
