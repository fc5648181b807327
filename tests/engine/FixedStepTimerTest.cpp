#include <gtest/gtest.h>

#include "engine/FixedStepTimer.h"

namespace {

constexpr double Interval45 = 1.0 / 45.0;

TEST(FixedStepTimer, CoversEveryWholeIntervalAndCarriesTheRest)
{
    FixedStepTimer timer;
    timer.Add(0.1);
    ASSERT_FALSE(timer.IsIdle(Interval45));
    ASSERT_TRUE(timer.IsStepDue(Interval45));
    EXPECT_DOUBLE_EQ(timer.TakeStep(Interval45, 1.0), 4.0 / 45.0);
    EXPECT_NEAR(timer.Accumulated(), 0.1 - 4.0 / 45.0, 1e-12);
    // The carried rest is below one interval: the next pass idles.
    EXPECT_TRUE(timer.IsIdle(Interval45));
}

TEST(FixedStepTimer, StepIsScaledByGameSpeed)
{
    FixedStepTimer timer;
    timer.Add(0.1);
    EXPECT_DOUBLE_EQ(timer.TakeStep(Interval45, 0.5), 2.0 / 45.0);
}

TEST(FixedStepTimer, StallGivesOneStepOfAtMostOneSecond)
{
    FixedStepTimer timer;
    timer.Add(3.0);
    EXPECT_DOUBLE_EQ(timer.TakeStep(Interval45, 1.0), 1.0);
    // The stall's remaining whole intervals are lost, only the fraction stays.
    EXPECT_LT(timer.Accumulated(), Interval45);
}

TEST(FixedStepTimer, ExactEqualityRunsNoStepButIsNotIdle)
{
    FixedStepTimer timer;
    timer.Add(0.25);
    EXPECT_FALSE(timer.IsIdle(0.25));
    EXPECT_FALSE(timer.IsStepDue(0.25));
}

TEST(FixedStepTimer, WithoutIntervalEverythingAccumulatedIsOneStep)
{
    FixedStepTimer timer;
    // First pass: nothing accumulated, not strictly greater than 0.
    EXPECT_FALSE(timer.IsIdle(0.0));
    EXPECT_FALSE(timer.IsStepDue(0.0));
    timer.Add(0.3);
    ASSERT_TRUE(timer.IsStepDue(0.0));
    EXPECT_DOUBLE_EQ(timer.TakeStep(0.0, 2.0), 0.6);
    EXPECT_EQ(timer.Accumulated(), 0.0);
}

} // namespace
