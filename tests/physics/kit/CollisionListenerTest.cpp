/*
 * Tests havokCollisionListener with a replaceable clock. Reports are limited to one per interval
 * and need a speed threshold. A flood of contact points makes the listener refuse contacts. Only
 * bodies owned by model entities report, and the message text has a fixed form. A real world step
 * must deliver contacts to a listener. HavokErrorHandler is also checked: it strips paths and
 * silences messages by file name and line.
 */
#include "physics/kit/HavokErrorHandler.h"
#include "physics/kit/KitContactEvent.h"
#include "physics/kit/KitWorld.h"
#include "physics/world/havokCollisionListener.h"

#include "physics/PhysicsTestUtil.h"

namespace {

// The listener reads time from this instead of the real clock, so each interval is set exactly by
// bumping gFakeNow.
double gFakeNow = 100.0;
double FakeClock()
{
    return gFakeNow;
}

class CollisionListenerTest : public ScriptedTest {
protected:
    // The indices 4, 5 and 6 are what the messages show for the owner entity and the other entity.
    void SetUp() override
    {
        ScriptedTest::SetUp();
        havokCollisionListener::SetClock(&FakeClock);
        gFakeNow = 100.0;
        model.index = 4;
        plain.index = 5;
        wall.index = 6;
    }
    void TearDown() override
    {
        // The fake clock is cleared so it does not outlive the test.
        havokCollisionListener::SetClock(nullptr);
        ScriptedTest::TearDown();
    }
    // Only the first point is filled. Its position (1,2,3) and normal (0,1,0) show up in the
    // message, with the normal negated to -0,-1,-0.
    KitContactEvent Event(KitBody* a, KitBody* b, int points)
    {
        KitContactEvent e{};
        e.body = a;
        e.other = b;
        e.pointCount = points;
        e.points[0].position = Vector3(1.0f, 2.0f, 3.0f);
        e.points[0].normal = Vector3(0.0f, 1.0f, 0.0f);
        return e;
    }
    Entity model{ENTITY_MODEL};
    Entity plain;
    Entity wall{ENTITY_WORLDMESH};
};

} // namespace

TEST_F(CollisionListenerTest, ReportsOncePerIntervalAndOnlyForModels)
{
    KitBody* body = MakeBox(Vector3(0.0f, 0.0f, 0.0f));
    body->SetProperty(KIT_PROPERTY_OWNER, reinterpret_cast<uintptr_t>(&model));
    body->SetLinearVelocity(Vector3(0.0f, -3.0f, 0.0f));
    KitBodyInfo fixedInfo;
    fixedInfo.shape = KitShape::CreateBox(Vector3(5.0f, 1.0f, 5.0f));
    fixedInfo.motionType = KIT_MOTION_FIXED;
    KitBody* floor = new KitBody(fixedInfo);
    floor->SetProperty(KIT_PROPERTY_OWNER, reinterpret_cast<uintptr_t>(&wall));
    // The timing below shows the interval is 0.5 s and the speed threshold is 2. The listener
    // registers itself on the body.
    auto* listener = new havokCollisionListener(body, 0.5f, 2.0f, 100.0f);
    ASSERT_EQ(body->GetCollisionListeners().size(), 1u);

    // At 100.0 the first contact reports. At 100.1 it is within 0.5 s and is dropped. At 100.6 it
    // reports again, which makes two messages.
    listener->ContactProcess(Event(body, floor, 1));
    gFakeNow += 0.1;
    listener->ContactProcess(Event(body, floor, 1));
    gFakeNow += 0.5;
    // Against a fixed body only the listener's own speed counts: 3 >= 2.
    listener->ContactProcess(Event(body, floor, 2));
    std::vector<std::string> msgs = Messages();
    ASSERT_EQ(msgs.size(), 2u);
    // The message prefix holds the owner index 4, the point 1,2,3, the negated normal, then the
    // other body's owner index 6.
    EXPECT_EQ(msgs[0].rfind("COLLISION_WITH_OTHER_ENTITY,4,1,2,3,-0,-1,-0,6,", 0), 0u) << msgs[0];

    // Too slow, and a flood of points, report nothing; the flood refuses contacts.
    gFakeNow += 1.0;
    body->SetLinearVelocity(Vector3(0.0f, -1.0f, 0.0f));
    listener->ContactProcess(Event(body, floor, 1));
    // 211 points sets rejectContacts. The next ordinary contact clears it and, at speed 3 a full
    // second after the last report, adds the third message.
    listener->ContactProcess(Event(body, floor, 211));
    EXPECT_EQ(listener->rejectContacts, 1);
    body->SetLinearVelocity(Vector3(0.0f, -3.0f, 0.0f));
    listener->ContactProcess(Event(body, floor, 3));
    EXPECT_EQ(listener->rejectContacts, 0);
    EXPECT_EQ(Messages().size(), 3u);

    // A plain entity without a physics object does not report.
    body->SetProperty(KIT_PROPERTY_OWNER, reinterpret_cast<uintptr_t>(&plain));
    gFakeNow += 1.0;
    listener->ContactProcess(Event(body, floor, 1));
    EXPECT_EQ(Messages().size(), 3u);

    // The body's deletion takes the listener with it.
    delete body;
    delete floor;
}

