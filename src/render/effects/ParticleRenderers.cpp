/*
 * Turns a particle effect entity into a view of its emitter slots and hands that view to the
 * shared emitter drawing, either directly or through the pluggable quad and shader renderers. Both
 * renderers look up the host renderer's particle system, and their Begin runs its BeginRender. The
 * quad renderer forces an unscaled colour and centred sparks. The shader renderer only writes
 * particle centres for emitters of type 1.
 */
#include "render/effects/ParticleRenderers.h"

#include "render/Renderer.h"
#include "render/device/RenderDevice.h"
#include "render/device/RenderState.h"
#include "render/effects/EffectHelpers.h"
#include "render/effects/EmitterDefinition.h"
#include "render/effects/ParticleBatchDrawing.h"
#include "render/effects/ParticleDrawing.h"
#include "render/effects/ParticleFX.h"
#include "render/effects/ParticlePool.h"
#include "render/effects/ParticleSystem.h"
#include "world/WorldRender.h"

ParticleEffectView ViewOfParticleEffect(const ParticleFX& effect)
{
    ParticleEffectView view;
    // Capped at kSlotCount, so an emitterCount above it never reads past the slot array.
    for (int i = 0; i < effect.emitterCount && i < ParticleFX::kSlotCount; ++i)
        view.slots.Push(ParticleEmitterSlot{effect.slots[i].instance, effect.slots[i].localMatrix});
    view.fixedTransform = effect.fixedTransform != 0;
    view.position = effect.GetPosition();
    return view;
}

void DrawParticleEffect(ParticleFX& effect, Renderer& renderer)
{
    ParticleSystem* system = GetParticleSystem(&renderer);
    // Nothing is drawn without a particle system, or when no emitter of the effect is active.
    if (!system || !effect.HasActiveEmitter())
        return;
    DrawParticleEmitters(renderer, *system, ViewOfParticleEffect(effect), effect.passFlags);
}

namespace {

// Quad vertex layout of the shader path: the centre four times; u is the
// corner number, v the particle's half-width.
int WriteCentreVertices(const Particle* from, int maxQuads, uint8_t* out, const Particle*& next)
{
    int written = 0;
    const Particle* p = from;
    for (; p && written < maxQuads; p = p->next, ++written) {
        // The scale is fixed at 255, so this path never applies bloom brightness.
        const uint32_t colour = PackParticleColor(p->color.x, p->color.y, p->color.z, p->alpha, 255.0f);
        // The four vertices differ only in u = 0, 1, 2, 3; a particle of size 2 writes v = 2 on
        // each of them.
        for (int corner = 0; corner < 4; ++corner)
            WriteParticleVertex(out + (4 * written + corner) * kParticleVertexSize, p->position, colour,
                                float(corner), p->size);
    }
    next = p;
    return written;
}

ParticleSystem* HostParticleSystem() { return GetParticleSystem(HostRenderer()); }

} // namespace

void DrawQuadParticleEmitters(Renderer& renderer, ParticleSystem& system, const ParticleEffectView& effect,
                              uint32_t passFlags)
{
    // Without a device there is nothing to draw through.
    if (!system.GetDevice())
        return;
    ParticleDrawContext context = MakeParticleDrawContext(system, renderer, passFlags);
    // These overwrite what MakeParticleDrawContext set, so the quad renderer's colour and sparks
    // do not depend on the pass.
    context.quads.colorScale = 255.0f;
    context.quads.centredSparks = true;
    DrawEffectEmitters(context, renderer.GetCamera(), effect, RenderState(), true);
}

void DrawShaderParticleEmitters(ParticleSystem& system, const ParticleEffectView& effect)
{
    RenderDevice* device = system.GetDevice();
    if (!device)
        return;
    for (int i = 0; i < effect.slots.Count(); ++i) {
        const EmitterDefinition* instance = effect.slots[i].instance;
        // Only point emitters have centres to expand; drawing another type
        // would show whatever the ring held.
        if (!IsDrawnEmitter(instance) || instance->type != 1)
            continue;
        // The emitter's live particles are drawn from firstParticle in batches through the ring
        // and the shared index buffer, with WriteCentreVertices filling each batch.
        DrawParticleBatches(*device, *system.GetVertexRing(), system.GetIndexBuffer(), instance->firstParticle,
                            instance->liveCount, WriteCentreVertices);
    }
}

void QuadParticleRenderer::Begin()
{
    if (ParticleSystem* system = HostParticleSystem())
        system->BeginRender();
}

void QuadParticleRenderer::Render(ParticleFX& effect)
{
    Renderer* renderer = HostRenderer();
    // The renderer is kept because DrawQuadParticleEmitters needs its camera as well as its
    // particle system.
    if (ParticleSystem* system = GetParticleSystem(renderer))
        DrawQuadParticleEmitters(*renderer, *system, ViewOfParticleEffect(effect), passFlags);
}

void ShaderParticleRenderer::Begin()
{
    if (ParticleSystem* system = HostParticleSystem())
        system->BeginRender();
}

void ShaderParticleRenderer::Render(ParticleFX& effect)
{
    if (ParticleSystem* system = HostParticleSystem())
        DrawShaderParticleEmitters(*system, ViewOfParticleEffect(effect));
}
