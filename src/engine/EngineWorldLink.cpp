#include "engine/EngineWorldLink.h"

#include "world/PackageCache.h"
#include "world/World.h"

PackageCache* EngineWorldLink::CreatePackageCache()
{
    return new PackageCache();
}

void EngineWorldLink::DeletePackageCache(PackageCache* cache)
{
    PackageCacheClear(*cache);
    delete cache;
}

World* EngineWorldLink::CreateWorld()
{
    return new World();
}

void EngineWorldLink::DeleteWorld(World* world)
{
    delete world;
}

void EngineWorldLink::Release(World* world)
{
    world->Release();
}

void EngineWorldLink::DeleteDelayedEntities(World* world)
{
    world->DeleteDelayedEntities();
}