// The floor's top face sits at y=0 and the box starts at y=1 with no velocity, so it falls on the
// floor within the 45 steps (one second).
TEST_F(CollisionListenerTest, ContactsOfAStepReachTheListener)
{
    KitWorldInfo info;
    KitWorld world(info);
    KitBodyInfo fixedInfo;
    fixedInfo.shape = KitShape::CreateBox(Vector3(5.0f, 1.0f, 5.0f));
    fixedInfo.motionType = KIT_MOTION_FIXED;
    fixedInfo.position = Vector3(0.0f, -1.0f, 0.0f);
    KitBody* floor = new KitBody(fixedInfo);
    floor->SetProperty(KIT_PROPERTY_OWNER, reinterpret_cast<uintptr_t>(&wall));
    KitBody* box = MakeBox(Vector3(0.0f, 1.0f, 0.0f));
    box->SetProperty(KIT_PROPERTY_OWNER, reinterpret_cast<uintptr_t>(&model));
    // With a 10 s interval, only the first contact of the simulated second reports. The listener
    // is deleted with the box.
    new havokCollisionListener(box, 10.0f, 0.5f, 100.0f);
    world.AddBody(floor);
    world.AddBody(box);
    for (int i = 0; i < 45; ++i)
        world.Step(1.0f / 45.0f);
    std::vector<std::string> msgs = Messages();
    ASSERT_EQ(msgs.size(), 1u);
    EXPECT_EQ(msgs[0].rfind("COLLISION_WITH_OTHER_ENTITY,4,", 0), 0u);
    EXPECT_NE(msgs[0].find(",-0,-1,-0,6,"), std::string::npos) << msgs[0];
    delete box;
    delete floor;
}

// StripPath splits on either slash. Report returns true only for a silenced message. The silencing
// matches the stripped file name regardless of case, and only on the same line.
TEST(HavokErrorHandlerTest, SilencesByFileNameAndLine)
{
    EXPECT_STREQ(HavokErrorHandler::StripPath("a\\b/c.cpp").c_str(), "c.cpp");
    EXPECT_STREQ(HavokErrorHandler::StripPath("a/b\\c.cpp").c_str(), "c.cpp");
    EXPECT_STREQ(HavokErrorHandler::StripPath("c.cpp").c_str(), "c.cpp");
    HavokErrorHandler h;
    EXPECT_FALSE(h.Report("x/hkCollidable", 21, ""));
    h.DisableMessage("src\\hkCollidable", 21);
    EXPECT_TRUE(h.Report("other/HKCOLLIDABLE", 21, ""));
    EXPECT_FALSE(h.Report("other/hkCollidable", 22, ""));
}
