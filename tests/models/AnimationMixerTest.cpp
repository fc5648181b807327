/*
 * Checks AnimationMixer and AnimationChannel. Play(animation, loop, wait, timeScale, blendTime)
 * puts the newest channel at index 0 and fades it in while older channels give up weight. Update
 * advances times and drops channels whose weight runs out. The fixture gives three animations on
 * one mesh a length of 2, so wrap-around and stopping have a fixed period.
 */
#include "ModelTestUtil.h"

#include "models/AnimationMixer.h"
#include "models/KeyframeAnimation.h"

namespace {

class MixerTest : public ::testing::Test {
protected:
    MixerTest() : a(String("a"), &mesh), b(String("b"), &mesh), c(String("c"), &mesh)
    {
        a.length = b.length = c.length = 2.0f;
    }
    AnimatedMesh mesh;
    KeyframeAnimation a, b, c;
    AnimationMixer mixer;
};

TEST_F(MixerTest, TheFirstAnimationPlaysAtFullWeightAtOnce)
{
    // With nothing else playing, the channel starts at full weight and its blend counts as already
    // done.
    mixer.Play(&a, 1, 0, 1.0f, 0.5f);
    ASSERT_EQ(mixer.Count(), 1);
    EXPECT_FLOAT_EQ(mixer[0].weight, 1.0f);
    EXPECT_FLOAT_EQ(mixer[0].blendElapsed, 0.5f);
    EXPECT_TRUE(mixer.IsPlaying());
}

TEST_F(MixerTest, ANewAnimationFadesInAndTheOldOneGoesAfterItsBlend)
{
    mixer.Play(&a, 1, 0, 1.0f, 0.5f);
    mixer.Play(&b, 1, 0, 1.0f, 0.5f);
    ASSERT_EQ(mixer.Count(), 2);
    EXPECT_EQ(mixer[0].animation, &b);
    mixer.Update(0.1f);
    // Worked: the new channel gains 0.1 / 0.5 = 0.2 per update, and the old one keeps the
    // remaining 0.8.
    EXPECT_NEAR(mixer[0].weight, 0.2f, 1e-6f);
    EXPECT_NEAR(mixer[1].weight, 0.8f, 1e-6f);
    for (int i = 0; i < 4; i++)
        mixer.Update(0.1f);
    ASSERT_EQ(mixer.Count(), 2);
    EXPECT_NEAR(mixer[0].weight, 1.0f, 1e-6f);
    // The old channel is still listed on the update where the new one reaches 1, and it is removed
    // on the next.
    mixer.Update(0.1f);
    ASSERT_EQ(mixer.Count(), 1);
    EXPECT_EQ(mixer[0].animation, &b);
    EXPECT_FLOAT_EQ(mixer[0].weight, 1.0f);
}

TEST_F(MixerTest, WithoutBlendTimeTheOldChannelGoesOnTheSecondUpdate)
{
    mixer.Play(&a, 1, 0, 1.0f, 0.5f);
    mixer.Play(&b, 1, 0, 1.0f, 0.0f);
    mixer.Update(0.1f);
    EXPECT_EQ(mixer.Count(), 2);
    mixer.Update(0.1f);
    EXPECT_EQ(mixer.Count(), 1);
}

TEST_F(MixerTest, PlayingAgainKeepsALoopingChannelOrRestartsIt)
{
    mixer.Play(&a, 1, 0, 1.0f, 0.5f);
    mixer.Play(&b, 1, 0, 1.0f, 0.5f);
    mixer.Update(0.3f);
    // a was at full weight during the 0.3 update, so it advanced.
    const float time = mixer[1].time;
    // Playing a looping animation that is already in the mixer moves its channel to the front and
    // keeps its time and time scale; the new scale 3 is ignored.
    mixer.Play(&a, 1, 0, 3.0f, 0.1f);
    ASSERT_EQ(mixer.Count(), 2);
    EXPECT_EQ(mixer[0].animation, &a);
    EXPECT_FLOAT_EQ(mixer[0].time, time);
    EXPECT_FLOAT_EQ(mixer[0].timeScale, 1.0f);
    // A non-looping Play restarts the channel at time 0 and weight 0.
    mixer.Play(&a, 0, 0, 1.0f, 0.5f);
    EXPECT_EQ(mixer[0].animation, &a);
    EXPECT_FLOAT_EQ(mixer[0].time, 0.0f);
    EXPECT_FLOAT_EQ(mixer[0].weight, 0.0f);
    EXPECT_EQ(mixer[0].loop, 0);
}

TEST_F(MixerTest, WaitingChannelsHoldTheirTimeUntilFullWeight)
{
    mixer.Play(&a, 1, 0, 1.0f, 0.5f);
    mixer.Play(&b, 1, 1, 1.0f, 0.5f);
    // After b is played with wait 1, the flag is found on the older channel a at index 1, while b
    // at index 0 has 0.
    EXPECT_EQ(mixer[0].wait, 0);
    EXPECT_EQ(mixer[1].wait, 1);
    // a was at full weight when this update began, so it still moved.
    mixer.Update(0.1f);
    EXPECT_NEAR(mixer[1].time, 0.1f, 1e-5f);
    mixer.Update(0.1f);
    // Once a is below full weight its time stays at 0.1, while b keeps moving to 0.2.
    EXPECT_NEAR(mixer[1].time, 0.1f, 1e-5f);
    EXPECT_NEAR(mixer[0].time, 0.2f, 1e-5f);
}

TEST_F(MixerTest, TimesWrapOrStopAtTheLength)
{
    struct Case {
        uint8_t loop;
        float start, scale, expected;
    };
    const Case cases[] = {
        {1, 1.9f, 1.0f, 0.1f},
        {0, 1.9f, 1.0f, 2.0f},
        {1, 0.1f, -1.0f, 1.9f},
        {0, 0.1f, -1.0f, -0.1f},
    };
    for (const Case& c : cases) {
        AnimationChannel channel(&a, c.loop, 0, c.scale, 0.0f);
        channel.weight = 1.0f;
        channel.time = c.start;
        // Worked: 1.9 + 0.2 = 2.1 wraps to 0.1 when looping and stops at 2.0 when not. Going
        // backward, 0.1 - 0.2 wraps to 1.9 when looping, but a non-looping channel is left at
        // -0.1.
        channel.Advance(0.2f);
        EXPECT_NEAR(channel.time, c.expected, 1e-5f) << int(c.loop) << " " << c.scale;
    }
    // "$ragdoll" has no length: a looping channel on it stays at 0.
    AnimationChannel still(&a, 1, 0, 1.0f, 0.0f);
    a.length = 0.0f;
    still.Advance(0.2f);
    EXPECT_FLOAT_EQ(still.time, 0.0f);
}

TEST_F(MixerTest, OlderChannelsFadeAtTheSameRateAndVanishBelowZero)
{
    mixer.Play(&c, 1, 0, 1.0f, 1.0f);
    mixer.Play(&b, 1, 0, 1.0f, 1.0f);
    mixer.Play(&a, 1, 0, 1.0f, 1.0f);
    ASSERT_EQ(mixer.Count(), 3);
    mixer[0].weight = 0.2f;
    mixer[1].weight = 0.5f;
    // The 0.1 gained by the newest channel comes off the oldest, which drops from 0.3 to 0.2. The
    // middle channel keeps 0.5, and the weights still sum to 1.
    mixer[2].weight = 0.3f;
    mixer.Update(0.1f);
    ASSERT_EQ(mixer.Count(), 3);
    EXPECT_NEAR(mixer[0].weight, 0.3f, 1e-6f);
    EXPECT_NEAR(mixer[1].weight, 0.5f, 1e-6f);
    EXPECT_NEAR(mixer[2].weight, 0.2f, 1e-6f);
    mixer[2].weight = 0.05f;
    // The oldest channel at 0.05 would drop to -0.05, so it is removed.
    mixer.Update(0.1f);
    EXPECT_EQ(mixer.Count(), 2);
}

TEST_F(MixerTest, QueriesOnAnAnimationNotPlayingGiveDefaultsAndNullStopsAll)
{
    mixer.Play(&a, 1, 0, 1.0f, 0.5f);
    EXPECT_FLOAT_EQ(mixer.GetTime(&b), 0.0f);
    EXPECT_FLOAT_EQ(mixer.GetTimeScale(&b), 1.0f);
    mixer.SetTime(&b, 1.0f);
    mixer.SetTimeScale(&a, 2.0f);
    EXPECT_FLOAT_EQ(mixer.GetTimeScale(&a), 2.0f);
    EXPECT_EQ(mixer.GetMovement(&b, 0.1f), Vector3(0, 0, 0));
    // A null animation stops every channel.
    mixer.Play(nullptr, 0, 0, 1.0f, 0.0f);
    EXPECT_FALSE(mixer.IsPlaying());
}

TEST(AnimationChannel, StreamFormIsTwentyTwoBytesAndReadsBack)
{
    AnimationChannel channel(nullptr, 1, 1, 0.5f, 0.25f);
    channel.time = 1.5f;
    channel.weight = 0.75f;
    channel.blendElapsed = 0.125f;
    BufferStream s;
    channel.Write(s.file);
    // Write emits exactly kStreamBytes, and Read after Rewind restores every field.
    EXPECT_EQ(s.Written(), AnimationChannel::kStreamBytes);
    s.Rewind();
    AnimationChannel back;
    ASSERT_TRUE(back.Read(s.file));
    EXPECT_FLOAT_EQ(back.time, 1.5f);
    EXPECT_FLOAT_EQ(back.weight, 0.75f);
    EXPECT_FLOAT_EQ(back.timeScale, 0.5f);
    EXPECT_EQ(back.loop, 1);
    EXPECT_EQ(back.wait, 1);
    EXPECT_FLOAT_EQ(back.blendElapsed, 0.125f);
    EXPECT_FLOAT_EQ(back.blendTime, 0.25f);
    AnimationChannel shortRead;
    // At the end of the stream, a second Read reports failure.
    EXPECT_FALSE(shortRead.Read(s.file));
}

} // namespace
