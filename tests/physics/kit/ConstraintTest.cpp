/*
 * Checks constraint behaviour in a KitWorld. A stiff spring holds a pendulum's length. A breakable
 * ball-and-socket joint breaks once and reports to the world's listener. Constraints leave the
 * world along with a removed body, and prismatic and ragdoll constraints hold a box to a pinned
 * one. Each test builds its bodies and constraints, adds them to the world, steps at 1/45 s and
 * checks the resulting positions.
 */
#include "physics/kit/KitConstraint.h"
#include "physics/kit/KitWorld.h"

#include "physics/PhysicsTestUtil.h"

#include <algorithm>
#include <memory>

namespace {

// Keeps every constraint the world reports as broken, in order, so a test can count the reports
// and read each one's user value.
class BrokenLog : public KitConstraintListener {
public:
    void ConstraintBroken(KitConstraint* c) override { broken.push_back(c); }
    std::vector<KitConstraint*> broken;
};

} // namespace

TEST(KitConstraintTest, StiffSpringKeepsItsLength)
{
    KitWorldInfo info;
    KitWorld world(info);
    // A pendulum: a box hung 3 units below a fixed point, pushed sideways.
    std::unique_ptr<KitBody> box(MakeBox(Vector3(0.0f, -3.0f, 0.0f)));
    world.AddBody(box.get());
    // A null second body attaches the rope to a fixed point, here the origin, with a rest length
    // of 3 that matches the box's starting distance.
    std::unique_ptr<KitConstraint> rope(KitConstraint::CreateStiffSpring(
        box.get(), nullptr, Vector3(0.0f, -3.0f, 0.0f), Vector3(0.0f, 0.0f, 0.0f), 3.0f));
    ASSERT_TRUE(rope);
    world.AddConstraint(rope.get());
    box->SetLinearVelocity(Vector3(4.0f, 0.0f, 0.0f));
    float minLength = 10.0f, maxLength = 0.0f, maxX = 0.0f;
    // 135 steps of 1/45 s simulate three seconds of swinging while the extremes of the distance
    // from the origin are tracked.
    for (int i = 0; i < 135; ++i) {
        world.Step(1.0f / 45.0f);
        float length = box->GetPosition().Length();
        minLength = std::min(minLength, length);
        maxLength = std::max(maxLength, length);
        maxX = std::max(maxX, box->GetPosition().x);
    }
    // The length may drift at most 5% either way, and the swing must carry the box past x = 1.
    EXPECT_GT(minLength, 2.85f);
    EXPECT_LT(maxLength, 3.15f);
    EXPECT_GT(maxX, 1.0f);
}

TEST(KitConstraintTest, BreakableJointsGiveWayOnceAndLeaveWithTheirBodies)
{
    KitWorldInfo info;
    KitWorld world(info);
    BrokenLog log;
    world.SetConstraintListener(&log);
    std::unique_ptr<KitBody> box(MakeBox(Vector3(0.0f, -1.0f, 0.0f)));
    world.AddBody(box.get());
    std::unique_ptr<KitConstraint> weak(KitConstraint::CreateBallAndSocket(box.get(), nullptr, Vector3(0, 0, 0)));
    // With a threshold of 0.5 the test expects the joint to break within 20 steps and the box to
    // fall free below y = -1.5.
    weak->SetBreakingThreshold(0.5f);
    weak->SetUserValue(42);
    world.AddConstraint(weak.get());
    for (int i = 0; i < 20; ++i)
        world.Step(1.0f / 45.0f);
    // There is exactly one report, so a broken constraint is not reported again on later steps.
    ASSERT_EQ(log.broken.size(), 1u);
    EXPECT_EQ(log.broken[0]->GetUserValue(), 42u);
    EXPECT_TRUE(weak->IsBroken());
    EXPECT_LT(box->GetPosition().y, -1.5f);

    std::unique_ptr<KitConstraint> strong(KitConstraint::CreateHinge(box.get(), nullptr, box->GetPosition(),
                                                                     Vector3(0, 0, 1), -0.5f, 0.5f));
    world.AddConstraint(strong.get());
    EXPECT_EQ(world.GetConstraints().size(), 2u);
    // Removing the body drops both constraints attached to it, the broken one included, and clears
    // the hinge's world pointer; the following step must run without them.
    world.RemoveBody(box.get());
    EXPECT_TRUE(world.GetConstraints().empty());
    EXPECT_EQ(strong->GetWorld(), nullptr);
    world.Step(1.0f / 45.0f);
}

TEST(KitConstraintTest, OtherKindsHoldTheirBodies)
{
    KitWorldInfo info;
    KitWorld world(info);
    std::unique_ptr<KitBody> a(MakeBox(Vector3(0.0f, 0.0f, 0.0f)));
    std::unique_ptr<KitBody> b(MakeBox(Vector3(0.0f, -1.2f, 0.0f)));
    world.AddBody(a.get());
    world.AddBody(b.get());
    // Pinning a makes it the fixed anchor that both constraints hold b against.
    a->SetPinned(true);
    std::unique_ptr<KitConstraint> slide(KitConstraint::CreatePrismatic(b.get(), a.get(), Vector3(0, -1.2f, 0),
                                                                        Vector3(0, 1, 0), -0.5f, 0.5f));
    std::unique_ptr<KitConstraint> cone(KitConstraint::CreateRagdoll(b.get(), a.get(), Vector3(0, -0.6f, 0),
                                                                     Vector3(0, 1, 0), 0.5f, 0.2f));
    ASSERT_TRUE(slide && cone);
    world.AddConstraint(slide.get());
    for (int i = 0; i < 90; ++i)
        world.Step(1.0f / 45.0f);
    // The slider's lower limit holds the box half a unit below its start.
    EXPECT_NEAR(b->GetPosition().y, -1.7f, 0.1f);
    EXPECT_NEAR(b->GetPosition().x, 0.0f, 0.05f);
    // Only one of the two constraints is active at a time, and the ragdoll is checked only after
    // the slider is taken out.
    world.RemoveConstraint(slide.get());
    world.AddConstraint(cone.get());
    for (int i = 0; i < 45; ++i)
        world.Step(1.0f / 45.0f);
    // The ragdoll's pivot at y = -0.6 lies halfway between the two boxes, and their 1.2 separation
    // must hold within 0.15 for one second.
    EXPECT_NEAR((b->GetPosition() - a->GetPosition()).Length(), 1.2f, 0.15f);
}
