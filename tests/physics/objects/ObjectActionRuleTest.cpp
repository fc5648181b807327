// The per-step rule of each object action on real bodies in a real world.

#include "physics/ActionTestUtil.h"

#include "physics/objects/ObjectAction.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace {

// One step at 45 steps a second; with a force F on mass m, one step changes the velocity by F / m
// × kStep.
constexpr float kStep = 1.0f / 45.0f;

// Compares each axis on its own against an absolute tolerance, so a small error on one axis cannot
// be hidden by the others.
void ExpectVec(const Vector3& got, const Vector3& want, float tolerance = 1e-4f)
{
    EXPECT_NEAR(got.x, want.x, tolerance);
    EXPECT_NEAR(got.y, want.y, tolerance);
    EXPECT_NEAR(got.z, want.z, tolerance);
}

// The rule pushes with minus the offset times the mass: (0, -19.62, 0) × 2 gives a force of (0,
// -39.24, 0), which adds -19.62 × kStep, about -0.436, to the y velocity each step; the expected
// values leave no room for any other force on the body.
TEST(GravityActionTest, PushesDynamicBodyWithMinusOffsetTimesMassEachStep)
{
    ActionWorld w(2.0f);
    GravityAction action(w.body, Vector3(0.0f, 19.62f, 0.0f));
    // Only actions added to the world run during Step.
    w.world.AddAction(&action);
    w.world.Step(kStep);
    // Force (0, -39.24, 0) on mass 2 over one step.
    ExpectVec(w.body->GetLinearVelocity(), Vector3(0.0f, -19.62f * kStep, 0.0f));
    // A second step adds the same change again, so the velocity doubles to about -0.872.
    w.world.Step(kStep);
    ExpectVec(w.body->GetLinearVelocity(), Vector3(0.0f, -2.0f * 19.62f * kStep, 0.0f));
}

TEST(GravityActionTest, LeavesKeyframedBodyAlone)
{
    ActionWorld w(2.0f);
    GravityAction action(w.body, Vector3(0.0f, 19.62f, 0.0f));
    // The body is pinned while the rule runs, so the rule must hand the body no force.
    w.body->SetPinned(true);
    action.ApplyAction();
    // A force handed over now would act in the next step once the body moves freely.
    w.body->SetPinned(false);
    // The action was never added to the world, so this step runs only what ApplyAction queued;
    // zero velocity shows nothing was queued while the body was pinned.
    w.world.Step(kStep);
    ExpectVec(w.body->GetLinearVelocity(), Vector3(0.0f, 0.0f, 0.0f));
}

// Arguments are maximum 70, minimum 50 and factor 0.01. A speed above 70 is set to 70. A speed
// from 50 up to 70 keeps 1 - 0.01 of itself, so 60 becomes 59.4. A speed below 50 is left alone.
TEST(SpeedDampingActionTest, CapsAndDampsWithTheScriptDefaults)
{
    struct Case {
        float speed;
        float after;
    } cases[] = {
        {100.0f, 70.0f}, // capped, same direction
        {70.0f, 70.0f},  // at the cap: scaled by 70 / 70
        {60.0f, 59.4f},  // between 50 and 70: loses 1 %
        {50.0f, 49.5f},
        {40.0f, 40.0f},  // below: nothing
    };
    // A unit vector (0.36 + 0.64 = 1), so dir × speed has exactly that speed and the result can be
    // checked along the same direction.
    const Vector3 dir(0.6f, 0.0f, 0.8f);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.speed);
        // A fresh world for each case, so no velocity carries over from the case before.
        ActionWorld w;
        SpeedDampingAction action(w.body, 70.0f, 50.0f, 0.01f);
        w.body->SetLinearVelocity(dir * c.speed);
        action.ApplyAction();
        ExpectVec(w.body->GetLinearVelocity(), dir * c.after, 1e-3f);
    }
}

