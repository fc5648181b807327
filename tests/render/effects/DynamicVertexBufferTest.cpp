#include "render/effects/DynamicVertexBuffer.h"
#include "render/effects/EffectVertex.h"

#include <gtest/gtest.h>

#include <cstddef>

TEST(EffectVertex, FieldsSitWhereTheDeviceReadsThem)
{
    EXPECT_EQ(offsetof(EffectVertex, color), 12u);
    EXPECT_EQ(offsetof(EffectVertex, u), 16u);
}

// A device-less ring still keeps its counters, which is all the ring logic is.
TEST(DynamicVertexBuffer, LockWrapsAndOversizedLocksKeepCountersAdvanced)
{
    struct Step {
        int n;
        int lastStart;
        int used;
    };
    const Step steps[] = {
        {6, 0, 6},
        {4000, 6, 4006},
        {90, 4006, 4096},  // exactly full still fits
        {1, 0, 1},         // past the end: restarts at 0
        {5000, 1, 5001},   // larger than the ring: counters stay advanced
        {10, 0, 10},
    };
    DynamicVertexBuffer ring;
    for (const Step& step : steps) {
        ring.Lock(step.n);
        EXPECT_EQ(ring.GetLastStart(), step.lastStart) << "lock of " << step.n;
        EXPECT_EQ(ring.GetUsed(), step.used) << "lock of " << step.n;
    }
}
