/*
 * Tests EmitterDefinition::Update against a private ParticlePool. The fixture collapses every
 * random range and fixes a 10 s lifetime and a 0.1 s spawn interval, so counts, positions and ages
 * come out exact. Update adds dt to spawnTimer and emits the due intervals. Emitted particles are
 * linked from firstParticle through next, and the int pointed to by detailLevel gates emission.
 * The cases cover rounding of the due count, a batch spread along the emitter's path, bursts,
 * detail limits, immortality, pool exhaustion, alpha and velocity timelines, warp wrapping, and
 * stop and restart.
 */
#include "render/effects/EmitterDefinition.h"
#include "render/effects/ParticlePool.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

// An instance on its own pool, with every drawn range collapsed so that
// particles are predictable.
class EmitterFixture : public testing::Test {
protected:
    // Some tests call SetUp again inside a loop to reset the emitter between cases.
    void SetUp() override
    {
        emitter.pool = pool.get();
        emitter.detailLevel = &detail;
        emitter.positionRange = {};
        emitter.startVelocity = {};
        emitter.endVelocity = {};
        emitter.acceleration = {};
        emitter.lifetime = {10.0f, 10.0f};
        emitter.rotationSpeed = {};
        emitter.spawnInterval = 0.1f;
        emitter.spawnTimer = 0.0f;
    }

    std::vector<Particle*> Particles() const
    {
        std::vector<Particle*> out;
        for (Particle* p = emitter.firstParticle; p; p = p->next)
            out.push_back(p);
        return out;
    }

    // pool and detail are declared before emitter, so they outlive the pointers SetUp gives it.
    std::unique_ptr<ParticlePool> pool = std::make_unique<ParticlePool>();
    int32_t detail = 2;
    EmitterDefinition emitter;
};

TEST_F(EmitterFixture, ParticlesDueRoundToNearestAndKeepTheRemainder)
{
    struct Case {
        float intervals;
        int emitted;
        float remainder;
    };
    // 2.49 intervals emit 2 and keep 0.49. 2.5 emit 3 and leave the timer half an interval
    // negative. 0.99 emits nothing, even though it would round up.
    for (const Case& c : {Case{2.49f, 2, 0.49f}, Case{2.5f, 3, -0.5f}, Case{0.99f, 0, 0.99f}}) {
        SCOPED_TRACE(c.intervals);
        SetUp();
        emitter.spawnInterval = 0.125f;  // exact in binary, so 2.5 intervals are exactly that
        emitter.Restart();
        // spawnTimer is set after Restart, so each case starts from exactly zero whatever Restart
        // leaves there.
        emitter.spawnTimer = 0.0f;
        emitter.Update(c.intervals * 0.125f);
        EXPECT_EQ(emitter.liveCount, c.emitted);
        EXPECT_NEAR(emitter.spawnTimer, c.remainder * 0.125f, 1e-5f);
    }
}

TEST_F(EmitterFixture, ABatchSpreadsAlongThePathWithStaggeredFirstSteps)
{
    emitter.previousPosition = Vector3(0.0f, 0.0f, 0.0f);
    emitter.position = Vector3(10.0f, 0.0f, 0.0f);
    // The emitter moved from 0 to 10 this frame. Two particles are due (0.1 + 0.1 = 0.2), and they
    // land at halfway (5) and at the end (10) of the path.
    emitter.spawnTimer = 0.1f;  // with dt 0.1: two intervals due
    emitter.Update(0.1f);
    const std::vector<Particle*> ps = Particles();
    ASSERT_EQ(ps.size(), 2u);
    EXPECT_FLOAT_EQ(ps[0]->position.x, 5.0f);
    EXPECT_FLOAT_EQ(ps[1]->position.x, 10.0f);
    // Their first updates used steps 0 and 0.05.
    EXPECT_FLOAT_EQ(ps[0]->age, 0.0f);
    EXPECT_FLOAT_EQ(ps[1]->age, 0.05f);
    EXPECT_EQ(ps[0]->firstStep, -2.0f);
}

TEST_F(EmitterFixture, BurstWithoutEvolveEmitsMaxThenFinishesWhenTheLastDies)
{
    // Without kEvolve, one large step emits exactly maxParticles (10) and never refills. After 0.6
    // s the 0.5 s lifetimes have ended, kActive is cleared and the particles are back in the pool.
    emitter.SetFlag(EmitterDefinition::kEvolve, false);
    emitter.maxParticles = 10;
    emitter.lifetime = {0.5f, 0.5f};
    emitter.Update(5.0f);
    EXPECT_EQ(emitter.spawnedCount, 10);
    for (int i = 0; i < 3; i++)
        emitter.Update(0.2f);
    EXPECT_EQ(emitter.spawnedCount, 10);
    EXPECT_EQ(emitter.liveCount, 0);
    EXPECT_FALSE(emitter.HasFlag(EmitterDefinition::kActive));
    EXPECT_EQ(pool->liveCount, 0);
}

TEST_F(EmitterFixture, DetailLevelLimitsEmission)
{
    struct Case {
        int level;
        int max;
        int live;
    };
    // dt 10 makes 100 intervals due. Level 2 emits the full max, level 1 emits 3 of 7 or 1 of 1,
    // and level 0 emits none. The trace value is level × 100 + max, for example 107.
    for (const Case& c : {Case{1, 7, 3}, Case{1, 1, 1}, Case{2, 7, 7}, Case{0, 7, 0}}) {
        SCOPED_TRACE(c.level * 100 + c.max);
        detail = c.level;
        emitter.Restart();
        emitter.maxParticles = c.max;
        emitter.Update(10.0f);
        EXPECT_EQ(emitter.liveCount, c.live);
    }
}