TEST(SpeedDampingActionTest, MaximumOfZeroOrLessDoesNothing)
{
    for (float max : {0.0f, -5.0f, NAN}) {
        ActionWorld w;
        SpeedDampingAction action(w.body, max, 0.0f, 0.5f);
        w.body->SetLinearVelocity(Vector3(3.0f, 0.0f, 0.0f));
        action.ApplyAction();
        ExpectVec(w.body->GetLinearVelocity(), Vector3(3.0f, 0.0f, 0.0f));
        // A zero velocity has no direction; the rule must not divide by its length and leave NaN
        // in the body.
        w.body->SetLinearVelocity(Vector3(0.0f, 0.0f, 0.0f));
        action.ApplyAction();
        Vector3 v = w.body->GetLinearVelocity();
        EXPECT_FALSE(std::isnan(v.x) || std::isnan(v.y) || std::isnan(v.z));
    }
}

TEST(MaintainLinearMovementActionTest, KeepsBodyOnItsLine)
{
    struct Case {
        const char* name;
        Vector3 direction;
        Vector3 moveTo;  // where the body is when the rule runs
        bool impulses;
        Vector3 wantPosition;
        Vector3 wantVelocity;
    } cases[] = {
        {"within 0.005 on every axis: nothing", {0, 1, 0}, {0.005f, 3.0f, -0.004f}, false, {0.005f, 3.0f, -0.004f},
         {0, 0, 0}},
        {"1 off the line: moved onto it", {0, 2, 0}, {1.0f, 3.0f, 0.0f}, false, {0.0f, 3.0f, 0.0f}, {0, 0, 0}},
        {"zero direction: back to the start", {0, 0, 0}, {1.0f, 3.0f, 2.0f}, false, {0.0f, 0.0f, 0.0f}, {0, 0, 0}},
        // Impulse (q - p) x mass x 15 on mass 2: velocity (q - p) x 15.
        {"impulses: pushed towards it", {0, 1, 0}, {1.0f, 3.0f, 0.0f}, true, {1.0f, 3.0f, 0.0f}, {-15.0f, 0, 0}},
    };
    // The start point is where the body is when the action is made: the origin here, as the
    // zero-direction case shows by returning to (0, 0, 0). The direction (0, 2, 0) is normalised,
    // so (1, 3, 0) projects to (0, 3, 0). In the impulse case the body keeps its position and only
    // its velocity changes.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ActionWorld w(2.0f);
        MaintainLinearMovementAction action(w.body, c.direction, c.impulses);
        // The body moves only after construction, so the start point stays at the origin.
        w.body->SetPosition(c.moveTo);
        action.ApplyAction();
        ExpectVec(w.body->GetPosition(), c.wantPosition);
        ExpectVec(w.body->GetLinearVelocity(), c.wantVelocity);
    }
}

TEST(MaintainLinearMovementActionTest, StoresDirectionNormalisedAndStartAtBody)
{
    ActionWorld w(2.0f, Vector3(1.0f, 2.0f, 3.0f));
    // (3, 0, 4) has length 5, so it is stored as (0.6, 0, 0.8).
    MaintainLinearMovementAction action(w.body, Vector3(3.0f, 0.0f, 4.0f), true);
    Vector3 dir, start;
    bool impulses = false;
    action.GetParameters(dir, start, impulses);
    ExpectVec(dir, Vector3(0.6f, 0.0f, 0.8f));
    ExpectVec(start, Vector3(1.0f, 2.0f, 3.0f));
    EXPECT_TRUE(impulses);
    // The setter keeps what it is given.
    action.SetParameters(Vector3(0.0f, 2.0f, 0.0f), Vector3(9.0f, 9.0f, 9.0f), false);
    action.GetParameters(dir, start, impulses);
    ExpectVec(dir, Vector3(0.0f, 2.0f, 0.0f));
    ExpectVec(start, Vector3(9.0f, 9.0f, 9.0f));
    // SetDirection normalises and restarts at the body.
    action.SetDirection(Vector3(0.0f, 0.0f, -5.0f));
    action.GetParameters(dir, start, impulses);
    ExpectVec(dir, Vector3(0.0f, 0.0f, -1.0f));
    // The start point is the body's position again, not the (9, 9, 9) from the setter, because the
    // body has not moved.
    ExpectVec(start, Vector3(1.0f, 2.0f, 3.0f));
}

