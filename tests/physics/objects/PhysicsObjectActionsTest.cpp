// A physics object's action switches and own gravity on objects that the
// level's physics world makes, in its real kit world.

#include "physics/world/HavokWorld.h"
#include "physics/kit/KitBody.h"
#include "physics/kit/KitWorld.h"
#include "physics/objects/ObjectAction.h"
#include "physics/world/PhysicsEngine.h"
#include "physics/objects/PhysicsObject.h"
#include "physics/objects/PhysicsObjectActionList.h"
#include "physics/world/PhysicsWorld.h"
#include "world/Entity.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

namespace {

// Each test gets a new engine and world; members are built in order, so pw comes from an engine
// that already exists.
class PhysicsObjectActionsTest : public ::testing::Test {
protected:
    void SetUp() override { pw->Start(true); }
    void TearDown() override
    {
        // Objects are deleted while the world still exists, because their destructors take their
        // bodies and actions out of it.
        for (PhysicsObject* o : objects)
            delete o;
        delete pw;
    }

    // A ball (kind 1) or a player (kind 100) of size 1 at the point.
    PhysicsObject* Make(int kind, const Vector3& at = Vector3(0.0f, 10.0f, 0.0f))
    {
        // Every object shares the fixture's one entity.
        PhysicsObject* o = pw->CreatePhysicsObject(at, Quaternion(1.0f, 0.0f, 0.0f, 0.0f), kind, &entity, 1.0f, -1,
                                                   false);
        objects.push_back(o);
        return o;
    }
    KitWorld& Kit() { return *pw->GetLevel()->GetKitWorld(); }
    // A null action counts as not in the world; otherwise this is a linear search of the kit
    // world's action list.
    bool InWorld(const POAction* a)
    {
        const auto& all = Kit().GetActions();
        return a && std::find(all.begin(), all.end(), a) != all.end();
    }

