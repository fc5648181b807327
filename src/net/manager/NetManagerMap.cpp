/*
 * Links the network manager to the loaded world. It covers map names, level loading through the
 * scripts, and the table between entities and network ids. LoadMap resets the peers and net
 * entities and, on a server, tells every peer to load. It then loads the level through a script
 * with the game paused. Afterwards a server runs AfterWorldSynchronization, while a client replies
 * to its server with SendMapLoadedReply. Network records live in both netEntities (an ordered
 * list) and netEntityById (a lookup), while entityNetIds maps an entity pointer and index to its
 * id.
 */
#include <cstdio>

#include "engine/Engine.h"
#include "engine/Game.h"
#include "net/replication/MeshNetEntity.h"
#include "net/replication/ModelNetEntity.h"
#include "net/channel/NetEntity.h"
#include "net/manager/NetManager.h"
#include "net/channel/NetPeer.h"
#include "net/manager/NetScript.h"
#include "script/Script.h"
#include "world/Entity.h"
#include "world/World.h"

namespace {

// Gives null when there is no engine.
World* CurrentWorld()
{
    return gEngine ? gEngine->world : nullptr;
}

} // namespace

const char* NetManager::GetMapName()
{
    World* world = CurrentWorld();
    // Only a non-empty world name is used.
    if (world && world->mapName.Length() > 0)
        return world->mapName.Text();
    // Levels loaded without a mesh pack leave the World unnamed: the map the
    // server was asked to load stands in.
    return currentMapName.Text();
}

const char* NetManager::GetLevelFileName()
{
    World* world = CurrentWorld();
    // Gives an empty string when there is no world.
    return world ? world->fileName.Text() : "";
}

int NetManager::GetLevelMapSize(const char* mapName)
{
    // The answer comes entirely from the script function, called with the map name.
    return CallScriptForInt("Game_GetLevelMapSize", mapName);
}

bool NetManager::LoadLevel(const char* mapName)
{
    World* world = CurrentWorld();
    // The name is cleared first because success is judged by the script leaving a non-empty
    // fileName; a stale name from the previous level would otherwise count as a load.
    if (world)
        world->fileName = String("");
    RunScriptChunk("local mapName = ...\nGame:LoadLevel(mapName)", mapName);
    // The world is fetched again because the script may have replaced it.
    world = CurrentWorld();
    return world && world->fileName.Length() > 0;
}

void NetManager::LoadMap(String mapName)
{
    // The name is stored before loading so that GetMapName can fall back to it during the load.
    currentMapName = mapName;
    for (int i = 0; i < peers.Count(); ++i)
        peers[i]->ResetForNewMap();
    ClearScriptMessages();
    ClearNetEntities();
    // Ids are reset after the entities are cleared, so the new map allocates ids from a reset
    // pool.
    netIds.Reset();
    if (state == ENetServer) {
        for (int i = 0; i < peers.Count(); ++i)
            peers[i]->SendLoadMap(mapName.Text());
    }
    Send();

    Game* game = gEngine ? gEngine->game : nullptr;
    // The pause flag is saved and forced on for the load, then restored on whatever Game exists
    // afterwards.
    uint8_t wasPaused = game ? game->gamePaused : 0;
    if (game)
        game->gamePaused = 1;
    // The qualified name calls this class's LoadLevel even if a derived class overrides it.
    bool loaded = NetManager::LoadLevel(mapName.Text());
    // The scripts may have replaced the Game.
    game = gEngine ? gEngine->game : nullptr;
    if (game)
        game->gamePaused = wasPaused;

    // A server goes straight on to synchronization; a client needs a server peer to reply to and
    // otherwise stops.
    if (state == ENetServer) {
        AfterWorldSynchronization();
        return;
    }
    NetPeer* server = GetServerPeer();
    if (!server)
        return;
    SendMapLoadedReply(*server, loaded);
}

void NetManager::AfterWorldSynchronization()
{
    World* world = CurrentWorld();
    // The file and map names are passed as script arguments, or as empty strings without a world.
    RunScriptChunk("local fileName, mapName = ...\nGame:AfterWorldSynchronization(fileName, mapName)",
                   world ? world->fileName.Text() : "", world ? world->mapName.Text() : "");
    gScript.DoString("Game:OnPlay(true)");
}

// Sends three settings as decimal text under names starting with "=", then the load result. It
// then puts the server peer into synchronizing state and clears its frame history; 16 bytes hold
// any 32-bit decimal.
void SendMapLoadedReply(NetPeer& server, bool loaded)
{
    char value[16];
    std::snprintf(value, sizeof(value), "%d", server.serverFrameRate);
    server.SendVariable("=framerate", value);
    std::snprintf(value, sizeof(value), "%d", server.localPlayerSynchroInterval);
    server.SendVariable("=lpo", value);
    std::snprintf(value, sizeof(value), "%d", server.maxPlayerActionsPassed);
    server.SendVariable("=mpap", value);
    server.SendMapLoading(loaded);
    server.state = EStateSynchronizing;
    server.ResetFrameHistory();
}

