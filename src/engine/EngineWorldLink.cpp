/*
 * Gives the engine its world objects through thin wrappers over World, Entity and PackageCache,
 * and clears the package cache before deleting it. CreatePlayer makes a model entity, drops its
 * ragdoll unless asked to keep it, and places it at height 100. It adds the entity to the world
 * before setting its flags and physics object, and returns null when the world makes no entity.
 */
#include "engine/EngineWorldLink.h"

#include "math/Quaternion.h"
#include "math/Vector3.h"
#include "models/Model.h"
#include "world/Entity.h"
#include "world/PackageCache.h"
#include "world/World.h"

namespace {

constexpr float PlayerScale = 0.155f;
constexpr uint32_t PlayerFlags = 0x260;
constexpr int PhysicsKindPlayer = 100;

} // namespace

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

void EngineWorldLink::Tick(World* world, float step)
{
    world->Tick(step);
}

void EngineWorldLink::DeleteDelayedEntities(World* world)
{
    world->DeleteDelayedEntities();
}

Entity* EngineWorldLink::CreatePlayer(World* world, const char* name, bool keepRagdoll)
{
    Entity* player = world->CreateEntity(ENTITY_MODEL, name, "", PlayerScale, false);
    if (!player)
        return nullptr;
    if (!keepRagdoll && player->type == ENTITY_MODEL)
        static_cast<Model*>(player)->RemoveRagdoll();
    player->SetPosRot(Vector3(0.0f, 100.0f, 0.0f), Quaternion(1.0f, 0.0f, 0.0f, 0.0f));
    world->AddEntity(player);
    player->flags |= PlayerFlags;
    player->CreatePhysicsObject(PhysicsKindPlayer, 1.0f, -1, 1);
    return player;
}
