#include <gtest/gtest.h>

#include "physics/SinglePlayerFixture.h"

#include "physics/world/PhysicsEngine.h"
#include "physics/objects/PhysicsObjectSinglePlayer.h"

#include <optional>

namespace {

constexpr uint32_t kForward = 2;
constexpr uint32_t kBack = 4;
constexpr uint32_t kStrafeAlong = 16;
constexpr uint8_t kInAir = 0x2;
constexpr uint8_t kBunnyHopWindow = 0x4;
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

// One step of the older multiplayer form from a prepared state: a keyframed
// platform under the feet (or none), the player in the air at height 20 or
// standing, and what the step leaves of the velocity and the move speed.
// Forward is (0, 0, -1) and the side (1, 0, 0).
TEST_F(MovementVariantsTest, OldMultiplayerPlatformsBunnyHopsAndAirControl)
{
    struct Case {
        const char* what;
        Vector3 platform{0, 0, 0}; // velocity of a body under the feet; zero: none
        bool high = false;         // in the air at height 20
        uint8_t flags = 0;
        float jumpKeyTimer = 0.0f;
        float timeSinceLanding = 1.0f;
        float timeSinceJump = 1.0f;
        float timeSinceBunnyHop = 10.0f;
        float moveSpeed = 9.0f;
        uint32_t airBits = 0;
        float difficulty = 0.0f;
        Vector3 velocity{0, 0, 0};
        uint32_t bits = 0;
        float seconds = 1.0f / 45.0f;
        std::optional<Vector3> velocityAfter = std::nullopt;
        std::optional<float> moveSpeedAfter = std::nullopt;
    };
    const Case cases[] = {
        // Riding: an upward speed relative to a body faster than 5 is taken
        // away unless jump is held; a slow body keeps it.
        {.what = "fast platform cancels the lift", .platform = {6, 0, 0}, .velocity = {6, 3, 0},
         .velocityAfter = Vector3(6, 0, 0)},
        {.what = "fast platform, jump held", .platform = {6, 0, 0}, .jumpKeyTimer = 0.1f, .timeSinceJump = 0.1f,
         .velocity = {6, 3, 0}, .bits = kJump, .velocityAfter = Vector3(6, 3, 0)},
        {.what = "slow platform keeps the lift", .platform = {4, 0, 0}, .velocity = {4, 3, 0},
         .velocityAfter = Vector3(4, 3, 0)},
        {.what = "fast platform, sinking", .platform = {6, 0, 0}, .velocity = {6, -1, 0},
         .velocityAfter = Vector3(6, -1, 0)},
        // Bunny hops: speed + (40 - speed)^1.4 x 0.1 x (1 - s x difficulty).
        {.what = "hop pressed 0.05 s before landing", .flags = kInAir, .jumpKeyTimer = 0.05f, .difficulty = 2.0f,
         .velocity = {20, 0, 0}, .bits = kJump, .moveSpeedAfter = 25.6714f},
        {.what = "hop at landing without difficulty", .flags = kInAir, .jumpKeyTimer = 0.05f,
         .velocity = {20, 0, 0}, .bits = kJump, .moveSpeedAfter = 26.6289f},
        {.what = "hop 0.1 s after landing", .flags = kBunnyHopWindow, .timeSinceLanding = 0.1f, .moveSpeed = 20.0f,
         .difficulty = 2.0f, .bits = kJump, .moveSpeedAfter = 25.0085f},
        {.what = "hop too soon after the last one", .flags = kBunnyHopWindow, .timeSinceLanding = 0.1f,
         .timeSinceBunnyHop = 0.1f, .moveSpeed = 20.0f, .bits = kJump, .moveSpeedAfter = 20.0f},
        // Air control, in 1/60 s: 0.2 of the gap to 9 along the take-off's
        // input while the motion follows the input, 0.002 otherwise.
        {.what = "air, moving along the input", .high = true, .flags = kInAir, .airBits = kForward,
         .velocity = {0, 0, -5}, .bits = kForward, .seconds = 1.0f / 60.0f, .velocityAfter = Vector3(0, 0, -5.8f)},
        {.what = "air, input across the motion", .high = true, .flags = kInAir, .airBits = kForward,
         .velocity = {0, 0, -5}, .bits = kStrafeAlong, .seconds = 1.0f / 60.0f,
         .velocityAfter = Vector3(0, 0, -5.008f)},
    };
    for (const Case& c : cases) {
        PhysicsObject* player = NewPlayer(Vector3(0.0f, c.high ? 20.0f : 0.0f, 0.0f));
        KitBody* platform = nullptr;
        if (c.platform.Length() != 0.0f) {
            platform = AddBox(Vector3(-1.0f, 0.0f, -1.0f), Vector3(1.0f, 0.3f, 1.0f), 1, KIT_MOTION_KEYFRAMED, 10.0f);
            platform->SetLinearVelocity(c.platform);
            Body(player).SetPosition(Vector3(0.0f, 0.3f + 5.5f * kR, 0.0f));
        }
        Tuning(player).multiPlayerMove.BunnyHopDifficulty = c.difficulty;
        PlayerMoveState& s = State(player);
        s.flags = c.flags;
        s.jumpKeyTimer = c.jumpKeyTimer;
        s.timeSinceLanding = c.timeSinceLanding;
        s.timeSinceJump = c.timeSinceJump;
        s.timeSinceBunnyHop = c.timeSinceBunnyHop;
        s.moveSpeed = c.moveSpeed;
        s.airActionBits = c.airBits;
        Body(player).SetLinearVelocity(c.velocity);
        MoveOld(player, c.bits, c.seconds);
        if (c.velocityAfter) {
            const Vector3 v = Body(player).GetLinearVelocity();
            EXPECT_NEAR(v.x, c.velocityAfter->x, 1e-3f) << c.what;
            EXPECT_NEAR(v.y, c.velocityAfter->y, 1e-3f) << c.what;
            EXPECT_NEAR(v.z, c.velocityAfter->z, 1e-3f) << c.what;
        }
        if (c.moveSpeedAfter) {
            EXPECT_NEAR(s.moveSpeed, *c.moveSpeedAfter, 1e-3f) << c.what;
        }
        if (platform)
            Level().GetKitWorld()->RemoveBody(platform);
        Remove(player);
    }
}

} // namespace
