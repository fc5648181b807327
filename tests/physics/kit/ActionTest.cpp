/*
 * Tests kit actions on boxes stepped at a fixed 1/45 s. A spring must settle at its stretched
 * length, and a compression-only spring must let go. A dashpot pulls a box to a point, a motor
 * spins it up, and an angular dashpot turns it back to a target rotation. Removing a body must
 * also remove the actions that use it.
 */
#include "physics/kit/KitAction.h"
#include "physics/kit/KitWorld.h"

#include "physics/PhysicsTestUtil.h"

#include <cmath>
#include <memory>

namespace {

class ActionTest : public ::testing::Test {
protected:
    // Each step is 1/45 s, so 45 steps make one second of simulated time.
    void Run(int steps)
    {
        for (int i = 0; i < steps; ++i)
            world.Step(1.0f / 45.0f);
    }
    KitWorld world{KitWorldInfo()};
};

} // namespace

TEST_F(ActionTest, SpringHangsAtItsStretchedLength)
{
    // 10 kg under 9.8: the spring of strength 980 stretches 0.1 past its rest length 2.
    std::unique_ptr<KitBody> box(MakeBox(Vector3(0.0f, -2.0f, 0.0f)));
    // Damping lets the bouncing box come to rest within the 270 steps (6 s) before the position
    // check.
    box->SetDamping(0.5f, 0.5f);
    world.AddBody(box.get());
    std::unique_ptr<KitAction> spring(KitAction::CreateSpring(box.get(), nullptr, Vector3(0, 0, 0),
                                                              Vector3(0, 0, 0), 2.0f, 980.0f, 20.0f));
    world.AddAction(spring.get());
    Run(270);
    EXPECT_NEAR(box->GetPosition().y, -2.1f, 0.02f);
    // Acting only on compression, it lets the box fall.
    std::unique_ptr<KitAction> push(KitAction::CreateSpring(box.get(), nullptr, Vector3(0, 0, 0), Vector3(0, 0, 0),
                                                            2.0f, 980.0f, 20.0f, true, false));
    world.RemoveAction(spring.get());
    world.AddAction(push.get());
    Run(20);
    EXPECT_LT(box->GetPosition().y, -2.5f);
    // Only the push action still refers to the box; removing the box must take that action out of
    // the world too.
    world.RemoveBody(box.get());
    EXPECT_TRUE(world.GetActions().empty());
}

// Gravity is zeroed so that only the action under test moves the box. Each action is removed
// before the next is added, so no two of them act at once.
TEST_F(ActionTest, DashpotMotorAndAngularDashpot)
{
    KitWorldInfo calm;
    calm.gravity = Vector3(0.0f, 0.0f, 0.0f);
    KitWorld space(calm);
    std::unique_ptr<KitBody> box(MakeBox(Vector3(3.0f, 0.0f, 0.0f)));
    box->SetDamping(0.3f, 0.3f);
    space.AddBody(box.get());
    std::unique_ptr<KitAction> pull(
        KitAction::CreateDashpot(box.get(), nullptr, Vector3(0, 0, 0), Vector3(0, 0, 0), 200.0f, 30.0f));
    space.AddAction(pull.get());
    for (int i = 0; i < 180; ++i)
        space.Step(1.0f / 45.0f);
    EXPECT_NEAR(box->GetPosition().x, 0.0f, 0.05f);
    space.RemoveAction(pull.get());

    std::unique_ptr<KitAction> motor(KitAction::CreateMotor(box.get(), Vector3(0, 2, 0), 3.0f, 5.0f));
    space.AddAction(motor.get());
    for (int i = 0; i < 90; ++i)
        space.Step(1.0f / 45.0f);
    EXPECT_NEAR(box->GetAngularVelocity().y, 3.0f, 0.3f);
    space.RemoveAction(motor.get());

    // Back to the identity rotation relative to the ground.
    box->SetAngularVelocity(Vector3(0.0f, 0.0f, 0.0f));
    // Half-angle 0.5 makes this a 1-radian turn about y.
    box->SetRotation(Quaternion(std::cos(0.5f), 0.0f, std::sin(0.5f), 0.0f));
    std::unique_ptr<KitAction> level(
        KitAction::CreateAngularDashpot(box.get(), nullptr, Quaternion(1, 0, 0, 0), 50.0f, 10.0f));
    space.AddAction(level.get());
    for (int i = 0; i < 180; ++i)
        space.Step(1.0f / 45.0f);
    Quaternion q = box->GetRotation();
    // q and -q give the same rotation, so |w| near 1 accepts either sign of the identity.
    EXPECT_NEAR(std::fabs(q.w), 1.0f, 0.01f);
}
