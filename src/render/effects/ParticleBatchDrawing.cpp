/*
 * Draws a linked run of particles as quads in batches. Each batch locks four ring vertices per
 * quad, lets a writer fill them and advance along the list, unlocks to learn the first vertex,
 * binds the ring with the quad index buffer and draws. DrawParticleQuads supplies
 * WriteParticleQuads as the writer.
 */
#include "render/effects/ParticleBatchDrawing.h"

#include "render/device/RenderDevice.h"
#include "render/effects/DynamicVertexBuffer.h"

#include <algorithm>

int DrawParticleBatches(RenderDevice& device, DynamicVertexBuffer& ring, uint32_t indexBuffer,
                        const Particle* first, int liveCount, const ParticleBatchWriter& write)
{
    int draws = 0;
    const Particle* next = first;
    for (int left = liveCount; left > 0 && next;) {
        int quads = std::min(left, kParticleBatchQuads);
        auto* memory = static_cast<uint8_t*>(ring.Lock(4 * quads));
        if (!memory)
            break;
        quads = write(next, quads, memory, next);
        int firstVertex = ring.Unlock();
        uint32_t handle = ring.GetHandle();
        device.SetVertexBuffer(&handle, 1, indexBuffer, 0);
        // Quad q starts at index 6q, so a batch from vertex 400 starts at index 600; 50 quads draw
        // 100 triangles over 200 vertices.
        device.DrawPrimitive(1, firstVertex / 4 * 6, 2 * quads, firstVertex, 4 * quads, 0);
        ++draws;
        left -= quads;
    }
    return draws;
}

int DrawParticleQuads(RenderDevice& device, DynamicVertexBuffer& ring, uint32_t indexBuffer,
                      const ParticleQuadContext& context, int emitterType, const Particle* first, int liveCount)
{
    return DrawParticleBatches(device, ring, indexBuffer, first, liveCount,
                               [&](const Particle* from, int maxQuads, uint8_t* out, const Particle*& next) {
                                   return WriteParticleQuads(context, emitterType, from, maxQuads, out, next);
                               });
}