TEST(TargetActionsTest, ImpulsesTowardsTheirTargets)
{
    // Mass 3 everywhere: an impulse J changes the velocity by J / 3.
    {
        SCOPED_TRACE("position: 2 below the target, strength 1, impulse (0, 6, 0)");
        ActionWorld w(3.0f);
        MaintainPositionAction action(w.body, Vector3(0.0f, 2.0f, 0.0f), 1.0f);
        action.ApplyAction();
        // The impulse is (target - position) × mass × strength = (0, 2, 0) × 3 × 1 = (0, 6, 0),
        // and 6 / 3 = 2.
        ExpectVec(w.body->GetLinearVelocity(), Vector3(0.0f, 2.0f, 0.0f));
    }
    {
        SCOPED_TRACE("velocity: (target - v) x mass x strength");
        ActionWorld w(3.0f);
        w.body->SetLinearVelocity(Vector3(1.0f, 0.0f, 0.0f));
        MaintainVelocityAction action(w.body, Vector3(5.0f, 0.0f, -2.0f), 0.5f);
        action.ApplyAction();
        // (5, 0, -2) - (1, 0, 0) = (4, 0, -2); × 3 × 0.5 gives an impulse of (6, 0, -3), a
        // velocity change of (2, 0, -1), and a final velocity of (3, 0, -1).
        ExpectVec(w.body->GetLinearVelocity(), Vector3(3.0f, 0.0f, -1.0f));
    }
}

TEST(TargetActionsTest, AngularImpulseScaledByMassNotInertia)
{
    ActionWorld w(3.0f);
    MaintainAngularVelocityAction action(w.body, Vector3(0.0f, 1.0f, 0.0f), 1.0f);
    action.ApplyAction();
    // Angular impulse (0, 3, 0) on a unit cube of mass 3 (inertia 3 / 6 = 0.5).
    ExpectVec(w.body->GetAngularVelocity(), Vector3(0.0f, 6.0f, 0.0f), 1e-3f);
}

TEST(TargetActionsTest, MaintainVelocityWakesSleepingBody)
{
    ActionWorld w(1.0f);
    KitBody* sleeper = w.MakeDynamicBox(Vector3(5.0f, 0.0f, 0.0f), 1.0f);
    w.world.AddBody(sleeper);
    sleeper->Deactivate();
    ASSERT_FALSE(sleeper->IsActive());
    MaintainVelocityAction action(sleeper, Vector3(1.0f, 0.0f, 0.0f), 1.0f);
    w.world.AddAction(&action);
    // The action runs inside the step; the body must be awake afterwards, with its x velocity
    // equal to the target, since mass and strength are both 1.
    w.world.Step(kStep);
    EXPECT_TRUE(sleeper->IsActive());
    EXPECT_NEAR(sleeper->GetLinearVelocity().x, 1.0f, 1e-4f);
}

TEST(ObjectActionTest, ActionInWorldRunsEveryStepAndLeavesWithItsBody)
{
    ActionWorld w(3.0f);
    auto action = std::make_unique<MaintainVelocityAction>(w.body, Vector3(0.0f, 0.0f, 4.0f), 1.0f);
    w.world.AddAction(action.get());
    w.world.Step(kStep);
    EXPECT_NEAR(w.body->GetLinearVelocity().z, 4.0f, 1e-4f);
    // Removing the body also removes its actions from the world and clears their world pointer.
    w.world.RemoveBody(w.body);
    EXPECT_EQ(action->GetWorld(), nullptr);
    EXPECT_TRUE(w.world.GetActions().empty());
    // Deleting an action that is in a world takes it out.
    w.world.AddBody(w.body);
    w.world.AddAction(action.get());
    // Destroying the action while it is in the world must take it out of the world's list.
    action.reset();
    EXPECT_TRUE(w.world.GetActions().empty());
    // This step must not reach the freed action.
    w.world.Step(kStep);
}

} // namespace
