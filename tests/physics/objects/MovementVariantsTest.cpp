#include <gtest/gtest.h>

#include "physics/SinglePlayerFixture.h"

#include "physics/world/PhysicsEngine.h"
#include "physics/objects/PhysicsObjectSinglePlayer.h"

namespace {

constexpr uint32_t kForward = 2;
constexpr uint32_t kBack = 4;
constexpr uint32_t kStrafeAlong = 16;
constexpr uint32_t kJump = 32;

const Vector3 kLookUp(0.0f, 1.0f, 0.0f);
const Vector3 kSide(1.0f, 0.0f, 0.0f);

class MovementVariantsTest : public SinglePlayerTest {
protected:
    PhysicsTuning& Tuning(PhysicsObject* p) { return single_player::EngineOf(*p)->tuning; }

    // The older multiplayer step with the bits after `seconds` of physics.
    void MoveOld(PhysicsObject* p, uint32_t bits, float seconds, bool noHitMessage = false)
    {
        State(p).stepTimeAccumulator = seconds;
        p->actionBits = bits;
        p->ExecActionMultiPlayerOld(kLookUp, kSide, noHitMessage);
    }
};

// Swimming follows the full look direction (here straight up) and the side
// direction; without movement bits the body brakes; other bits do nothing.
TEST_F(MovementVariantsTest, UnderwaterTheBitsSteerAlongTheLookAndWithoutThemTheBodyBrakes)
{
    struct Case {
        const char* what;
        uint32_t bits;
        bool normalise;
        double timeScale;
        Vector3 before;
        Vector3 after;
    };
    const Case cases[] = {
        {"forward and along the side", kForward | kStrafeAlong, false, 1.0, {0, 0, 0}, {2, 2, 0}},
        {"normalised", kForward | kStrafeAlong, true, 1.0, {0, 0, 0}, {1.4142f, 1.4142f, 0}},
        {"back, at half speed time", kBack, false, 0.5, {0, 0, 0}, {0, -4, 0}},
        {"towards the speed it has", kForward, false, 1.0, {0, 5, 0}, {0, 6, 0}},
        {"no bits brake", 0, false, 1.0, {5, 0, 0}, {4, 0, 0}},
        {"bit 1 brakes", 1, false, 1.0, {5, 0, 0}, {4, 0, 0}},
        {"only a jump: no push", kJump, false, 1.0, {5, 0, 0}, {5, 0, 0}},
    };
    for (const Case& c : cases) {
        PhysicsObject* player = NewPlayer(Vector3(0.0f, 20.0f, 0.0f));
        Tuning(player).underwater.NormalizeMovementVectorUnderwater = c.normalise;
        host.timeScale = c.timeScale;
        Body(player).SetLinearVelocity(c.before);
        player->actionBits = c.bits;
        player->ExecUnderwaterAction(kLookUp, kSide);
        const Vector3 v = Body(player).GetLinearVelocity();
        EXPECT_NEAR(v.x, c.after.x, 1e-3f) << c.what;
        EXPECT_NEAR(v.y, c.after.y, 1e-3f) << c.what;
        EXPECT_NEAR(v.z, c.after.z, 1e-3f) << c.what;
        EXPECT_EQ(player->actionBits, 0u) << c.what;
        Remove(player);
    }
}

// Walking on the ground (forward is (0, 0, -1)): the change along the motion
// is at most 1 per 1/60 s, a speed that ends within 3 past the target of 9
// is set to 9, and braking that would turn the player around leaves half
// the speed. The floor never holds the player: friction is 0 in every step.
TEST_F(MovementVariantsTest, OldMultiplayerWalkingAcceleratesByTheStepTime)
{
    struct Case {
        const char* what;
        uint32_t bits;
        float seconds;
        float before; // speed along z
        float after;
    };
    const Case cases[] = {
        {"from rest in 1/60 s", kForward, 1.0f / 60.0f, 0.0f, -1.0f},
        {"from rest in 1/30 s", kForward, 1.0f / 30.0f, 0.0f, -2.0f},
        {"no time, no push", kForward, 0.0f, 0.0f, 0.0f},
        {"an overshoot within 3 settles on the target", kForward, 0.05f, -8.0f, -9.0f},
        {"an overshoot of 3 or more stays", kForward, 0.1f, -8.0f, -14.0f},
        {"braking past standstill keeps half", 0, 0.05f, -0.5f, -0.25f},
        {"braking short of standstill", 0, 0.05f, -4.0f, -1.0f},
    };
    for (const Case& c : cases) {
        PhysicsObject* player = NewPlayer();
        Body(player).SetLinearVelocity(Vector3(0.0f, 0.0f, c.before));
        MoveOld(player, c.bits, c.seconds);
        EXPECT_NEAR(Body(player).GetLinearVelocity().z, c.after, 1e-3f) << c.what;
        EXPECT_EQ(Body(player).GetFriction(), 0.0f) << c.what;
        Remove(player);
    }
}

// A ground jump raises the vertical speed to JumpStrength x 8 (never lowers
// it) and needs the last jump 0.2 s back.
TEST_F(MovementVariantsTest, OldMultiplayerJumpsSetTheVerticalSpeed)
{
    struct Case {
        const char* what;
        float sinceJump;
        float vy;
        bool jumps;
        float vyAfter;
    };
    const Case cases[] = {
        {"standing", 1.0f, 0.0f, true, 1.1f * 8.0f},
        {"already rising faster", 1.0f, 12.0f, true, 12.0f},
        {"0.1 s after the last jump", 0.1f - 1.0f / 45.0f, 0.0f, false, 0.0f},
    };
    for (const Case& c : cases) {
        PhysicsObject* player = NewPlayer();
        State(player).timeSinceJump = c.sinceJump;
        Body(player).SetLinearVelocity(Vector3(0.0f, c.vy, 0.0f));
        MoveOld(player, kJump, 1.0f / 45.0f);
        EXPECT_EQ(player->JumpedInLastAction(), c.jumps) << c.what;
        EXPECT_NEAR(Body(player).GetLinearVelocity().y, c.vyAfter, 1e-3f) << c.what;
        Remove(player);
    }
}

// A hard landing raises PLAYER_HIT_GROUND unless the step is told not to.
TEST_F(MovementVariantsTest, OldMultiplayerLandingsAreReportedUnlessSuppressed)
{
    for (bool suppressed : {false, true}) {
        gScript.DoString("MSGS = {}");
        PhysicsObject* player = NewPlayer();
        State(player).previousVelocity = Vector3(0.0f, -25.0f, 0.0f);
        for (int i = 0; i < 10; ++i) {
            MoveOld(player, 0, 1.0f / 45.0f, suppressed);
            Step();
        }
        EXPECT_EQ(Landings().size(), suppressed ? 0u : 1u) << suppressed;
        Remove(player);
    }
}

} // namespace