TEST_F(EmitterFixture, ImmortalParticlesLiveOnExceptAtDetailZero)
{
    // An immortal particle outlives its 0.5 s lifetime. Dropping the detail level to 0 removes it
    // on the next update.
    emitter.immortal = 1;
    emitter.maxParticles = 1;
    emitter.lifetime = {0.5f, 0.5f};
    emitter.Update(0.1f);
    ASSERT_EQ(emitter.liveCount, 1);
    emitter.Update(1.0f);
    EXPECT_EQ(emitter.liveCount, 1);
    detail = 0;
    emitter.Update(1.0f);
    EXPECT_EQ(emitter.liveCount, 0);
}

TEST_F(EmitterFixture, ThePoolIsNeverOverdrawn)
{
    std::vector<Particle*> held;
    for (int i = 0; i < 40950; i++)
        held.push_back(pool->Alloc());
    // liveCount is set by hand to match the particles held above.
    pool->liveCount = 40950;
    emitter.maxParticles = 100;
    emitter.spawnTimer = 1.9f;  // 20 due with dt 0.1
    emitter.Update(0.1f);
    // 20 are due and the max is 100, but only the 10 slots the pool has left are filled. After
    // that Alloc returns null at 40960 live.
    EXPECT_EQ(emitter.liveCount, 10);
    EXPECT_EQ(pool->liveCount, 40960);
    EXPECT_EQ(pool->Alloc(), nullptr);
}

TEST_F(EmitterFixture, AlphaAndVelocityFollowTheirTimeline)
{
    emitter.maxParticles = 1;
    emitter.lifetime = {2.0f, 2.0f};
    emitter.alphaStart = 1.0f;
    emitter.alphaMiddle = 0.5f;
    emitter.alphaEnd = 0.0f;
    emitter.fadeTimes = {100.0f, 100.0f};
    emitter.velocityBlend = {20.0f, 60.0f};
    emitter.startVelocity = {{1.0f, 0.0f, 0.0f}, {1.0f, 0.0f, 0.0f}};
    emitter.endVelocity = {{3.0f, 0.0f, 0.0f}, {3.0f, 0.0f, 0.0f}};
    emitter.spawnTimer = 0.1f;
    emitter.Update(0.0f);  // born with age 0
    Particle* p = emitter.firstParticle;
    ASSERT_NE(p, nullptr);
    struct Step {
        float dt;
        float velocity;
        float alpha;
    };
    // Ages 0.2, 0.8, 1.4: before the blend, halfway, after it.
    for (const Step& s : {Step{0.2f, 1.0f, 0.95f}, Step{0.6f, 2.0f, 0.8f}, Step{0.6f, 3.0f, 0.65f}}) {
        emitter.Update(s.dt);
        EXPECT_NEAR(p->velocity.x, s.velocity, 1e-4f) << p->age;
        EXPECT_NEAR(p->alpha, s.alpha, 1e-4f) << p->age;
    }
}

TEST_F(EmitterFixture, WarpMovesAParticleByExactlyTheBoxExtent)
{
    emitter.SetFlag(EmitterDefinition::kWarp, true);
    emitter.maxParticles = 1;
    emitter.positionRange = {{-1.0f, -2.0f, -1.0f}, {1.0f, 2.0f, 1.0f}};
    emitter.startVelocity = {{0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f}};
    emitter.startVelocity.min.y = emitter.startVelocity.max.y = 25.0f;
    emitter.endVelocity = emitter.startVelocity;
    emitter.spawnTimer = 0.1f;
    emitter.Update(0.0f);
    Particle* p = emitter.firstParticle;
    ASSERT_NE(p, nullptr);
    const float y0 = p->position.y;
    emitter.Update(0.1f);  // +2.5: past the top when it started above -0.5
    const float moved = y0 + 2.5f;
    // The box spans 4 in y. A particle that passes the top is moved down by exactly 4, not clamped
    // to the edge.
    EXPECT_FLOAT_EQ(p->position.y, moved > 2.0f ? moved - 4.0f : moved);
}

TEST_F(EmitterFixture, StopWithoutReleaseLetsParticlesFinishAndRestartFreesThem)
{
    emitter.immortal = 1;
    emitter.lifetime = {0.5f, 0.5f};
    emitter.Update(0.3f);
    ASSERT_GT(emitter.liveCount, 0);
    // Stop(false) clears immortal and emission. Existing particles still live out their lifetimes,
    // and kActive is cleared once the last one dies.
    emitter.Stop(false);
    EXPECT_EQ(emitter.immortal, 0);
    const int before = emitter.liveCount;
    emitter.Update(0.1f);
    EXPECT_EQ(emitter.liveCount, before);  // dying: nothing new
    emitter.Update(1.0f);
    EXPECT_EQ(emitter.liveCount, 0);
    EXPECT_FALSE(emitter.HasFlag(EmitterDefinition::kActive));

    emitter.Restart();
    emitter.Update(0.3f);
    ASSERT_GT(pool->liveCount, 0);
    // Restart on an emitter with live particles returns them all to the pool and empties its list.
    emitter.Restart();
    EXPECT_EQ(pool->liveCount, 0);
    EXPECT_EQ(emitter.firstParticle, nullptr);
}

}  // namespace
