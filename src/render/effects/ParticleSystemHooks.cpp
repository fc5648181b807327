// The particle system's place in the Renderer and the World's factory.
#include "render/effects/ParticleSystem.h"

#include "render/Renderer.h"
#include "render/effects/EffectHelpers.h"
#include "render/effects/ParticleFX.h"
#include "world/EffectMakers.h"

ParticleSystem* GetParticleSystem(const Renderer* renderer)
{
    // Returns null for a null renderer; otherwise it returns the particle slot, cast without a
    // check.
    return renderer ? static_cast<ParticleSystem*>(renderer->GetSystem(RendererSystem::kParticles)) : nullptr;
}

namespace {

RendererSystem* MakeParticleSystem() { return new ParticleSystem; }

}  // namespace

void InstallParticleSystem()
{
    // Both tables are filled by slot, so a later install for the same slot replaces these makers.
    gRendererSystemMakers[RendererSystem::kParticles] = MakeParticleSystem;
    gEffectMakers[ENTITY_PARTICLEFX] = MakeParticleFX;
}
