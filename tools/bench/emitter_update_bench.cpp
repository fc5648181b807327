// One emitter's update with 5,000 live particles: every particle's velocity
// blend, acceleration, alpha fade, move, size, spin, colour and the bounds.
// Steady: nobody dies or is born, the pure evolution pass. Churning: lives of
// about half a second with emission topping the emitter up to 5,000, so each
// update also frees and spawns particles. Warping adds the wrap into the box.

#include "render/effects/EmitterDefinition.h"
#include "render/effects/ParticlePool.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>

namespace {

constexpr int kLiveParticles = 5000;
constexpr float kFrame = 1.0f / 60.0f;

struct Emitter {
    explicit Emitter(float lifetime, float spawnInterval, bool warp)
    {
        srand(1);
        e.pool = pool.get();
        e.detailLevel = &detail;
        e.maxParticles = kLiveParticles;
        e.lifetime = {lifetime, lifetime * 1.5f};
        e.spawnInterval = spawnInterval;
        e.positionRange = {{-1.0f, 0.0f, -1.0f}, {1.0f, 0.5f, 1.0f}};
        e.startVelocity = {{-0.5f, 1.0f, -0.5f}, {0.5f, 2.0f, 0.5f}};
        e.endVelocity = {{-0.1f, 0.2f, -0.1f}, {0.1f, 0.4f, 0.1f}};
        e.acceleration = {{0.0f, -0.5f, 0.0f}, {0.0f, -0.5f, 0.0f}};
        e.fadeTimes = {20.0f, 70.0f};
        e.velocityBlend = {10.0f, 90.0f};
        e.alphaMiddle = 0.9f;
        e.SetFlag(EmitterDefinition::kWarp, warp);
        e.position = e.previousPosition = Vector3(10.0f, 0.0f, 5.0f);
        e.Restart();
        // Emit the whole population in one go, then let it settle.
        e.spawnTimer = spawnInterval * kLiveParticles;
        e.Update(kFrame);
    }
    std::unique_ptr<ParticlePool> pool = std::make_unique<ParticlePool>();
    int32_t detail = 2;
    EmitterDefinition e;
};

void Run(benchmark::State& state, Emitter& emitter)
{
    for (auto _ : state) {
        emitter.e.Update(kFrame);
        benchmark::DoNotOptimize(emitter.e.bounds);
    }
    state.counters["live"] = double(emitter.e.liveCount);
    state.SetItemsProcessed(state.iterations() * emitter.e.liveCount);
}

void BM_UpdateSteadyParticles(benchmark::State& state)
{
    Emitter emitter(1.0e6f, 0.001f, false);
    Run(state, emitter);
}

void BM_UpdateWarpingParticles(benchmark::State& state)
{
    Emitter emitter(1.0e6f, 0.001f, true);
    Run(state, emitter);
}

void BM_UpdateChurningParticles(benchmark::State& state)
{
    // About 5,000 particles dying per 0.5 s: roughly 170 replaced per frame.
    Emitter emitter(0.5f, 0.0001f, false);
    for (int i = 0; i < 120; i++)
        emitter.e.Update(kFrame);
    Run(state, emitter);
}

BENCHMARK(BM_UpdateSteadyParticles);
BENCHMARK(BM_UpdateWarpingParticles);
BENCHMARK(BM_UpdateChurningParticles);

}  // namespace

BENCHMARK_MAIN();