void NetManager::EnableNetworkSynchronization(Entity* entity, uint8_t newMode)
{
    if (!entity)
        return;
    // Only bit 0 of the sync mode counts as on or off here.
    bool oldOn = (entity->netSyncMode & 1) != 0;
    bool newOn = (newMode & 1) != 0;
    // The key pairs the pointer with the entity's index, so a reused pointer with a different
    // index is a different key.
    EntityKey key{entity, entity->index};
    bool hasId = false;
    uint32_t id = 0;
    // Was on: look up the existing id, which may be missing. Off to off: nothing to do. Off to on:
    // allocate a new id and record it.
    if (oldOn) {
        auto it = entityNetIds.find(key);
        if (it != entityNetIds.end()) {
            hasId = true;
            id = it->second;
        }
    } else if (!newOn) {
        return;
    } else {
        id = netIds.Alloc();
        entityNetIds[key] = id;
        hasId = true;
    }

    if (hasId) {
        // On to off deletes the record. Off to on creates one only for world meshes and models,
        // and only when a factory is set. On to on changes nothing.
        if (oldOn && !newOn) {
            auto record = netEntityById.find(static_cast<int32_t>(id));
            if (record != netEntityById.end())
                DeleteNetEntity(record->second);
        } else if (!oldOn && newOn) {
            if ((entity->type == ENTITY_WORLDMESH || entity->type == ENTITY_MODEL) && gNetEntityFactory) {
                NetEntity* record = gNetEntityFactory(entity, static_cast<int32_t>(id));
                if (record) {
                    record->entity = entity;
                    RegisterNetEntity(record);
                }
            }
        }
    }

    // Even when switching off, the id is kept and stays in the table while netIds.IsFresh() holds.
    if (!newOn && !netIds.IsFresh() && hasId) {
        entityNetIds.erase(key);
        netIds.Free(id);
    }
}

NetEntity* NetManager::FindNetEntity(int32_t netId)
{
    auto it = netEntityById.find(netId);
    return it == netEntityById.end() ? nullptr : it->second;
}

void NetManager::DeleteNetEntity(NetEntity* record)
{
    if (!record)
        return;
    // The last record moves into the freed slot: the frame builder's order
    // changes on every removal. The entity itself stays (on a client the
    // frame reader has run OnDelete first).
    for (int i = 0; i < netEntities.Count(); ++i) {
        if (netEntities[i] == record) {
            netEntities.RemoveAtSwap(i);
            break;
        }
    }
    auto it = netEntityById.find(record->netId);
    // The lookup entry is erased only if it points to this record, so another record registered
    // under the same id stays reachable.
    if (it != netEntityById.end() && it->second == record)
        netEntityById.erase(it);
    delete record;
}

NetEntity* NetManager::CreateNetEntity(int32_t netId, int entityClass)
{
    // An id already in use gives null, as does any class other than 0 (mesh) or 1 (model).
    if (FindNetEntity(netId))
        return nullptr;
    NetEntity* record = nullptr;
    if (entityClass == 0)
        record = new MeshNetEntity(netId, this);
    else if (entityClass == 1)
        record = new ModelNetEntity(netId, this);
    if (record)
        RegisterNetEntity(record);
    return record;
}

void NetManager::RegisterNetEntity(NetEntity* record)
{
    // Registering a second record with the same netId replaces the lookup entry, but both stay in
    // the list.
    record->host = this;
    netEntities.Push(record);
    netEntityById[record->netId] = record;
}

void NetManager::RecordEntityNetId(Entity* entity, int32_t netId)
{
    // Negative ids are ignored.
    if (entity && netId >= 0)
        entityNetIds[EntityKey{entity, entity->index}] = static_cast<uint32_t>(netId);
}

void NetManager::ForgetEntityNetId(Entity* entity)
{
    if (entity)
        entityNetIds.erase(EntityKey{entity, entity->index});
}

int32_t NetManager::GetNetIdOfEntity(Entity* entity)
{
    if (!entity)
        return -1;
    auto it = entityNetIds.find(EntityKey{entity, entity->index});
    // -1 means the entity has no id.
    return it == entityNetIds.end() ? -1 : static_cast<int32_t>(it->second);
}

Entity* NetManager::GetEntityByNetId(int32_t netId)
{
    NetEntity* record = FindNetEntity(netId);
    return record ? record->entity : nullptr;
}

Entity* NetManager::GetPlayerEntityByClient(int clientId)
{
    if (!gScript.IsOpen())
        return nullptr;
    // The stack top is saved and restored around the call so its result does not pile up. IsOpen
    // is checked again after the call, and index 0 is used when the script state is gone.
    int top = gScript.GetTop();
    gScript.CallFunction("GetPlayerEntityByClient", 1, "%d", clientId);
    int index = gScript.IsOpen() ? gScript.GetInt(-1, 0) : 0;
    if (gScript.IsOpen())
        gScript.SetTop(top);
    World* world = CurrentWorld();
    return world ? world->GetEntityByIndex(index) : nullptr;
}

Entity* NetManager::GetLocalPlayerEntity()
{
    NetPeer* server = GetServerPeer();
    // A connected client asks for its server-assigned id; anything else asks for the local side,
    // 255.
    int clientId = IsConnectedClient() && server ? server->clientId : 255;
    return GetPlayerEntityByClient(clientId);
}
