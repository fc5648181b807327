/*
 * Turns a particle system and a renderer into a per-draw context, then writes emitter particles
 * into the system's dynamic vertex ring as camera-facing quads. MakeParticleDrawContext captures
 * the camera axes, the camera position and a colour scale. DrawParticleInstance then picks one of
 * two paths: a batch draw through DrawParticleQuads for untextured or unanimated emitters, or a
 * per-particle loop that switches texture frames. IsDrawnEmitter, ParticleEffectTransform and
 * EmitterRenderState decide whether an emitter is drawn, where it is drawn, and with which depth
 * and blend state. The context keeps a raw pointer to the system, so it must not outlive it.
 */
#include "render/Renderer.h"
#include "render/device/ApplyTextureTransform.h"
#include "render/device/RenderDevice.h"
#include "render/device/RenderState.h"
#include "render/effects/DynamicVertexBuffer.h"
#include "render/effects/EffectHelpers.h"
#include "render/effects/EmitterDefinition.h"
#include "render/effects/ParticleBatchDrawing.h"
#include "render/effects/ParticleDrawing.h"
#include "render/effects/ParticlePool.h"
#include "render/effects/ParticleSystem.h"
#include "render/materials/Texture.h"
#include "world/Camera.h"
#include "world/World.h"
#include "world/WorldHost.h"

#include <algorithm>

namespace {
constexpr int kTriangleStrip = 2;
}

ParticleDrawContext MakeParticleDrawContext(ParticleSystem& system, const Renderer& renderer, uint32_t passFlags)
{
    ParticleDrawContext context;
    context.passFlags = passFlags;
    context.system = &system;
    // Without a camera the context falls back to the world axes at the origin, so every field is
    // still filled and drawing can proceed.
    if (const Camera* camera = renderer.GetCamera()) {
        context.quads.axes = GetParticleViewAxes(*camera, passFlags);
        context.quads.cameraPosition = camera->GetPosition();
    } else {
        context.quads.axes = {Vector3(1, 0, 0), Vector3(0, 1, 0), Vector3(0, 0, 1)};
        context.quads.cameraPosition = Vector3(0, 0, 0);
    }
    const World* world = GetHostWorld();
    // The colour scale comes from the world's bloom parameters b and c; with no host world it is
    // 255.
    context.quads.colorScale = world ? ParticleColorScale(renderer.options, world->bloomParams.b,
                                                          world->bloomParams.c)
                                     : 255.0f;
    return context;
}

int DrawParticleQuads(const ParticleDrawContext& context, const EmitterDefinition& emitter)
{
    ParticleSystem& system = *context.system;
    RenderDevice* device = system.GetDevice();
    // Without a device nothing is drawn and 0 is returned; otherwise the result is whatever the
    // device-level overload returns.
    if (!device)
        return 0;
    return DrawParticleQuads(*device, *system.GetVertexRing(), system.GetIndexBuffer(), context.quads,
                             emitter.type, emitter.firstParticle, emitter.liveCount);
}

void DrawAnimatedParticleQuads(const ParticleDrawContext& context, const EmitterDefinition& emitter,
                               const uint32_t* frameHandles, int frameCount, uint32_t& current)
{
    ParticleSystem& system = *context.system;
    RenderDevice* device = system.GetDevice();
    // A zero frame count would make the clamp range [0, -1] invalid, so such emitters draw
    // nothing.
    if (!device || frameCount <= 0)
        return;
    DynamicVertexBuffer& ring = *system.GetVertexRing();
    const uint32_t handle = ring.GetHandle();
    // The ring is bound once here; each particle then locks its own four vertices from it.
    device->SetVertexBuffer(&handle, 1, RenderDevice::kNoHandle, 0);
    // Walks the linked list from firstParticle through next; liveCount is not consulted here.
    for (const Particle* particle = emitter.firstParticle; particle; particle = particle->next) {
        Vector3 corners[4];
        GetEmitterParticleCorners(context.quads, emitter.type, *particle, corners);
        // The update keeps frames within the count; a saved or edited value
        // may not be.
        const int frame = std::clamp(particle->frame, 0, frameCount - 1);
        // current persists across calls through the reference, so consecutive particles on the
        // same frame skip the rebind; frames 0, 0, 1 bind only twice.
        if (frameHandles[frame] != current) {
            current = frameHandles[frame];
            ApplyTextureTransform(device, 0, static_cast<int>(current));
        }
        // If the ring cannot supply four more vertices, the rest of the emitter is skipped.
        auto* memory = static_cast<uint8_t*>(ring.Lock(4));
        if (!memory)
            return;
        WriteParticleStrip(memory, corners, GetParticleColor(context.quads, *particle));
        // Unlock gives the first vertex of the locked block, which becomes the draw's start
        // vertex; two strip triangles make the quad.
        device->DrawPrimitive(kTriangleStrip, ring.Unlock(), 2, -1, -1, 0);
    }
}

bool IsDrawnEmitter(const EmitterDefinition* instance)
{
    return instance && instance->HasFlag(EmitterDefinition::kActive) && instance->liveCount > 0 &&
           instance->firstParticle;
}

Matrix4 ParticleEffectTransform(const ParticleEffectView& effect)
{
    // Fixed-transform effects keep their emitters in effect space, so drawing adds the effect's
    // translation; all other effects use identity.
    return effect.fixedTransform ? Matrix4::MakeTranslation(effect.position) : Matrix4::Identity();
}

RenderState EmitterRenderState(const RenderState& base, const EmitterDefinition& instance)
{
    // The base is copied so that per-emitter depth test and blend do not leak into the state
    // shared by the other slots.
    RenderState state = base;
    SetDepthTest(state, instance.HasFlag(EmitterDefinition::kDepthTest));
    state.SetBlend(static_cast<uint8_t>(instance.blendMode));
    return state;
}

void DrawParticleInstance(const ParticleDrawContext& context, const EmitterDefinition& instance)
{
    const Texture* texture = instance.texture;
    // A null texture passes -1 as the stage-0 handle; a texture without frames binds its single
    // handle. Both take the batch path.
    if (!texture || texture->frameCount == 0) {
        ApplyTextureTransform(context.system->GetDevice(), 0,
                              texture ? static_cast<int>(texture->handle) : -1);
        DrawParticleQuads(context, instance);
        return;
    }
    // Starting from kNoHandle makes the first particle's frame differ from current, so it gets
    // bound.
    uint32_t current = RenderDevice::kNoHandle;
    // The frame count is capped at Texture::kMaxFrames so that the clamped index stays inside the
    // frames array.
    DrawAnimatedParticleQuads(context, instance, texture->frames, std::min(texture->frameCount, Texture::kMaxFrames),
                              current);
}
