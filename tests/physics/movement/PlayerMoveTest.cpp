#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "physics/PhysicsTestUtil.h"
#include "physics/PlayerFixture.h"

namespace {

constexpr uint32_t kForward = 2;
constexpr uint32_t kStrafe = 16;
constexpr uint32_t kJump = 32;
constexpr float kGravity = 29.43f;

// Lets the player settle onto the floor.
void Settle(PlayerController& c)
{
    PlayerWorld::Hold(c, 0, 300);
}

TEST(PlayerMove, RunningMovesAlongTheViewAtPlayerSpeed)
{
    struct Case {
        const char* name;
        uint32_t keys;
        int16_t yaw;
        Vector3 direction;
    } cases[] = {
        {"forward at yaw 0", kForward, 0, Vector3(0.0f, 0.0f, 1.0f)},
        {"strafe bit 16", kStrafe, 0, Vector3(-1.0f, 0.0f, 0.0f)},
        {"forward at yaw pi/2", kForward, 16384, Vector3(1.0f, 0.0f, 0.0f)},
        {"back", 4, 0, Vector3(0.0f, 0.0f, -1.0f)},
    };
    for (const Case& k : cases) {
        PlayerWorld w;
        PlayerController& c = w.AddPlayer(Vector3(0.0f, 1.1f, 0.0f));
        Settle(c);
        Vector3 start = c.GetPosition();
        PlayerWorld::Hold(c, k.keys, 1012, 22, k.yaw);
        Vector3 moved = c.GetPosition() - start;
        // Accelerating at 60 units/s^2 to 9 units/s: about 8.4 in the first second.
        EXPECT_NEAR(moved.Dot(k.direction), 8.4f, 0.5f) << k.name;
        EXPECT_NEAR((moved - k.direction * moved.Dot(k.direction)).Length(), 0.0f, 0.05f) << k.name;
        EXPECT_NEAR(c.GetPosition().y, 1.1f, 0.02f) << k.name;
        EXPECT_TRUE(c.IsOnGround()) << k.name;
        // The body follows the move and is pinned there.
        EXPECT_NEAR((c.GetBody()->GetPosition() - c.GetPosition()).Length(), 0.0f, 1e-5f) << k.name;
        EXPECT_TRUE(c.GetBody()->IsKeyframed()) << k.name;
    }
}

TEST(PlayerMove, HeldJumpRisesOnceByJumpStrength)
{
    PlayerWorld w;
    PlayerController& c = w.AddPlayer(Vector3(0.0f, 1.1f, 0.0f));
    Settle(c);
    float ground = c.GetPosition().y;
    std::vector<float> heights;
    int takeOffs = 0;
    bool wasUp = false;
    float peak = ground;
    for (int t = 0; t < 3000; t += 22) {
        PlayerWorld::Run(c, kJump, 22);
        float rise = c.GetPosition().y - ground;
        if (rise > 0.05f && !wasUp)
            ++takeOffs;
        wasUp = rise > 0.05f;
        peak = std::max(peak, c.GetPosition().y);
    }
    // 8.8 units/s against 29.43 units/s^2: 1.32 high; the held key must be
    // released before the next jump.
    EXPECT_EQ(takeOffs, 1);
    EXPECT_GE(peak - ground, 1.25f);
    EXPECT_LE(peak - ground, 1.5f);
    EXPECT_TRUE(c.IsOnGround());
    EXPECT_EQ(c.jumpInvalidation, 1);

    // Released and pressed again, it jumps again.
    PlayerWorld::Run(c, 0, 22);
    PlayerWorld::Run(c, kJump, 22);
    PlayerWorld::Hold(c, kJump, 200);
    EXPECT_GT(c.GetPosition().y - ground, 0.5f);
}

// A long input runs as halves of at most 25 ms: a 51 ms fall is 25, 13 and
// 13 ms. Each part moves with the velocity it starts with and then adds
// that part's gravity, so the drop shows the parts.
TEST(PlayerMove, LongInputsRunAsHalvesOfAtMost25Ms)
{
    PlayerWorld w;
    PlayerController& c = w.AddPlayer(Vector3(0.0f, 30.0f, 0.0f));
    const float startY = c.GetPosition().y;
    PlayerWorld::Run(c, 0, 51);
    int16_t word = 0;
    float y = startY;
    for (int part : {25, 13, 13}) {
        float v = static_cast<float>(word) / kVelocityQuantum;
        y += v * static_cast<float>(part) / 1000.0f;
        v -= kGravity * static_cast<float>(part) / 1000.0f;
        word = static_cast<int16_t>(v * kVelocityQuantum);
    }
    EXPECT_NEAR(c.GetPosition().y, y, 1e-4f);
    EXPECT_EQ(c.quantizedVelocity[1], word);
    EXPECT_FALSE(c.IsOnGround());

    // The jump bit that a first half drops (falling fast) is back for the second.
    PlayerWorld w2;
    PlayerController& d = w2.AddPlayer(Vector3(0.0f, 1.1f, 0.0f));
    Settle(d);
    d.SetVelocity(Vector3(0.0f, -11.0f, 0.0f));
    d.falling = 0;
    PlayerWorld::Run(d, kJump, 40);
    EXPECT_GT(d.GetVelocity().y, 0.0f) << "the second half takes off";
}

class PlayerLandingTest : public ScriptedTest {};

TEST_F(PlayerLandingTest, HardLandingRaisesPlayerHitGround)
{
    struct Case {
        float fallSpeed;
        bool raised;
    } cases[] = {{-30.0f, true}, {-15.0f, false}};
    for (const Case& k : cases) {
        gScript.DoString("MSGS = {}");
        PlayerWorld w;
        // Just above the floor, falling at the given speed.
        PlayerController& c = w.AddPlayer(Vector3(0.0f, 1.2f, 0.0f));
        c.SetVelocity(Vector3(0.0f, k.fallSpeed, 0.0f));
        c.previousVerticalVelocity = k.fallSpeed;
        PlayerWorld::Hold(c, 0, 66);
        std::vector<std::string> messages = Messages();
        if (!k.raised) {
            EXPECT_TRUE(messages.empty()) << k.fallSpeed;
            continue;
        }
        ASSERT_EQ(messages.size(), 1u) << k.fallSpeed;
        // No owning entity here: index 0, then previous minus current speed.
        float change = 0.0f;
        ASSERT_EQ(std::sscanf(messages[0].c_str(), "PLAYER_HIT_GROUND,0,%f", &change), 1) << messages[0];
        EXPECT_NEAR(change, k.fallSpeed, 1.5f);
    }
}

TEST(PlayerMove, NoMoveOutsideTheWorld)
{
    PlayerWorld w;
    PlayerController& c = w.AddPlayer(Vector3(0.0f, 5.0f, 0.0f));
    w.world.RemoveBody(c.GetBody());
    PlayerWorld::Run(c, kForward, 20);
    EXPECT_EQ(c.GetPosition().y, 5.0f);
    EXPECT_EQ(c.GetPosition().z, 0.0f);
    w.world.AddBody(c.GetBody());
}

} // namespace
