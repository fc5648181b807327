#include <arpa/inet.h>
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "DemoServerFixture.h"
#include "math/Vector3.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr uint32_t kForward = 2;
constexpr uint32_t kStrafe = 16;
constexpr uint32_t kJump = 32;

// The demo server on 127.0.0.1 with clients that walk: every client that
// connects gets a player from the demo scripts, and the console command
// `players` prints where each one is. The demo's arena runs faster and
// jumps higher than the engine's defaults; the figures here are those of
// the defaults (9 units a second, take-off at 8 x 1.1).
class PlayerMovementE2E : public DemoServerFixture {
protected:
    void SetUp() override
    {
        StartDemo("Tweak.MultiPlayerMove.PlayerSpeed = 9.0\n"
                  "Tweak.MultiPlayerMove.JumpStrength = 1.1\n");
    }

    // Input frames of 20 ms, one every 20 ms, for the given time.
    void Hold(TestClient& c, uint32_t actions, int ms)
    {
        PlayerInput input;
        input.milliseconds = 20;
        input.actions = actions;
        for (int t = 0; t < ms; t += 20) {
            c.Tick(input);
            usleep(20000);
        }
    }

    // Keeps every client's channel alive for a while.
    void Idle(int ms)
    {
        for (int t = 0; t < ms; t += 20) {
            for (auto& c : clients)
                c->Pump(0);
            usleep(20000);
        }
    }
};

TEST_F(PlayerMovementE2E, KeysMoveThePlayerAlongTheView)
{
    TestClient& c = Join();
    Idle(500);
    Vector3 start;
    ASSERT_TRUE(PlayerPosition(c.clientId, start)) << server.Output();

    // Forward at yaw word 0 for one second: +z, about 8.4.
    Hold(c, kForward, 1000);
    Idle(300);
    Vector3 afterForward;
    ASSERT_TRUE(PlayerPosition(c.clientId, afterForward)) << server.Output();
    EXPECT_NEAR(afterForward.z - start.z, 8.4f, 0.5f) << server.Output();
    EXPECT_NEAR(afterForward.x, start.x, 0.05f);

    // Strafe bit 16: towards -x.
    Hold(c, kStrafe, 500);
    Idle(300);
    Vector3 afterStrafe;
    ASSERT_TRUE(PlayerPosition(c.clientId, afterStrafe));
    EXPECT_LT(afterStrafe.x, afterForward.x - 1.0f);
    // The run along z brakes at 60 units/s^2 while the strafe takes over.
    EXPECT_NEAR(afterStrafe.z, afterForward.z, 1.0f);
}

TEST_F(PlayerMovementE2E, HeldJumpRisesOnce)
{
    TestClient& c = Join();
    // Standing under its own input first: before a client's first input its
    // player rests on its body, not yet on its controller.
    Hold(c, 0, 500);
    Vector3 ground;
    ASSERT_TRUE(PlayerPosition(c.clientId, ground)) << server.Output();
    // Near the top of the jump (8.8 up against 29.43 down: 0.3 s).
    Hold(c, kJump, 300);
    Vector3 top;
    ASSERT_TRUE(PlayerPosition(c.clientId, top));
    EXPECT_GE(top.y - ground.y, 1.0f);
    EXPECT_LE(top.y - ground.y, 1.5f);
    // Still held: down again and no second jump.
    Hold(c, kJump, 1000);
    Vector3 landed;
    ASSERT_TRUE(PlayerPosition(c.clientId, landed));
    EXPECT_NEAR(landed.y, ground.y, 0.05f);
}

TEST_F(PlayerMovementE2E, EachClientsPlayerLeavesWithIt)
{
    TestClient& first = Join();
    TestClient& second = Join();
    Idle(300);
    Vector3 p;
    ASSERT_TRUE(PlayerPosition(first.clientId, p)) << server.Output();
    ASSERT_TRUE(PlayerPosition(second.clientId, p)) << server.Output();
    first.Close();
    ASSERT_TRUE(server.WaitForOutput("Player " + std::to_string(first.clientId) + " left")) << server.Output();
    EXPECT_FALSE(PlayerPosition(first.clientId, p)) << server.Output();
    EXPECT_TRUE(PlayerPosition(second.clientId, p)) << server.Output();
}

} // namespace

// Input times a client claims beyond real time: after a pause, inputs that
// claim 255 ms each move the player at most 1.6 times as far in a second as
// steady inputs do (about 1.3 on an idle machine: the second and the 275 ms
// a client may bank; with no cap they walk 2.4 times as far, into the wall),
// while inputs that arrive in bursts every 250 ms (a jittery link) walk at
// full speed, give or take the lateness of a busy machine's wake-ups. The walks run along the arena's
// diagonal, the longest clear way (over 20 units from the corner).
TEST_F(PlayerMovementE2E, ClaimedInputTimeBeyondRealTimeGivesNoSpeedBurst)
{
    TestClient& c = Join();
    Idle(500);
    constexpr uint16_t kDiagonal = 8192;     // +x and +z
    constexpr uint16_t kBackDiagonal = 40960; // -x and -z
    auto input = [](uint8_t ms, uint16_t yaw) {
        PlayerInput in;
        in.milliseconds = ms;
        in.actions = kForward;
        in.yaw = yaw;
        return in;
    };
    // Forward along the diagonal for one second in the given way, after a
    // walk back into the corner and a pause, in which a client may bank
    // time; the distance walked.
    auto walk = [&](bool fromCorner, auto&& send) {
        for (int t = 0; fromCorner && t < 1600; t += 20) {
            c.Tick(input(20, kBackDiagonal));
            usleep(20000);
        }
        if (fromCorner)
            Idle(1000);
        Vector3 from;
        Vector3 to;
        if (!PlayerPosition(c.clientId, from))
            return -1.0f;
        send();
        Idle(300);
        if (!PlayerPosition(c.clientId, to))
            return -1.0f;
        return (to - from).Length();
    };
    // Inputs for one second of real time: one every 20 ms claiming the
    // given time (0: the real time since the last), or bursts of 20 ms
    // inputs every 250 ms that together claim the real time they cover.
    auto send = [&](uint8_t claim, bool bursts) {
        Clock::time_point start = Clock::now();
        Clock::time_point last = start;
        for (int step = 1; Clock::now() - start < std::chrono::milliseconds(1000); ++step) {
            std::this_thread::sleep_until(start + std::chrono::milliseconds((bursts ? 250 : 20) * step));
            Clock::time_point now = Clock::now();
            int real = static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(now - last).count());
            last = now;
            if (!bursts)
                c.Tick(input(claim ? claim : static_cast<uint8_t>(std::min(real, 255)), kDiagonal));
            for (; bursts && real > 0; real -= 20)
                c.Tick(input(static_cast<uint8_t>(std::min(real, 20)), kDiagonal));
        }
    };
    float steady = walk(false, [&] { send(20, false); });
    float banked = walk(true, [&] { send(255, false); });
    float jittery = walk(true, [&] { send(0, true); });
    std::printf("units walked in one second: steady %.2f, after a pause claiming 255 ms %.2f, in bursts %.2f\n",
                steady, banked, jittery);
    ASSERT_GT(steady, 7.0f) << server.Output();
    EXPECT_LE(banked, 1.6f * steady);
    EXPECT_GE(jittery, 0.85f * steady);
}
