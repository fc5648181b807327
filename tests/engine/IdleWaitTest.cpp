#include <gtest/gtest.h>

#include <sys/socket.h>
#include <unistd.h>

#include "engine/FixedStepTimer.h"
#include "engine/IdleWait.h"

namespace {

// The wait ends on the first clock millisecond at which a step is due:
// one millisecond less would leave no step due, one more would delay it.
// The time of a wait comes in as one reading of the clock.
TEST(IdleWait, WaitsUntilTheFirstMillisecondWithAStepDue)
{
    const double intervals[] = {1.0 / 30, 1.0 / 45, 1.0 / 50, 1.0 / 120};
    for (double interval : intervals) {
        for (int elapsedMs = 0; elapsedMs * 0.001 < interval; ++elapsedMs) {
            FixedStepTimer timer;
            for (int i = 0; i < elapsedMs; ++i)
                timer.Add(0.001);
            ASSERT_TRUE(timer.IsIdle(interval));
            int wait = timer.MillisecondsUntilStepDue(interval);
            ASSERT_GE(wait, 1);
            FixedStepTimer shorter = timer;
            shorter.Add((wait - 1) / 1000.0);
            EXPECT_FALSE(shorter.IsStepDue(interval)) << interval << " " << elapsedMs;
            FixedStepTimer waited = timer;
            waited.Add(wait / 1000.0);
            EXPECT_TRUE(waited.IsStepDue(interval)) << interval << " " << elapsedMs;
        }
    }
}

// A pending datagram (or key) ends the wait at once; a datagram left for the
// next step does not end the following waits.
TEST(IdleWait, InputEndsTheWaitOnce)
{
    int pair[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_DGRAM, 0, pair), 0);
    ASSERT_EQ(write(pair[1], "d", 1), 1);
    IdleWait wait;

    EXPECT_TRUE(wait.Wait(1000, -1, pair[0]));
    // Still unread: the next waits run their full time.
    EXPECT_FALSE(wait.Wait(20, -1, pair[0]));
    EXPECT_FALSE(wait.Wait(1000000, -1, -1));

    // After a step the socket is watched again; the console the same way.
    wait.StepRan();
    EXPECT_TRUE(wait.Wait(1000, -1, pair[0]));
    EXPECT_TRUE(wait.Wait(1000, pair[0], -1));
    close(pair[0]);
    close(pair[1]);
}

} // namespace
