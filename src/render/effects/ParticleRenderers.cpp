#include "render/effects/ParticleRenderers.h"

#include "render/Renderer.h"
#include "render/effects/EffectHelpers.h"
#include "render/effects/ParticleDrawing.h"
#include "render/effects/ParticleFX.h"
#include "render/effects/ParticleSystem.h"

ParticleEffectView ViewOfParticleEffect(const ParticleFX& effect)
{
    ParticleEffectView view;
    for (int i = 0; i < effect.emitterCount && i < ParticleFX::kSlotCount; ++i)
        view.slots.Push(ParticleEmitterSlot{effect.slots[i].instance, effect.slots[i].localMatrix});
    view.fixedTransform = effect.fixedTransform != 0;
    view.position = effect.GetPosition();
    return view;
}

void DrawParticleEffect(ParticleFX& effect, Renderer& renderer)
{
    ParticleSystem* system = GetParticleSystem(&renderer);
    if (!system || !effect.HasActiveEmitter())
        return;
    DrawParticleEmitters(renderer, *system, ViewOfParticleEffect(effect), effect.passFlags);
}
