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

// A pluggable way to draw a particle effect's emitters in one pass. The
// effect's own Render does not use it; it serves a drawing path that wants
// to swap how particles become vertices.
class ParticleRenderer {
public:
    explicit ParticleRenderer(uint32_t passFlags) : passFlags(passFlags) {}
    virtual ~ParticleRenderer() = default;
    // The host particle system's shared set-up.
    virtual void Begin() = 0;
    virtual void Render(ParticleFX& effect) = 0;

    uint32_t passFlags;
};

// Camera-facing quads built on the processor, as the effect draws them but
// with colours never scaled by bloom and sparks centred on their particle.
class QuadParticleRenderer : public ParticleRenderer {
public:
    using ParticleRenderer::ParticleRenderer;
    void Begin() override;
    void Render(ParticleFX& effect) override;
};

// Each particle's centre written four times, with texture coordinates
// (corner, size), for a vertex program to expand.
class ShaderParticleRenderer : public ParticleRenderer {
public:
    using ParticleRenderer::ParticleRenderer;
    void Begin() override;
    void Render(ParticleFX& effect) override;
};

class ParticleSystem;

// The two renderers' drawing of an effect view, without the host lookup.
void DrawQuadParticleEmitters(Renderer& renderer, ParticleSystem& system, const ParticleEffectView& effect,
                              uint32_t passFlags);
void DrawShaderParticleEmitters(ParticleSystem& system, const ParticleEffectView& effect);
