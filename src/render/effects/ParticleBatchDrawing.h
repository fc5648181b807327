#pragma once

#include "render/effects/ParticleQuadWriter.h"

#include <cstdint>
#include <functional>

class DynamicVertexBuffer;
class RenderDevice;
struct Particle;

// Draws a particle list as indexed quads over the static quad index buffer
// (quad q: vertices 4q..4q+3, indices 6q..6q+5): per batch one lock, one
// vertex pass and one indexed triangle-list draw. A list longer than the
// ring's 5,000 quads is drawn in batches of 5,000 rather than through a lock
// that would fail. Returns the number of draws; stops at a failed lock.
// Writes up to maxQuads quads from the list at from into out; returns how
// many it wrote and leaves next at the first particle not written.
using ParticleBatchWriter =
    std::function<int(const Particle* from, int maxQuads, uint8_t* out, const Particle*& next)>;

// The batching of DrawParticleQuads with the quads written by write.
int DrawParticleBatches(RenderDevice& device, DynamicVertexBuffer& ring, uint32_t indexBuffer,
                        const Particle* first, int liveCount, const ParticleBatchWriter& write);

int DrawParticleQuads(RenderDevice& device, DynamicVertexBuffer& ring, uint32_t indexBuffer,
                      const ParticleQuadContext& context, int emitterType, const Particle* first, int liveCount);
