/*
 * Checks how a player controller turns floats into the integer words it keeps: saturating
 * conversions, frame time carried into a millisecond count, view angles and velocity as signed
 * 16-bit words. It also checks which overlapping bodies the controller's phantom keeps. Each test
 * builds its own PlayerWorld with one player standing at height 1.1, then writes controller fields
 * directly to set up each case before calling the method under test.
 */
#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "physics/PlayerFixture.h"

namespace {

const float kNaN = std::numeric_limits<float>::quiet_NaN();
const float kInf = std::numeric_limits<float>::infinity();

// The table expects truncation toward zero and clamping to the target type's range, with NaN
// giving 0: -1.9 becomes -1 for the signed words but 0 for the unsigned one, and 70000 fits only
// the 32-bit word.
TEST(PlayerWords, ConversionsTruncateAndSaturate)
{
    struct Case {
        float in;
        int32_t i32;
        int16_t i16;
        uint16_t u16;
    } cases[] = {
        {1.9f, 1, 1, 1},
        {-1.9f, -1, -1, 0},
        {40000.0f, 40000, 32767, 40000},
        {-40000.0f, -40000, -32768, 0},
        {70000.0f, 70000, 32767, 65535},
        {3e9f, 2147483647, 32767, 65535},
        {-3e9f, -2147483647 - 1, -32768, 0},
        {kInf, 2147483647, 32767, 65535},
        {-kInf, -2147483647 - 1, -32768, 0},
        {kNaN, 0, 0, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(SaturateToInt32(c.in), c.i32) << c.in;
        EXPECT_EQ(SaturateToInt16(c.in), c.i16) << c.in;
        EXPECT_EQ(SaturateToUInt16(c.in), c.u16) << c.in;
    }
}

// The expectations show milliseconds rounded up, with the surplus carried as a negative remainder:
// 0.016 s counts 17 ms and leaves -0.001 s for the next frame.
TEST(PlayerInputWords, AddFrameTimeRoundsUpAndCarriesTheRest)
{
    PlayerWorld w;
    PlayerController& c = w.AddPlayer(Vector3(0.0f, 1.1f, 0.0f));

    c.AddFrameTime(0.02f);
    EXPECT_EQ(c.savedInput.milliseconds, 20);

    c.savedInput.milliseconds = 0;
    c.frameTimeRemainder = 0.0f;
    c.AddFrameTime(0.016f);
    EXPECT_EQ(c.savedInput.milliseconds, 17);
    EXPECT_NEAR(c.frameTimeRemainder, -0.001f, 1e-6f);

    c.frameTimeRemainder = 0.0f;
    // Traced with the carry: 16.7 ms gives 17 and leaves -0.3; 16.4 gives 17 and leaves -0.6; 16.1
    // gives 17 and leaves -0.9; 15.8 gives 16 and leaves -0.2; 16.5 gives 17.
    const int expected[] = {17, 17, 17, 16, 17};
    for (int ms : expected) {
        c.savedInput.milliseconds = 0;
        c.AddFrameTime(0.0167f);
        EXPECT_EQ(c.savedInput.milliseconds, ms);
    }

    // An overflowing sum becomes 30, not 260 or 4.
    c.savedInput.milliseconds = 250;
    // The remainder is cleared so that only the 10 ms frame adds to the count of 250.
    c.frameTimeRemainder = 0.0f;
    c.AddFrameTime(0.010f);
    EXPECT_EQ(c.savedInput.milliseconds, 30);

    // A NaN frame adds nothing it cannot count.
    c.savedInput.milliseconds = 5;
    // The remainder is cleared so that the second frame's expected 20 ms are not offset by an
    // earlier carry.
    c.frameTimeRemainder = 0.0f;
    c.AddFrameTime(kNaN);
    EXPECT_EQ(c.savedInput.milliseconds, 5);
    // ... and leaves later frames counting.
    c.AddFrameTime(0.02f);
    EXPECT_EQ(c.savedInput.milliseconds, 25);
}

// The cases fit yaw scaled by 32767 over pi and pitch scaled by 32767 over pi/2, then truncated.
// For example pi/2 yaw gives 16383.5, which truncates to 16383.
TEST(PlayerInputWords, ViewAnglesBecomeSignedWords)
{
    PlayerWorld w;
    PlayerController& c = w.AddPlayer(Vector3(0.0f, 1.1f, 0.0f));
    struct Case {
        float yaw, pitch;
        int16_t yawWord, pitchWord;
    } cases[] = {
        {0.0f, 0.0f, 0, 0},
        {1.5707964f, 0.7853982f, 16383, 16383},
        {-3.1415927f, -1.5707964f, -32767, -32767},
        // Out of the expected ranges the words saturate; NaN gives 0.
        {7.0f, 3.0f, 32767, 32767},
        {kNaN, -kInf, 0, -32768},
    };
    for (const Case& k : cases) {
        c.SetViewAngles(k.yaw, k.pitch);
        EXPECT_EQ(static_cast<int16_t>(c.savedInput.yaw), k.yawWord) << k.yaw;
        EXPECT_EQ(static_cast<int16_t>(c.savedInput.pitch), k.pitchWord) << k.pitch;
    }
}

// 1.0 unit/s truncates to the word 172 and 200 saturates. Every SetVelocity call, NaN included,
// must raise externalInfluence by exactly one.
TEST(PlayerVelocityWords, QuantiseClampsAndCountsInfluence)
{
    PlayerWorld w;
    PlayerController& c = w.AddPlayer(Vector3(0.0f, 1.1f, 0.0f));
    struct Case {
        Vector3 v;
        int16_t x, y, z;
    } cases[] = {
        {Vector3(200.0f, -200.0f, 0.0f), 32767, -32768, 0},
        {Vector3(1.0f, 0.0f, 0.0f), 172, 0, 0},
        {Vector3(-1.0f, 0.5f, 8.8f), -172, 86, 1517},
        {Vector3(kNaN, kInf, -kInf), 0, 32767, -32768},
    };
    for (const Case& k : cases) {
        uint32_t before = c.externalInfluence;
        c.SetVelocity(k.v);
        EXPECT_EQ(c.quantizedVelocity[0], k.x);
        EXPECT_EQ(c.quantizedVelocity[1], k.y);
        EXPECT_EQ(c.quantizedVelocity[2], k.z);
        EXPECT_EQ(c.externalInfluence, before + 1);
    }
    // AddVelocity starts from the words, not from the working copy.
    c.SetVelocity(Vector3(1.0f, 0.0f, 0.0f));
    // The working copy is overwritten here so that, if AddVelocity read it, the result would
    // differ from the stored words.
    c.state.velocity = Vector3(100.0f, 100.0f, 100.0f);
    c.AddVelocity(Vector3(0.0f, 0.0f, 0.0f));
    EXPECT_FLOAT_EQ(c.GetVelocity().x, 172.0f / kVelocityQuantum);
    EXPECT_EQ(c.GetVelocity().y, 0.0f);
}

// What the phantom keeps of what overlaps it: level geometry, barriers and
// pinned group 3 bodies as records; other players as blocking bodies; never
// the owner, never unpinned group 3 bodies or other groups.
TEST(PlayerControllerPhantom, KeepsOnlyWhatCanBlockAPlayer)
{
    PlayerWorld w;
    PlayerController& c = w.AddPlayer(Vector3(0.0f, 1.1f, 0.0f));
    // Beside the player and floor: a barrier box, a dynamic group 3 box, a keyframed group 3 box
    // and a dynamic box of another group, with a second player added last.
    KitBody* barrier = w.AddBox(Vector3(0.5f, 0.0f, -0.5f), Vector3(1.0f, 2.0f, 0.5f), 22);
    KitBody* loose = w.AddBox(Vector3(-1.0f, 0.0f, -0.5f), Vector3(-0.5f, 1.0f, 0.5f), 3, KIT_MOTION_DEFAULT);
    KitBody* pinned = w.AddBox(Vector3(-0.5f, 0.0f, 0.5f), Vector3(0.5f, 1.0f, 1.0f), 3, KIT_MOTION_KEYFRAMED);
    KitBody* debris = w.AddBox(Vector3(-0.5f, 0.0f, -1.0f), Vector3(0.5f, 1.0f, -0.5f), 5, KIT_MOTION_DEFAULT);
    PlayerController& other = w.AddPlayer(Vector3(0.7f, 1.1f, 0.7f));
    (void)debris;

    PlayerControllerPhantom* phantom = c.GetPhantom();
    // Resizing the box reruns the overlap query, so the records and blocking bodies read next
    // reflect this box.
    phantom->SetBox(Vector3(-2.0f, -0.5f, -2.0f), Vector3(2.0f, 3.0f, 2.0f));
    const std::vector<KitBody*>& records = phantom->GetRecords();
    auto has = [](const std::vector<KitBody*>& list, KitBody* b) {
        return std::find(list.begin(), list.end(), b) != list.end();
    };
    EXPECT_TRUE(has(records, w.bodies[0])); // the floor
    EXPECT_TRUE(has(records, barrier));
    EXPECT_TRUE(has(records, pinned));
    EXPECT_FALSE(has(records, loose));
    EXPECT_FALSE(has(records, debris));
    EXPECT_FALSE(has(records, c.GetBody()));
    // Only the keyframed group 3 box counts as pinned. The barrier and the floor are records but
    // are not counted.
    EXPECT_EQ(phantom->GetPinnedCount(), 1);
    EXPECT_EQ(phantom->GetBlockingBodies(), std::vector<KitBody*>{other.GetBody()});

    // A pinned body's record counts as an influence on every move.
    uint32_t before = c.externalInfluence;
    PlayerWorld::Run(c, 0, 10);
    EXPECT_GE(c.externalInfluence, before + 1);

    // A body that stops being pinned while it overlaps leaves with its record.
    pinned->SetPinned(false);
    // The body is taken out of the world so that the next SetBox no longer overlaps it. It is
    // added back after the checks so that it is back in the world afterwards.
    w.world.RemoveBody(pinned);
    phantom->SetBox(Vector3(-2.0f, -0.5f, -2.0f), Vector3(2.0f, 3.0f, 2.0f));
    EXPECT_FALSE(has(phantom->GetRecords(), pinned));
    EXPECT_EQ(phantom->GetPinnedCount(), 0);
    w.world.AddBody(pinned);

    // Moved away, the box loses everything but the floor.
    phantom->SetBox(Vector3(20.0f, -0.5f, 20.0f), Vector3(22.0f, 3.0f, 22.0f));
    EXPECT_EQ(phantom->GetRecords(), std::vector<KitBody*>{w.bodies[0]});
    EXPECT_TRUE(phantom->GetBlockingBodies().empty());

    // A null owner empties the blocking bodies.
    phantom->SetBox(Vector3(-2.0f, -0.5f, -2.0f), Vector3(2.0f, 3.0f, 2.0f));
    // The box still overlaps the other player here, so the empty result comes from the null owner
    // alone.
    c.SetBody(nullptr);
    EXPECT_TRUE(phantom->GetBlockingBodies().empty());
}

} // namespace