    PhysicsEngine engine;
    PhysicsWorld* pw = engine.CreateWorld(nullptr, 5.0f, 0.3f);
    Entity entity;
    std::vector<PhysicsObject*> objects;
};

// Each switch is run on a new object. The switch is turned on, then on again after a gravity
// action has been listed, then the object is taken out of the world and put back, then the switch
// is turned off, and finally gravity is turned back on.
TEST_F(PhysicsObjectActionsTest, EachSwitchAddsReplacesAndRemovesItsAction)
{
    const Vector3 v(1.0f, 2.0f, 3.0f);
    struct Switch {
        int type;
        std::function<void(PhysicsObject*, bool)> set;
    } switches[] = {
        {PO_ACTION_SPEED_DAMPING, [](PhysicsObject* o, bool on) { o->EnableSpeedDamping(on, 70.0f, 50.0f, 0.01f); }},
        {PO_ACTION_LINEAR_MOVEMENT, [&](PhysicsObject* o, bool on) { o->MaintainLinearMovement(on, v, false); }},
        {PO_ACTION_POSITION, [&](PhysicsObject* o, bool on) { o->MaintainPosition(on, v, 1.0f); }},
        {PO_ACTION_VELOCITY, [&](PhysicsObject* o, bool on) { o->MaintainVelocity(on, v, 1.0f); }},
        {PO_ACTION_ANGULAR_VELOCITY, [&](PhysicsObject* o, bool on) { o->MaintainAngularVelocity(on, v, 1.0f); }},
        {PO_ACTION_TRANSPORTER, [&](PhysicsObject* o, bool on) { o->SetAsTransporter(on, v, 0.1f); }},
    };
    for (const Switch& s : switches) {
        SCOPED_TRACE(s.type);
        PhysicsObject* o = Make(1);
        s.set(o, false); // off with none listed: nothing
        // The list may not exist until the first action is added, so either null or empty is
        // accepted.
        EXPECT_TRUE(o->actions == nullptr || o->actions->GetActionCount() == 0);
        s.set(o, true);
        ASSERT_NE(o->actions, nullptr);
        POAction* first = o->actions->FindAction(s.type);
        EXPECT_TRUE(InWorld(first));
        // Turning off the object's gravity lists a zero-gravity action after the first action.
        o->EnableGravity(false); // a second action, listed after it
        s.set(o, true);          // on again: a fresh one at the end
        POAction* fresh = o->actions->FindAction(s.type);
        // Still two: the second call replaces the old action instead of adding one, and the new
        // action is listed after the gravity action.
        EXPECT_EQ(o->actions->GetActionCount(), 2);
        EXPECT_TRUE(InWorld(fresh));
        EXPECT_EQ(std::count(Kit().GetActions().begin(), Kit().GetActions().end(), fresh), 1);
        o->Enable(false);
        o->Enable(true);
        // Putting the object back re-adds its actions in list order, so the last listed action
        // ends up last in the world.
        EXPECT_EQ(Kit().GetActions().back(), fresh);
        s.set(o, false);
        EXPECT_EQ(o->actions->FindAction(s.type), nullptr);
        EXPECT_FALSE(InWorld(fresh));
        o->EnableGravity(true);
        // Both actions are gone, so this object leaves nothing in the world.
        EXPECT_EQ(o->actions->GetActionCount(), 0);
    }
    // Every object from the loop is still alive, but each one removed its own actions, so the
    // world holds none.
    EXPECT_TRUE(Kit().GetActions().empty());
}

TEST_F(PhysicsObjectActionsTest, MaintainPositionHoldsTheBodyUnderTheEntityPoint)
{
    PhysicsObject* player = Make(100);
    ASSERT_EQ(player->pivotOffset, Vector3(0.0f, -1.1f, 0.0f));
    player->MaintainPosition(true, Vector3(3.0f, 4.0f, 5.0f), 2.0f);
    auto* action = static_cast<MaintainPositionAction*>(player->actions->FindAction(PO_ACTION_POSITION));
    ASSERT_NE(action, nullptr);
    Vector3 target;
    float strength = 0.0f;
    action->GetParameters(target, strength);
    EXPECT_NEAR(target.x, 3.0f, 1e-6f);
    // The target is the given point minus the pivot offset: 4 - (-1.1) = 5.1; x and z pass
    // unchanged.
    EXPECT_NEAR(target.y, 5.1f, 1e-5f);
    EXPECT_NEAR(target.z, 5.0f, 1e-6f);
    EXPECT_EQ(strength, 2.0f);
}

TEST_F(PhysicsObjectActionsTest, ZeroGravityHoldsAFallingBallStill)
{
    PhysicsObject* held = Make(1, Vector3(-5.0f, 50.0f, 0.0f));
    PhysicsObject* free = Make(1, Vector3(5.0f, 50.0f, 0.0f));
    const Vector3 world = Kit().GetGravity();
    // Gravity must point down, or neither ball would move and the test would prove nothing.
    ASSERT_LT(world.y, 0.0f);
    held->EnableGravity(false);
    EXPECT_EQ(held->GetGravity(), Vector3(0.0f, 0.0f, 0.0f));
    EXPECT_EQ(free->GetGravity(), world);
    for (int i = 0; i < 45; ++i)
        Kit().Step(1.0f / 45.0f);
    EXPECT_NEAR(held->GetVelocity().y, 0.0f, 1e-3f);
    EXPECT_NEAR(free->GetVelocity().y, world.y, 0.05f);
    held->EnableGravity(true);
    // Gravity back on drops the zero-gravity action instead of adding another one.
    EXPECT_EQ(held->actions->GetActionCount(), 0);
}

TEST_F(PhysicsObjectActionsTest, WithoutBodyNothingIsListed)
{
    // With no body, every switch returns without making a list, and the reported gravity is zero.
    PhysicsObject bodiless;
    bodiless.MaintainVelocity(true, Vector3(1.0f, 0.0f, 0.0f), 1.0f);
    bodiless.EnableGravity(false);
    bodiless.SetAsTransporter(true, Vector3(1.0f, 0.0f, 0.0f), 1.0f);
    EXPECT_EQ(bodiless.actions, nullptr);
    EXPECT_EQ(bodiless.GetGravity(), Vector3(0.0f, 0.0f, 0.0f));
}

TEST_F(PhysicsObjectActionsTest, DeletingTheObjectTakesItsActionsOutOfTheWorld)
{
    PhysicsObject* o = Make(1);
    PhysicsObject* other = Make(1, Vector3(5.0f, 10.0f, 0.0f));
    o->MaintainVelocity(true, Vector3(0.0f, 0.0f, 1.0f), 1.0f);
    o->SetAsTransporter(true, Vector3(1.0f, 0.0f, 0.0f), 0.5f);
    other->EnableSpeedDamping(true, 70.0f, 50.0f, 0.01f);
    // Taken out of the fixture's list first, so TearDown does not delete it a second time.
    objects.erase(std::find(objects.begin(), objects.end(), o));
    delete o;
    ASSERT_EQ(Kit().GetActions().size(), 1u);
    EXPECT_EQ(Kit().GetActions()[0], other->actions->FindAction(PO_ACTION_SPEED_DAMPING));
    // The step must not reach either freed action.
    Kit().Step(1.0f / 45.0f);
}

} // namespace
