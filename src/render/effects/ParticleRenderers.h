#pragma once

#include <cstdint>

class ParticleFX;
class Renderer;
struct ParticleEffectView;

// Draws every emitter of a particle effect entity with the pass flags its
// Render stored: shared set-up, each live emitter through its material or
// its texture, shared teardown. The entity's Render calls it.
void DrawParticleEffect(ParticleFX& effect, Renderer& renderer);

// The slots, fixed-transform flag and position drawing reads of an effect.
ParticleEffectView ViewOfParticleEffect(const ParticleFX& effect);
