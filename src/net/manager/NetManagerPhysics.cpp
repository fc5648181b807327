/*
 * Forwards the network manager's physics requests to the physics hooks object and reads meshes and
 * players from the current world. Move settings, tweaks and the step rate go straight to
 * gNetPhysicsHooks. Player input is applied to whichever entity the scripts name for the client.
 * World meshes are found by their map id, with glass panes searched before level meshes.
 */
#include "engine/Engine.h"
#include "net/manager/NetManager.h"
#include "net/channel/NetObjectHooks.h"
#include "net/channel/PlayerInput.h"
#include "script/Script.h"
#include "net/replication/NetPhysicsHooks.h"
#include "world/World.h"
#include "world/WorldMesh.h"

namespace {

World* CurrentWorld()
{
    return gEngine ? gEngine->world : nullptr;
}

} // namespace

void NetManager::WriteMoveSettings(NetMessage& msg)
{
    gNetPhysicsHooks->WriteMoveSettings(msg);
}

void NetManager::ReadMoveSettings(NetMessage& msg)
{
    gNetPhysicsHooks->ReadMoveSettings(msg);
}

void NetManager::ApplyTweaks()
{
    gNetPhysicsHooks->ApplyTweaks();
}

uint32_t NetManager::GetPhysicsStepRate()
{
    return gNetPhysicsHooks->GetStepsPerSecond();
}

void NetManager::SetPhysicsStepRate(uint32_t rate)
{
    gNetPhysicsHooks->SetStepsPerSecond(rate);
}

uint32_t NetManager::GetPhysicsStepCount()
{
    World* world = CurrentWorld();
    // Zero when there is no world or no physics world.
    return world && world->physicsWorld ? gNetPhysicsHooks->GetStepCount(world->physicsWorld) : 0;
}

void NetManager::RunPlayerInput(int clientId, const PlayerInput& input)
{
    // The scripts name the client's player entity; a client without one
    // sends input that moves nothing.
    if (Entity* player = GetPlayerEntityByClient(clientId))
        gNetPhysicsHooks->RunPlayerInput(player, input);
}

int NetManager::GetWorldMeshId(Entity* entity)
{
    // Gives -1 for null or for any entity that is not a world mesh; the type check is what makes
    // the static_cast valid.
    if (!entity || entity->type != ENTITY_WORLDMESH)
        return -1;
    return static_cast<WorldMesh*>(entity)->mapId;
}

Entity* NetManager::FindWorldMesh(uint16_t meshId)
{
    World* world = CurrentWorld();
    if (!world)
        return nullptr;
    // A glass pane's own mesh wins over a level mesh of the same id.
    for (int i = 0; i < world->glasses.Count(); ++i) {
        WorldMesh* mesh = gNetPhysicsHooks->GetGlassMesh(world->glasses[i]);
        if (mesh && mesh->mapId == meshId)
            return mesh;
    }
    // Null slots are skipped, and the first mesh with the id wins.
    for (int i = 0; i < world->meshes.Count(); ++i) {
        if (world->meshes[i] && world->meshes[i]->mapId == meshId)
            return world->meshes[i];
    }
    return nullptr;
}

World* NetManager::GetWorld()
{
    return CurrentWorld();
}

void NetManager::SendEntityMessage(const char* name, Entity* entity, bool withObject, const char* text)
{
    // With withObject set, the entity's physics object is passed as the second argument. The
    // entity is dereferenced here, so it must not be null.
    if (withObject)
        gScript.SendGameMessage(name, "%e,%p,%s", entity, static_cast<void*>(entity->physicsObject), text);
    else
        gScript.SendGameMessage(name, "%e,%s", entity, text);
}

bool NetManager::GetLocalPlayerInput(PlayerInput& input)
{
    Entity* player = GetLocalPlayerEntity();
    // False when there is no local player or the hooks fill no input.
    return player && gNetObjectHooks->GetPlayerInput(player, input);
}
