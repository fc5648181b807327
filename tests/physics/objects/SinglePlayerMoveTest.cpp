#include <gtest/gtest.h>

#include "physics/SinglePlayerFixture.h"

namespace {

constexpr uint32_t kForward = 2;
constexpr uint32_t kBack = 4;
constexpr uint32_t kJump = 32;

class SinglePlayerMoveTest : public SinglePlayerTest {};

// A fall is reported in the step after the impact, with the vertical speed
// of the step before it times the time scale, when that exceeds 20. The
// player stands on the floor after a step that fell at the speed.
TEST_F(SinglePlayerMoveTest, LandingsAreReportedAtRealTimeSpeed)
{
    struct Case {
        double timeScale;
        float speed;
        const char* reported; // null: no message
    };
    const Case cases[] = {
        {1.0, 25.0f, "-25"},
        {1.0, 19.0f, nullptr},
        {0.5, 50.0f, "-25"},
        {0.5, 30.0f, nullptr},
    };
    for (const Case& c : cases) {
        gScript.DoString("MSGS = {}");
        host.timeScale = c.timeScale;
        PhysicsObject* player = NewPlayer();
        State(player).lastTimeScale = static_cast<float>(c.timeScale);
        State(player).previousVelocity = Vector3(0.0f, -c.speed, 0.0f);
        Move(player, 0); // the impact: the fall speed is kept
        EXPECT_TRUE(Landings().empty());
        for (int i = 0; i < 10; ++i)
            Move(player, 0);
        const std::vector<std::string> landings = Landings();
        if (c.reported) {
            ASSERT_EQ(landings.size(), 1u) << c.speed << " at " << c.timeScale;
            const std::string expected =
                "PLAYER_HIT_GROUND," + std::to_string(player->GetEntity()->index) + "," + c.reported;
            EXPECT_EQ(landings[0], expected);
        } else {
            EXPECT_TRUE(landings.empty()) << c.speed << " at " << c.timeScale;
        }
        Remove(player);
    }
}

// A real fall from 20 units: one report, at about the speed of the impact.
TEST_F(SinglePlayerMoveTest, AFallOntoTheFloorIsReportedOnce)
{
    PhysicsObject* player = NewPlayer(Vector3(0.0f, 20.0f, 0.0f));
    for (int i = 0; i < 90; ++i)
        Move(player, 0);
    const std::vector<std::string> landings = Landings();
    ASSERT_EQ(landings.size(), 1u);
    const double reported = std::stod(landings[0].substr(landings[0].rfind(',') + 1));
    EXPECT_NEAR(reported, -std::sqrt(2.0 * 19.62 * 20.0), 1.0);
    EXPECT_NEAR(Body(player).GetPosition().y, 1.1f, 0.05f);
}

TEST_F(SinglePlayerMoveTest, TimeScaleGravityPullsWhileTheGameRunsSlow)
{
    host.timeScale = 0.5;
    PhysicsObject* player = NewPlayer(Vector3(0.0f, 20.0f, 0.0f));
    State(player).lastTimeScale = 0.5f;
    Move(player, 0);
    ASSERT_TRUE(State(player).timeScaleGravity);
    // The body falls with 4 g: 1 g of the world and 3 g of the action.
    const float vy = Body(player).GetLinearVelocity().y;
    EXPECT_NEAR(vy, -4.0f * 19.62f / 45.0f, 0.05f);
    host.timeScale = 1.0;
    Move(player, 0);
    EXPECT_FALSE(State(player).timeScaleGravity);
}

TEST_F(SinglePlayerMoveTest, AHeldJumpJumpsOnceUntilReleased)
{
    // Near the ground (within 1.5 r below the feet) the jump goes on for a
    // few steps: one take-off is a run of jumping steps.
    PhysicsObject* player = NewPlayer();
    int takeOffs = 0;
    bool jumped = false;
    float highest = 0.0f;
    for (int i = 0; i < 120; ++i) {
        Move(player, kJump);
        takeOffs += player->JumpedInLastAction() && !jumped ? 1 : 0;
        jumped = player->JumpedInLastAction();
        highest = std::fmax(highest, Body(player).GetPosition().y);
    }
    EXPECT_EQ(takeOffs, 1);
    EXPECT_GT(highest, 1.1f + 0.5f);
    // Released and pressed again, it jumps again.
    Move(player, 0);
    Move(player, kJump);
    EXPECT_TRUE(player->JumpedInLastAction());
}

// Near the top of a flight a fresh press jumps once more; not a second time.
TEST_F(SinglePlayerMoveTest, ADoubleJumpNeedsAFreshPressNearTheTop)
{
    struct Case {
        const char* what;
        float vy;
        float jumpKeyTimer; // below 0: released before
        uint8_t flags;
        bool jumps;
    };
    const Case cases[] = {
        {"fresh press at the top", 0.5f, -0.1f, 0x2, true},
        {"still held from the take-off", 0.5f, 0.1f, 0x2, false},
        {"rising too fast", 3.0f, -0.1f, 0x2, false},
        {"second one in the flight", 0.5f, -0.1f, 0x2 | 0x8, false},
    };
    for (const Case& c : cases) {
        PhysicsObject* player = NewPlayer(Vector3(0.0f, 20.0f, 0.0f));
        State(player).flags = c.flags;
        State(player).jumpKeyTimer = c.jumpKeyTimer;
        Body(player).SetLinearVelocity(Vector3(0.0f, c.vy, 0.0f));
        player->actionBits = kJump;
        player->ExecAction(Vector3(0.0f, 0.0f, 1.0f), Vector3(1.0f, 0.0f, 0.0f));
        EXPECT_EQ(player->JumpedInLastAction(), c.jumps) << c.what;
        EXPECT_EQ(Body(player).GetLinearVelocity().y > 6.0f, c.jumps) << c.what;
        Remove(player);
    }
}

// After a shock the control impulse grows with the time since it.
TEST_F(SinglePlayerMoveTest, ControlReturnsInProportionToTheTimeSinceAShock)
{
    struct Case {
        float sinceShock;
        float change; // along forward, (0, 0, -1)
    };
    // On the ground the full change is 9 x 0.2 = 1.8.
    for (const Case& c : {Case{0.1f, 1.8f * 0.2f}, Case{0.3f, 1.8f * 0.6f}}) {
        PhysicsObject* player = NewPlayer();
        player->SetPlayerShocked();
        State(player).stepTimeAccumulator = c.sinceShock;
        player->actionBits = kForward;
        player->ExecAction(Vector3(0.0f, 0.0f, 1.0f), Vector3(1.0f, 0.0f, 0.0f));
        EXPECT_NEAR(Body(player).GetLinearVelocity().z, -c.change, 1e-4f) << c.sinceShock;
        EXPECT_TRUE(State(player).flags & 0x10) << c.sinceShock; // knocked
        Remove(player);
    }
}

// A landing with a horizontal speed of 20 and jump pressed shortly before.
TEST_F(SinglePlayerMoveTest, AJumpPressedJustBeforeLandingIsABunnyHop)
{
    struct Case {
        const char* what;
        uint32_t bits;
        float jumpKeyTimer; // seconds held before this step
        float moveSpeed;
        bool windowOpen;
    };
    const Case cases[] = {
        {"pressed 0.05 s before: bunny hop", kJump, 0.05f, 22.0f, false},
        {"pressed 0.25 s before: too early", kJump, 0.25f, 20.0f, true},
        {"no jump: the window opens", 0, 0.0f, 20.0f, true},
    };
    for (const Case& c : cases) {
        PhysicsObject* player = NewPlayer(Vector3(0.0f, 0.0f, 0.0f));
        PlayerMoveState& s = State(player);
        s.flags = 0x2; // in the air in the step before
        s.jumpKeyTimer = c.jumpKeyTimer;
        Body(player).SetLinearVelocity(Vector3(20.0f, 0.0f, 0.0f));
        player->actionBits = c.bits;
        player->ExecAction(Vector3(0.0f, 0.0f, 1.0f), Vector3(1.0f, 0.0f, 0.0f));
        EXPECT_NEAR(s.moveSpeed, c.moveSpeed, 1e-4f) << c.what;
        EXPECT_EQ((s.flags & 0x4) != 0, c.windowOpen) << c.what;
        Remove(player);
    }
}

// A player held on a slope: six steps on a floor steeper than 45 degrees
// make it slide (the slide drops the air direction); a flat floor ends it.
TEST_F(SinglePlayerMoveTest, SixStepsOnASteepSlopeSlide)
{
    struct Case {
        float degrees;
        int counterAfterSix;
    };
    for (const Case& c : {Case{50.0f, 6}, Case{40.0f, 0}}) {
        const float half = c.degrees * 0.5f * 3.14159265f / 180.0f;
        const Vector3 centre(20.0f, 5.0f, 0.0f);
        KitBody* slope = AddBox(centre - Vector3(5.0f, 0.5f, 5.0f), centre + Vector3(5.0f, 0.5f, 5.0f), 1,
                                KIT_MOTION_FIXED, 0.0f, Quaternion(std::cos(half), 0.0f, 0.0f, std::sin(half)));
        const float surface = centre.y + 0.5f / std::cos(2.0f * half);
        const Vector3 on(centre.x, surface + 1.1f, 0.0f);
        PhysicsObject* player = NewPlayer(Vector3(on.x, surface, 0.0f));
        for (int i = 1; i <= 6; ++i) {
            Body(player).SetPosition(on);
            Body(player).SetLinearVelocity(Vector3(0.0f, 0.0f, 0.0f));
            State(player).airDirection = Vector3(1.0f, 0.0f, 0.0f);
            Move(player, kForward);
            const int expected = c.counterAfterSix == 0 ? 0 : i;
            EXPECT_EQ(State(player).slopeCounter, expected) << c.degrees << " degrees, step " << i;
            const bool sliding = expected > 5;
            EXPECT_EQ(State(player).airDirection.Length() == 0.0f, sliding) << c.degrees << " degrees, step " << i;
        }
        Body(player).SetPosition(Vector3(0.0f, 1.1f, 0.0f));
        Body(player).SetLinearVelocity(Vector3(0.0f, 0.0f, 0.0f));
        Move(player, kForward);
        EXPECT_EQ(State(player).slopeCounter, 0) << c.degrees;
        Level().GetKitWorld()->RemoveBody(slope);
        Remove(player);
    }
}

// On ice the share of the velocity difference corrected per step falls
// from 0.2 (input along the motion) to 0.2 x IceSlideModifier (standing,
// or input across the motion); a worst-angle cosine of 1.0 or more leaves
// only the worst share.
TEST_F(SinglePlayerMoveTest, IceTractionDependsOnTheAngleBetweenInputAndMotion)
{
    struct Case {
        const char* what;
        float angleModifier;
        Vector3 velocity;
        Vector3 change;
    };
    // Forward with the sideways direction (1, 0, 0) is (0, 0, -1); the ice
    // target speed is 12.
    const Case cases[] = {
        {"standing", 0.5f, Vector3(0, 0, 0), Vector3(0, 0, -12.0f * 0.02f)},
        {"along the motion", 0.5f, Vector3(0, 0, -5), Vector3(0, 0, -7.0f * 0.2f)},
        {"across the motion", 0.5f, Vector3(5, 0, 0), Vector3(-5.0f * 0.02f, 0, -12.0f * 0.02f)},
        {"cosine 1.0, along", 1.0f, Vector3(0, 0, -5), Vector3(0, 0, -7.0f * 0.02f)},
        {"cosine 1.5, along", 1.5f, Vector3(0, 0, -5), Vector3(0, 0, -7.0f * 0.02f)},
    };
    AddZone(world.iceZones, Vector3(-10.0f, -1.0f, -10.0f), Vector3(10.0f, 5.0f, 10.0f));
    for (const Case& c : cases) {
        engine.tuning.playerMove.IceSlideAngleModifier = c.angleModifier;
        PhysicsObject* player = NewPlayer();
        Body(player).SetLinearVelocity(c.velocity);
        player->actionBits = kForward;
        player->ExecAction(Vector3(0.0f, 0.0f, 1.0f), Vector3(1.0f, 0.0f, 0.0f));
        const Vector3 change = Body(player).GetLinearVelocity() - c.velocity;
        EXPECT_NEAR(change.x, c.change.x, 1e-4f) << c.what;
        EXPECT_NEAR(change.z, c.change.z, 1e-4f) << c.what;
        EXPECT_EQ(Body(player).GetFriction(), 0.0f) << c.what;
        Remove(player);
    }
}

// With a PlayerSpeed of 0 there is no speed to brake in the air: the step
// ends and the speed stays 0.
TEST_F(SinglePlayerMoveTest, NoInAirSlowdownWithoutMoveSpeed)
{
    engine.tuning.playerMove.PlayerSpeed = 0.0f;
    engine.tuning.playerMove.CurrentPlayerSpeed = 0.0f;
    PhysicsObject* player = NewPlayer(Vector3(0.0f, 20.0f, 0.0f));
    PlayerMoveState& s = State(player);
    s.flags = 0x2;
    s.airDirection = Vector3(0.0f, 0.0f, -1.0f);
    s.airActionBits = kForward;
    s.stepTimeAccumulator = 0.02f;
    player->actionBits = kBack; // against the flight
    player->ExecAction(Vector3(0.0f, 0.0f, 1.0f), Vector3(1.0f, 0.0f, 0.0f));
    EXPECT_EQ(s.moveSpeed, 0.0f);
    EXPECT_EQ(player->actionBits, 0u);
}

TEST_F(SinglePlayerMoveTest, InTheAirInputAgainstTheFlightBrakes)
{
    PhysicsObject* player = NewPlayer(Vector3(0.0f, 20.0f, 0.0f));
    PlayerMoveState& s = State(player);
    s.flags = 0x2;
    s.moveSpeed = 9.0f;
    s.airDirection = Vector3(0.0f, 0.0f, -1.0f);
    s.airActionBits = kForward;
    s.stepTimeAccumulator = 0.02f;
    player->actionBits = kBack;
    player->ExecAction(Vector3(0.0f, 0.0f, 1.0f), Vector3(1.0f, 0.0f, 0.0f));
    // 20 x 0.02 x 1 x 9 = 3.6 off the speed.
    EXPECT_NEAR(s.moveSpeed, 9.0f - 3.6f, 1e-4f);
}

// The step takes the physics time since the last one; after a pause of more
// than a second it takes 0.05 s.
TEST_F(SinglePlayerMoveTest, StepTimeIsTakenOnceAndCappedAfterAPause)
{
    struct Case {
        float accumulated;
        float taken;
    };
    for (const Case& c : {Case{0.5f, 0.5f}, Case{1.0f, 1.0f}, Case{2.5f, 0.05f}}) {
        PhysicsObject* player = NewPlayer();
        PlayerMoveState& s = State(player);
        s.timeSinceJump = 0.0f;
        s.stepTimeAccumulator = c.accumulated;
        player->ExecAction(Vector3(0.0f, 0.0f, 1.0f), Vector3(1.0f, 0.0f, 0.0f));
        EXPECT_FLOAT_EQ(s.timeSinceJump, c.taken) << c.accumulated;
        EXPECT_EQ(s.stepTimeAccumulator, 0.0f) << c.accumulated;
        Remove(player);
    }
}

TEST_F(SinglePlayerMoveTest, ScriptedPlayerSpeedReachesPlayersAtTheOldSpeed)
{
    PhysicsObject* player = NewPlayer();
    Move(player, kForward);
    ASSERT_EQ(State(player).moveSpeed, 9.0f);
    engine.tuning.playerMove.PlayerSpeed = 12.0f; // SetPlayerSpeed(12)
    Move(player, kForward);
    EXPECT_EQ(State(player).moveSpeed, 12.0f);
    EXPECT_TRUE(engine.tuning.playerMove.ResetPlayerSpeed);
}

TEST_F(SinglePlayerMoveTest, ShockAndJumpQueriesAndTheUnderBody)
{
    PhysicsObject* player = NewPlayer();
    player->SetPlayerShocked();
    EXPECT_EQ(State(player).shockedTimer, 0.0f);
    EXPECT_FALSE(player->JumpedInLastAction());

    // A movable platform below: an attach request rides it.
    KitBody* platform = AddBox(Vector3(-1.0f, 0.0f, -1.0f), Vector3(1.0f, 0.3f, 1.0f), 1, KIT_MOTION_KEYFRAMED, 10.0f);
    Body(player).SetPosition(Vector3(0.0f, 1.4f, 0.0f));
    platform->SetLinearVelocity(Vector3(2.0f, 0.0f, 0.0f));
    player->AttachToUnderBody();
    EXPECT_EQ(State(player).flags & 0x60, 0x20);
    Move(player, 0);
    EXPECT_EQ(State(player).flags & 0x60, 0x40);
    EXPECT_EQ(State(player).underBody, platform);
    // Riding: input is ignored (and kept), the body follows the platform
    // 0.1 above where it was attached.
    platform->SetLinearVelocity(Vector3(2.0f, 0.0f, 0.0f));
    player->actionBits = kForward;
    player->ExecAction(Vector3(0.0f, 0.0f, 1.0f), Vector3(1.0f, 0.0f, 0.0f));
    EXPECT_EQ(player->actionBits, kForward);
    EXPECT_NEAR(Body(player).GetLinearVelocity().x, 2.0f, 1e-4f);
    EXPECT_NEAR(Body(player).GetPosition().y - platform->GetPosition().y, 1.4f - 0.15f + 0.1f, 1e-3f);
    player->DetachFromUnderBody();
    EXPECT_EQ(State(player).flags & 0x60, 0);
    EXPECT_EQ(State(player).underBody, nullptr);
}

// A ladder zone: gravity off; looking up with forward held climbs at
// StairsUpSpeed x PlayerSpeed, looking down descends; no input brakes.
TEST_F(SinglePlayerMoveTest, ClimbingALadderUpAndDown)
{
    AddZone(world.ladderZones, Vector3(-2.0f, 0.0f, -2.0f), Vector3(2.0f, 60.0f, 20.0f));
    struct Case {
        float lookY;
        float climb;
    };
    for (const Case& c : {Case{0.8f, 9.0f}, Case{-0.8f, -9.0f}}) {
        PhysicsObject* player = NewPlayer(Vector3(0.0f, 30.0f, 0.0f));
        const float startY = Body(player).GetPosition().y;
        for (int i = 0; i < 40; ++i)
            Move(player, kForward, Vector3(0.0f, c.lookY, 0.6f));
        EXPECT_EQ(player->onLadder, 1);
        EXPECT_EQ(player->GetGravity().Length(), 0.0f);
        const Vector3 v = Body(player).GetLinearVelocity();
        EXPECT_NEAR(v.y, c.climb, 0.01f) << c.lookY;
        EXPECT_NEAR(v.z, 0.6f * 9.0f, 0.01f) << c.lookY;
        EXPECT_GT((Body(player).GetPosition().y - startY) * c.climb, 0.0f) << c.lookY;

        // Without input 30 percent of the velocity goes per step.
        player->actionBits = 0;
        player->ExecAction(Vector3(0.0f, 0.0f, 1.0f), Vector3(1.0f, 0.0f, 0.0f));
        EXPECT_NEAR(Body(player).GetLinearVelocity().y, 0.7f * v.y, 1e-3f);

        // Jump leaves the ladder step: gravity is back.
        Move(player, kJump);
        EXPECT_EQ(player->onLadder, 0);
        EXPECT_NEAR(player->GetGravity().y, -19.62f, 1e-3f);
        Remove(player);
    }
}

TEST_F(SinglePlayerMoveTest, AWallStopsTheWalkAndALowStepLifts)
{
    struct Case {
        const char* what;
        float top; // obstacle height above the feet
        bool onStep;
        bool lifted;
    };
    for (const Case& c : {Case{"wall", 3.0f, false, false}, Case{"low step", 0.1f, true, true}}) {
        PhysicsObject* player = NewPlayer();
        KitBody* box = AddBox(Vector3(-1.0f, 0.0f, -3.0f), Vector3(1.0f, c.top, -0.35f));
        // Walking along -z (forward with the sideways direction +x).
        Body(player).SetLinearVelocity(Vector3(0.0f, 0.0f, -8.0f));
        player->actionBits = kForward;
        player->ExecAction(Vector3(0.0f, 0.0f, -1.0f), Vector3(1.0f, 0.0f, 0.0f));
        const Vector3 v = Body(player).GetLinearVelocity();
        EXPECT_EQ(State(player).flags & 1, c.onStep ? 1 : 0) << c.what;
        EXPECT_EQ(v.y > 1.0f, c.lifted) << c.what;
        if (!c.lifted) {
            EXPECT_NEAR(v.z, -4.0f, 1e-4f) << c.what; // half the horizontal speed
        }
        Level().GetKitWorld()->RemoveBody(box);
        Remove(player);
    }
}

// A player made as the dedicated server makes it (with its controller) and
// driven by no input walks on the step's impulses, and keeps its controller.
TEST_F(SinglePlayerMoveTest, AServerMadePlayerIsDrivenByTheStep)
{
    PhysicsObject* player = NewObject(100, 1.0f);
    ASSERT_TRUE(player->controller);
    for (int i = 0; i < 45; ++i)
        Move(player, kForward);
    EXPECT_TRUE(player->controller);
    EXPECT_FALSE(Body(player).IsKeyframed());
    const Vector3 p = Body(player).GetPosition();
    EXPECT_LT(p.z, -4.0f);
    EXPECT_NEAR(p.x, 0.0f, 0.05f);
    EXPECT_NEAR(p.y, 1.1f, 0.05f);
}

TEST_F(SinglePlayerMoveTest, WithoutPlayerStateOrWorldOnlyTheBitsClear)
{
    PhysicsObject* crate = NewObject(3, 1.0f);
    crate->actionBits = 34;
    crate->ExecAction(Vector3(0.0f, 0.0f, 1.0f), Vector3(1.0f, 0.0f, 0.0f));
    EXPECT_EQ(crate->actionBits, 0u);
    EXPECT_FALSE(crate->JumpedInLastAction());
    crate->SetPlayerShocked(); // nothing to shock

    PhysicsObject* player = NewPlayer();
    player->Enable(false);
    player->actionBits = kForward;
    player->ExecAction(Vector3(0.0f, 0.0f, 1.0f), Vector3(1.0f, 0.0f, 0.0f));
    EXPECT_EQ(player->actionBits, 0u);
    EXPECT_EQ(Body(player).GetLinearVelocity().Length(), 0.0f);
}

} // namespace
