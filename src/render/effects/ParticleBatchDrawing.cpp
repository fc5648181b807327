#include "render/effects/ParticleBatchDrawing.h"

#include "render/device/RenderDevice.h"
#include "render/effects/DynamicVertexBuffer.h"

#include <algorithm>

int DrawParticleQuads(RenderDevice& device, DynamicVertexBuffer& ring, uint32_t indexBuffer,
                      const ParticleQuadContext& context, int emitterType, const Particle* first, int liveCount)
{
    int draws = 0;
    const Particle* next = first;
    for (int left = liveCount; left > 0 && next;) {
        int quads = std::min(left, kParticleBatchQuads);
        auto* memory = static_cast<uint8_t*>(ring.Lock(4 * quads));
        if (!memory)
            break;
        quads = WriteParticleQuads(context, emitterType, next, quads, memory, next);
        int firstVertex = ring.Unlock();
        uint32_t handle = ring.GetHandle();
        device.SetVertexBuffer(&handle, 1, indexBuffer, 0);
        device.DrawPrimitive(1, firstVertex / 4 * 6, 2 * quads, firstVertex, 4 * quads, 0);
        ++draws;
        left -= quads;
    }
    return draws;
}
