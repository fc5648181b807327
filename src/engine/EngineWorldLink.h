#pragma once

#include "engine/WorldLink.h"

// The Engine's road to the World's module, installed by the server program.
class EngineWorldLink : public WorldLink {
public:
    PackageCache* CreatePackageCache() override;
    void DeletePackageCache(PackageCache* cache) override;
    World* CreateWorld() override;
    void DeleteWorld(World* world) override;
    void Release(World* world) override;
    void Tick(World* world, float step) override;
    void DeleteDelayedEntities(World* world) override;
    Entity* CreatePlayer(World* world, const char* name, bool keepRagdoll) override;
};
