#pragma once

#include "core/Package.h"

class World;
class Entity;

// The Engine's road to the World. The World's module installs its own link in
// gWorldLink; until then no World is ever created, the Engine holds none and
// every step that needs one is skipped.
class WorldLink {
public:
    virtual ~WorldLink() = default;

    // The Engine's cache of loaded object packages (path to package).
    virtual PackageCache* CreatePackageCache() { return nullptr; }
    virtual void DeletePackageCache(PackageCache* cache) { (void)cache; }

    virtual World* CreateWorld() { return nullptr; }
    virtual void DeleteWorld(World* world) { (void)world; }
    // Releases the level's contents (the game object's close).
    virtual void Release(World* world) { (void)world; }
    virtual void Tick(World* world, float step)
    {
        (void)world;
        (void)step;
    }
    virtual void DeleteDelayedEntities(World* world) { (void)world; }
    // The player model of the script function CreatePlayer: created, placed,
    // added to the World, flagged and given its physics object; null when the
    // model cannot be created.
    virtual Entity* CreatePlayer(World* world, const char* name, bool keepRagdoll)
    {
        (void)world;
        (void)name;
        (void)keepRagdoll;
        return nullptr;
    }
};

extern WorldLink* gWorldLink;
