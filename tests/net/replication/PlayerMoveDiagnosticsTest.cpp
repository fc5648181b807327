/*
 * Checks the diagnostic helpers of PlayerInput and PlayerMoveSnapshot. TestDelta must round-trip
 * each input form against a fixed base, and DumpText must print every field in a set format.
 * Differences gives one line per differing field in field order. It ignores the influence count,
 * and a NaN always differs. LogDifferences and Dump are only run.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "net/channel/PlayerInput.h"
#include "net/channel/PlayerMoveSnapshot.h"

namespace {

PlayerInput Input(uint8_t ms, uint32_t actions, uint16_t yaw, uint16_t pitch)
{
    PlayerInput in;
    in.milliseconds = ms;
    in.actions = actions;
    in.yaw = yaw;
    in.pitch = pitch;
    return in;
}

// The delta round trip holds for unchanged fields, small and large angle
// steps (the angle wraps) and every field changed.
TEST(PlayerMoveDiagnostics, TheInputDeltaTestPassesEveryForm)
{
    // Base yaw 0xFFF0 sits just below the wrap, so 0x0005 is a step of +21 across it; pitch 100 to
    // 60000 is a large step.
    const PlayerInput base = Input(22, 0x24, 0xFFF0, 100);
    const PlayerInput cases[] = {
        base,
        Input(22, 0x24, 0x0005, 100),
        Input(23, 0x24, 0xFFF0, 60000),
        Input(0, 0xFFFFFFFFu, 0x1234, 0),
        Input(22, 0x2, 0xFFF0, 227),
    };
    for (const PlayerInput& in : cases)
        EXPECT_TRUE(in.TestDelta(base)) << in.DumpText();
}

TEST(PlayerMoveDiagnostics, DumpsShowEveryField)
{
    // Actions print as eight hex digits.
    EXPECT_EQ(Input(16, 0x22, 300, 65535).DumpText(), "PlayerInput: ms 16, actions 0x00000022, yaw 300, pitch 65535\n");
    PlayerMoveSnapshot s;
    s.velocity[0] = -3;
    s.velocity[2] = 7;
    s.lastStepHeight = 9;
    s.position = Vector3(1.5f, 2.0f, -4.25f);
    s.speed = 1550;
    s.msSinceLanded = 40;
    s.msSinceJumped = 200;
    s.msSinceExplosion = 1000;
    s.flags1 = 0x21;
    s.flags2 = 0x42;
    s.mpByte = 5;
    s.influenceCount = 3;
    EXPECT_EQ(s.DumpText(), "PlayerMoveSnapshot: velocity -3 0 7, step height 9, position 1.500000 2.000000 -4.250000, "
                            "speed 1550, landed 40 ms, jumped 200 ms, explosion 1000 ms, flags1 0x21, flags2 0x42, "
                            "MP byte 5, influences 3\n");
}

// Sent against received: a line per differing field, in field order; the
// influence count is not compared, and a NaN always differs.
TEST(PlayerMoveDiagnostics, DifferencesNameEachFieldThatDiffers)
{
    PlayerMoveSnapshot sent;
    sent.position = Vector3(1.0f, 1.5f, 0.0f);
    PlayerMoveSnapshot received = sent;
    received.influenceCount = 1;
    EXPECT_TRUE(sent.Differences(received).empty());

    received.velocity[0] = 6;
    received.position.y = 2.0f;
    received.msSinceExplosion = 300;
    received.mpByte = 2;
    const std::vector<std::string> expected = {
        "Velocity X sent: 0, received: 6\n",
        "Position Y sent: 1.500000, received: 2.000000\n",
        "Ms since explosion sent: 0, received: 300\n",
        "MP byte sent: 0, received: 2\n",
    };
    EXPECT_EQ(sent.Differences(received), expected);

    // NaN never compares equal, so even a copy reports Position Z.
    sent.position.z = std::nanf("");
    PlayerMoveSnapshot same = sent;
    ASSERT_EQ(sent.Differences(same).size(), 1u);
    EXPECT_EQ(sent.Differences(same)[0].rfind("Position Z sent: ", 0), 0u);
    // These only write output; the test needs them to run through.
    sent.LogDifferences(received);
    sent.Dump();
}

} // namespace
