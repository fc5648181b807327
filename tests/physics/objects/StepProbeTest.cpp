#include <gtest/gtest.h>

#include "physics/SinglePlayerFixture.h"
#include "physics/movement/ProbePhantom.h"

namespace {

class StepProbeTest : public SinglePlayerTest {};

// What stands 1.5 r in front of a player (feet on the floor at y = 0,
// looking along +x) is classed by how high it reaches above the feet. A
// size-5 player (r = 1) keeps the band edges well apart from the kit's
// ray tolerance.
TEST_F(StepProbeTest, ObstaclesAreClassedByTheirHeightAboveTheFeet)
{
    struct Case {
        float top; // in r above the feet
        int expected;
    };
    const Case cases[] = {
        {0.0f, 0}, {0.1f, 1}, {0.6f, 1}, {0.8f, 2}, {2.0f, 2},
        {2.2f, 3}, {3.1f, 3}, {3.3f, 4}, {20.0f, 4},
    };
    PhysicsObject* player = NewPlayer(Vector3(0.0f, 0.0f, 0.0f), 5.0f);
    for (const Case& c : cases) {
        KitBody* box = AddBox(Vector3(1.5f, -1.0f, -5.0f), Vector3(8.0f, c.top, 5.0f));
        EXPECT_EQ(player->ProbeStep(Vector3(1.0f, 0.0f, 0.0f), 1.0f), c.expected) << "top at " << c.top << " r";
        // Only the horizontal part of the direction counts, and its length
        // does not.
        EXPECT_EQ(player->ProbeStep(Vector3(5.0f, -3.0f, 0.0f), 1.0f), c.expected) << "top at " << c.top << " r";
        // Behind the player nothing stands.
        EXPECT_EQ(player->ProbeStep(Vector3(-1.0f, 0.0f, 0.0f), 1.0f), 0) << "top at " << c.top << " r";
        Level().GetKitWorld()->RemoveBody(box);
    }
}

// The low rays are 2.1 r to 3.23 r long at scale 1 and 3.8 r at scale 2.
TEST_F(StepProbeTest, TheLowRaysReachFartherWithTheScale)
{
    PhysicsObject* player = NewPlayer();
    AddBox(Vector3(3.0f * kR, 0.0f, -1.0f), Vector3(3.0f, 0.5f * kR, 1.0f));
    EXPECT_EQ(player->ProbeStep(Vector3(1.0f, 0.0f, 0.0f), 1.0f), 0);
    EXPECT_EQ(player->ProbeStep(Vector3(1.0f, 0.0f, 0.0f), 2.0f), 1);
}

TEST_F(StepProbeTest, OnlyFixedKeyframedAndHeavyBodiesOfTheBlockingGroupsAreObstacles)
{
    struct Case {
        const char* what;
        uint32_t info;
        int motion;
        float mass;
        int expected;
    };
    const Case cases[] = {
        {"fixed level geometry", 1, KIT_MOTION_FIXED, 0.0f, 4},
        {"fixed body of another group", 4, KIT_MOTION_FIXED, 0.0f, 4},
        {"fixed body of group 27", 27, KIT_MOTION_FIXED, 0.0f, 0},
        {"light loose crate", 3, KIT_MOTION_DYNAMIC, 10.0f, 0},
        {"crate at exactly the push mass", 3, KIT_MOTION_DYNAMIC, 2500.0f, 0},
        {"heavy crate", 3, KIT_MOTION_DYNAMIC, 3000.0f, 4},
        {"light keyframed platform", 12, KIT_MOTION_KEYFRAMED, 10.0f, 4},
        {"heavy body of group 21", 21, KIT_MOTION_DYNAMIC, 3000.0f, 4},
        {"heavy body of group 22", 22, KIT_MOTION_DYNAMIC, 3000.0f, 0},
        {"heavy body of group 3 in system group 1", (1u << 16) | 3u, KIT_MOTION_DYNAMIC, 3000.0f, 0},
    };
    // The floor is out of the way: no gravity moves the bodies either.
    Level().GetKitWorld()->RemoveBody(floor);
    for (const Case& c : cases) {
        PhysicsObject* player = NewPlayer();
        KitBody* crate = AddBox(Vector3(1.5f * kR, -1.1f, -0.5f), Vector3(2.5f, 1.0f, 0.5f), c.info, c.motion, c.mass);
        EXPECT_EQ(player->ProbeStep(Vector3(1.0f, 0.0f, 0.0f), 1.0f), c.expected) << c.what;
        Level().GetKitWorld()->RemoveBody(crate);
        Remove(player);
    }
}

TEST_F(StepProbeTest, ADirectionWithoutHorizontalPartFindsNothing)
{
    PhysicsObject* player = NewPlayer();
    AddBox(Vector3(-3.0f, 0.0f, -3.0f), Vector3(3.0f, 0.5f, 3.0f)); // all around
    for (const Vector3& d : {Vector3(0.0f, 1.0f, 0.0f), Vector3(0.0f, -1.0f, 0.0f), Vector3(0.0f, 0.0f, 0.0f)})
        EXPECT_EQ(player->ProbeStep(d, 1.0f), 0);
    // The box was still made and placed around the body.
    ASSERT_TRUE(player->probePhantom);
    EXPECT_NEAR(player->probePhantom->GetMin().y, 1.1f - 10.0f * kR, 1e-5f);
}

TEST_F(StepProbeTest, TheProbeBoxLeavesTheWorldWithItsOwner)
{
    KitWorld* kit = Level().GetKitWorld();
    PhysicsObject* player = NewPlayer();
    player->ProbeStep(Vector3(1.0f, 0.0f, 0.0f), 1.0f);
    ASSERT_EQ(kit->GetBoxPhantoms().size(), 1u);
    EXPECT_FLOAT_EQ(player->probePhantom->GetMinimumMass(), 2500.0f);

    player->Enable(false);
    EXPECT_TRUE(kit->GetBoxPhantoms().empty());
    player->Enable(true);
    AddBox(Vector3(1.5f * kR, 0.0f, -1.0f), Vector3(3.0f, 3.0f, 1.0f));
    EXPECT_EQ(player->ProbeStep(Vector3(1.0f, 0.0f, 0.0f), 1.0f), 4);
    EXPECT_EQ(kit->GetBoxPhantoms().size(), 1u);

    Remove(player);
    EXPECT_TRUE(kit->GetBoxPhantoms().empty());
}

// Body y for a player whose feet are at y = 0.
constexpr float kStanding = 1.1f;

TEST_F(StepProbeTest, StickToFloorLeavesAStandingPlayerAlone)
{
    PhysicsObject* player = NewPlayer();
    player->StickToFloor();
    EXPECT_FLOAT_EQ(Body(player).GetPosition().y, kStanding);
}

TEST_F(StepProbeTest, StickToFloorLiftsABodySunkIntoTheFloor)
{
    // A floor surface at -4.5 r (one r above the feet) is put at -5.4 r.
    PhysicsObject* player = NewPlayer();
    AddBox(Vector3(-2.0f, -1.0f, -2.0f), Vector3(2.0f, 1.0f * kR, 2.0f));
    player->StickToFloor();
    EXPECT_NEAR(Body(player).GetPosition().y, kStanding + 0.9f * kR, 1e-4f);
    EXPECT_NEAR(State(player).lastPosition.y, 0.9f * kR, 1e-4f);
    // Rising fast it is not lifted.
    Body(player).SetPosition(Vector3(0.0f, kStanding, 0.0f));
    Body(player).SetLinearVelocity(Vector3(0.0f, 3.0f, 0.0f));
    player->StickToFloor();
    EXPECT_FLOAT_EQ(Body(player).GetPosition().y, kStanding);
}

TEST_F(StepProbeTest, StickToFloorPushesAHeadOutOfACeiling)
{
    // A thin ceiling whose top the head reached (at +5.0 r) goes to +5.6 r.
    PhysicsObject* player = NewPlayer(Vector3(0.0f, 5.0f, 0.0f));
    const float body = 5.0f + kStanding;
    AddBox(Vector3(-2.0f, body + 4.8f * kR, -2.0f), Vector3(2.0f, body + 5.0f * kR, 2.0f));
    player->StickToFloor();
    EXPECT_NEAR(Body(player).GetPosition().y, body - 0.6f * kR, 1e-4f);
}

TEST_F(StepProbeTest, AFastStuckBodyIsPutBackOnceInARow)
{
    // Deep in a block (its top 2 r above the body) and falling fast, the
    // body can be neither lifted nor pushed down.
    PhysicsObject* player = NewPlayer(Vector3(0.0f, 0.0f, 0.0f));
    AddBox(Vector3(-2.0f, -1.0f, -2.0f), Vector3(2.0f, kStanding + 2.0f * kR, 2.0f));
    const Vector3 stuck(0.0f, kStanding, 0.0f);
    const Vector3 free(5.0f, 0.0f, 0.0f); // where the last step started (feet)
    State(player).lastPosition = free;
    const Vector3 fast(0.0f, -20.0f, 0.0f);

    Body(player).SetLinearVelocity(fast);
    player->StickToFloor();
    EXPECT_NEAR(Body(player).GetPosition().x, 5.0f, 1e-5f);
    EXPECT_EQ(Body(player).GetLinearVelocity().Length(), 0.0f);
    EXPECT_EQ(State(player).restoreFlag, 1);

    // Stuck again right away: no second restore; the flag clears.
    Body(player).SetPosition(stuck);
    Body(player).SetLinearVelocity(fast);
    player->StickToFloor();
    EXPECT_EQ(Body(player).GetPosition().x, 0.0f);
    EXPECT_EQ(State(player).restoreFlag, 0);
    EXPECT_NEAR(State(player).lastPosition.y, 0.0f, 1e-5f);

    // The next one restores again, to the last position of the call before.
    Body(player).SetPosition(stuck + Vector3(1.0f, 0.0f, 0.0f));
    Body(player).SetLinearVelocity(fast);
    player->StickToFloor();
    EXPECT_NEAR(Body(player).GetPosition().x, 0.0f, 1e-5f);
    EXPECT_EQ(State(player).restoreFlag, 1);
}

TEST_F(StepProbeTest, WithAControllerStickToFloorSnapsNothing)
{
    PhysicsObject* player = NewObject(100, 1.0f); // made with its controller
    ASSERT_TRUE(player->controller);
    AddBox(Vector3(-2.0f, -1.0f, -2.0f), Vector3(2.0f, 1.0f * kR, 2.0f));
    const float before = Body(player).GetPosition().y;
    player->StickToFloor();
    EXPECT_EQ(Body(player).GetPosition().y, before);
}

} // namespace
