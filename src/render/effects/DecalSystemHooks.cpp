// The decal system's place in the Renderer and the World's factory.
#include "render/effects/DecalSystem.h"

#include "render/Renderer.h"
#include "render/effects/Decal.h"
#include "render/effects/EffectHelpers.h"
#include "world/EffectMakers.h"
#include "world/WorldRender.h"

// Casts the Renderer's kDecals system to DecalSystem; the cast holds because InstallDecalSystem
// registers MakeDecalSystem as the maker for that slot.
DecalSystem* GetDecalSystem(const Renderer* renderer)
{
    return renderer ? static_cast<DecalSystem*>(renderer->GetSystem(RendererSystem::kDecals)) : nullptr;
}

namespace {

RendererSystem* MakeDecalSystem() { return new DecalSystem; }

// The World factory's maker for ENTITY_DECAL asks the host Renderer's decal system for the decal,
// passing the entity name first to SpawnDecal. It gives null when there is no Renderer or no decal
// system.
Entity* MakeDecal(World& /*world*/, const char* fileName, const char* entityName)
{
    DecalSystem* decals = GetDecalSystem(HostRenderer());
    return decals ? decals->SpawnDecal(entityName, fileName) : nullptr;
}

}  // namespace

void InstallDecalSystem()
{
    gRendererSystemMakers[RendererSystem::kDecals] = MakeDecalSystem;
    gEffectMakers[ENTITY_DECAL] = MakeDecal;
}
