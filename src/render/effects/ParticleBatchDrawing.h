#pragma once

#include "render/effects/ParticleQuadWriter.h"

#include <cstdint>

class DynamicVertexBuffer;
class RenderDevice;
struct Particle;

// Draws a particle list as indexed quads over the static quad index buffer
// (quad q: vertices 4q..4q+3, indices 6q..6q+5): per batch one lock, one
// vertex pass and one indexed triangle-list draw. A list longer than the
// ring's 5,000 quads is drawn in batches of 5,000 rather than through a lock
// that would fail. Returns the number of draws; stops at a failed lock.
int DrawParticleQuads(RenderDevice& device, DynamicVertexBuffer& ring, uint32_t indexBuffer,
                      const ParticleQuadContext& context, int emitterType, const Particle* first, int liveCount);
