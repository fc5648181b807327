// Drawing one emitter's 5,000 live particles (the most one batch holds) into
// the recording device: lock the ring's 20,000 vertices, write every quad in
// list order, unlock, and one indexed draw, which the device reads back.
// Camera-facing quads are timed unrotated and spinning, and as sparks; the
// vertex pass is also timed on its own, and the whole effect pass (shared
// set-up, emitter state, texture, batch, teardown) through the particle
// system.

#include "RecordingDevice.h"
#include "render/Renderer.h"
#include "render/effects/EmitterDefinition.h"
#include "render/effects/ParticleDrawing.h"
#include "render/effects/ParticlePool.h"
#include "render/effects/ParticleQuadWriter.h"
#include "render/effects/ParticleSystem.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

namespace {

constexpr int kParticles = kParticleBatchQuads;

std::vector<Particle> MakeParticles(bool spinning)
{
    std::vector<Particle> particles(kParticles);
    for (int i = 0; i < kParticles; ++i) {
        Particle& p = particles[i];
        std::memset(&p, 0, sizeof p);
        p.position = Vector3(float(i % 50), float(i / 50 % 10), float(i / 500));
        p.velocity = Vector3(1.0f, 0.5f, 0.25f);
        p.color = Vector3(1.0f, 0.5f, 0.25f);
        p.alpha = 0.75f;
        p.size = 0.5f;
        p.rotationAngle = spinning ? 0.01f * float(i) : 0.0f;
        p.length = 0.4f;
        p.thickness = 0.3f;
        p.next = i + 1 < kParticles ? &particles[i + 1] : nullptr;
    }
    return particles;
}

void DrawEmitter(benchmark::State& state, int emitterType, bool spinning)
{
    RecordingDevice device;
    uint32_t buffer = device.CreateDynamicVertexBuffer(nullptr, 0x106, 4 * kParticles, kParticleVertexSize);
    // Quad q is drawn as (4q, 4q+1, 4q+2) and (4q, 4q+2, 4q+3).
    std::vector<uint16_t> indices;
    for (int q = 0; q < kParticles; ++q)
        for (int corner : {0, 1, 2, 0, 2, 3})
            indices.push_back(uint16_t(4 * q + corner));
    uint32_t indexBuffer = device.CreateDynamicVertexBuffer(indices.data(), RenderDevice::kIndexBuffer16,
                                                            int(indices.size()), 2);
    std::vector<Particle> particles = MakeParticles(spinning);
    ParticleQuadContext context;
    context.axes = {Vector3(1, 0, 0), Vector3(0, 1, 0), Vector3(0, 0, 1)};
    context.cameraPosition = Vector3(0, 2, -20);
    for (auto _ : state) {
        auto* memory = static_cast<uint8_t*>(device.LockVertexBuffer(buffer, 0, 4 * kParticles));
        const Particle* next = nullptr;
        int quads = WriteParticleQuads(context, emitterType, particles.data(), kParticles, memory, next);
        device.UnlockVertexBuffer(buffer);
        device.SetVertexBuffer(&buffer, 1, indexBuffer, 0);
        device.DrawPrimitive(1, 0, 2 * quads, 0, 4 * quads, 0);
        device.Log().Clear();
        benchmark::DoNotOptimize(quads);
    }
    state.SetItemsProcessed(state.iterations() * kParticles);
}

void BM_DrawFacingParticles(benchmark::State& state) { DrawEmitter(state, 1, false); }
void BM_DrawSpinningParticles(benchmark::State& state) { DrawEmitter(state, 1, true); }
void BM_DrawSparks(benchmark::State& state) { DrawEmitter(state, 2, false); }

// The vertex pass alone, into plain memory: the recording device's read-back
// of every drawn vertex dominates the figures above.
void BM_WriteFacingQuads(benchmark::State& state)
{
    std::vector<Particle> particles = MakeParticles(false);
    std::vector<uint8_t> memory(4 * kParticles * kParticleVertexSize);
    ParticleQuadContext context;
    context.axes = {Vector3(1, 0, 0), Vector3(0, 1, 0), Vector3(0, 0, 1)};
    for (auto _ : state) {
        const Particle* next = nullptr;
        benchmark::DoNotOptimize(
            WriteParticleQuads(context, 1, particles.data(), kParticles, memory.data(), next));
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kParticles);
}

// One effect with one emitter of 5,000 live particles, drawn as the entity
// draws it (no camera or World: main axes, no fog).
void BM_DrawEffectPass(benchmark::State& state)
{
    RecordingDevice device;
    ParticleSystem system;
    if (!system.Init(&device, nullptr)) {
        state.SkipWithError("no particle buffers");
        return;
    }
    std::vector<Particle> particles = MakeParticles(false);
    EmitterDefinition emitter;
    emitter.firstParticle = particles.data();
    emitter.lastParticle = &particles.back();
    emitter.liveCount = kParticles;
    ParticleEffectView effect;
    effect.slots.Push(ParticleEmitterSlot{&emitter, Matrix4::Identity()});
    Renderer renderer;
    for (auto _ : state) {
        DrawParticleEmitters(renderer, system, effect, 0x40000000);
        device.Log().Clear();
    }
    emitter.firstParticle = nullptr;
    emitter.liveCount = 0;
    state.SetItemsProcessed(state.iterations() * kParticles);
}

BENCHMARK(BM_DrawFacingParticles);
BENCHMARK(BM_DrawEffectPass);
BENCHMARK(BM_DrawSpinningParticles);
BENCHMARK(BM_DrawSparks);
BENCHMARK(BM_WriteFacingQuads);

} // namespace

BENCHMARK_MAIN();
