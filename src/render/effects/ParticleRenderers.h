#pragma once

class ParticleFX;
class Renderer;

// Draws every emitter of a particle effect entity through the particle
// renderer its definition names. The entity's Render calls it.
void DrawParticleEffect(ParticleFX& effect, Renderer& renderer);
