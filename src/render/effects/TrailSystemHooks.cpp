// The trail system's place in the Renderer and the World's factory.
#include "render/effects/TrailSystem.h"

#include "core/LogFile.h"
#include "render/Renderer.h"
#include "render/effects/EffectHelpers.h"
#include "render/effects/Trail.h"
#include "world/EffectMakers.h"
#include "world/WorldRender.h"

Trail* TrailSystem::SpawnTrail(const char* entityName, const char* typeName)
{
    // Null names become empty strings rather than being passed on. The trail points at the cached
    // definition, so a later ReloadAll changes it for trails already spawned.
    auto* trail = new Trail(FindOrLoadType(String(typeName ? typeName : "")));
    trail->name = String(entityName ? entityName : "");
    return trail;
}

TrailSystem* GetTrailSystem(const Renderer* renderer)
{
    // The slot is cast to TrailSystem without a type check; a null renderer yields null.
    return renderer ? static_cast<TrailSystem*>(renderer->GetSystem(RendererSystem::kTrails)) : nullptr;
}

namespace {

RendererSystem* MakeTrailSystem() { return new TrailSystem; }

Entity* MakeTrail(World& /*world*/, const char* fileName, const char* entityName)
{
    TrailSystem* trails = GetTrailSystem(HostRenderer());
    // The file name from the World is used as the trail definition's name. Without a trail system
    // on the host renderer, no entity is made and null is returned.
    return trails ? trails->SpawnTrail(entityName, fileName) : nullptr;
}

}  // namespace

void InstallTrailSystem()
{
    // Only renderers created after this call get a trail system from the maker table.
    gRendererSystemMakers[RendererSystem::kTrails] = MakeTrailSystem;
    gEffectMakers[ENTITY_TRAIL] = MakeTrail;
}
