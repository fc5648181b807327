/*
 * Tests ActiveMeshesDeactivator, which puts bodies to sleep through repeated slow-velocity checks
 * and through a less frequent check of how far they moved. It also tests
 * DebrisDeactivationListener, which gives the owner entity of a body that falls asleep a time to
 * die. The worlds have no gravity, so boxes move only as the tests set them.
 */
#include "physics/world/ActiveMeshesDeactivator.h"
#include "physics/world/DebrisDeactivationListener.h"
#include "physics/kit/KitWorld.h"

#include "physics/PhysicsTestUtil.h"

#include <cmath>

TEST(ActiveMeshesDeactivatorTest, SleepsAtTheFourthSlowVelocityCheck)
{
    KitWorldInfo info;
    info.gravity = Vector3(0.0f, 0.0f, 0.0f);
    KitWorld world(info);
    KitBody* box = MakeBox(Vector3(0.0f, 0.0f, 0.0f));
    world.AddBody(box);
    // Position checks are far apart so that only the velocity pass acts.
    ActiveMeshesDeactivator d(1000.0f, 0.3f);
    // The box is at rest, so each update counts as a slow velocity check.
    d.AddBody(box);
    for (int check = 1; check <= 3; ++check) {
        d.Update(0.3f);
        EXPECT_TRUE(box->IsActive()) << check;
    }
    d.Update(0.3f);
    // The fourth slow check in a row puts the box to sleep.
    EXPECT_FALSE(box->IsActive());
    // Removing the only body leaves the deactivator with none.
    d.RemoveBody(box);
    EXPECT_EQ(d.GetBodyCount(), 0);
    delete box;
}

TEST(ActiveMeshesDeactivatorTest, SlowDriftSleepsAtThePositionCheck)
{
    KitWorldInfo info;
    info.gravity = Vector3(0.0f, 0.0f, 0.0f);
    KitWorld world(info);
    KitBody* box = MakeBox(Vector3(0.0f, 0.0f, 0.0f));
    world.AddBody(box);
    box->SetLinearVelocity(Vector3(0.2f, 0.0f, 0.0f));
    // The position check comes once a second, with 0.3 as its threshold on the squared distance.
    ActiveMeshesDeactivator d(1.0f, 0.3f);
    d.AddBody(box);
    // 45 steps of 1/45 cover one period; the loop ends early once the box sleeps.
    for (int i = 0; i < 45 && box->IsActive(); ++i) {
        world.Step(1.0f / 45.0f);
        d.Update(1.0f / 45.0f);
    }
    // Moved 0.2 (squared 0.04 < 0.3) within one period.
    EXPECT_FALSE(box->IsActive());
    delete box;
}

TEST(DebrisDeactivationListenerTest, SleepingDebrisGetsATimeToDieOnce)
{
    Entity debris;
    Entity timed;
    timed.timeToDie = 3.0f;
    KitBody* a = MakeBox(Vector3(0.0f, 0.0f, 0.0f));
    KitBody* b = MakeBox(Vector3(5.0f, 0.0f, 0.0f));
    a->SetProperty(KIT_PROPERTY_OWNER, reinterpret_cast<uintptr_t>(&debris));
    b->SetProperty(KIT_PROPERTY_OWNER, reinterpret_cast<uintptr_t>(&timed));
    DebrisDeactivationListener l;
    l.BodyDeactivated(a);
    l.BodyDeactivated(b);
    // Debris with no time to die gets a whole number of seconds from 10 to 19.
    EXPECT_GE(debris.timeToDie, 10.0f);
    EXPECT_LE(debris.timeToDie, 19.0f);
    EXPECT_EQ(debris.timeToDie, std::floor(debris.timeToDie));
    // An entity that already has a time to die keeps its 3.
    EXPECT_EQ(timed.timeToDie, 3.0f);
    delete a;
    delete b;
}
