#pragma once

#include <cstdint>

#include "core/Array.h"

class Entity;
class World;
class NetAddress;
class NetEntity;
class NetMessage;
struct PlayerInput;

// What a peer uses of its surroundings: the network manager (socket, clock,
// id pools, bandwidth limiter, net-entity registry), the script host, the
// physics engine and player movement. The network manager implements it;
// tests and tools implement it with a clock they control. The defaults are
// the neutral answers of a program without scripts, physics or players.
class NetPeerHost {
public:
    virtual ~NetPeerHost() = default;

    // The engine's millisecond clock.
    virtual uint32_t GetTime() = 0;
    virtual bool IsServer() const = 0;
    // Sends the finished message's bytes as one datagram; false on failure.
    virtual bool SendDatagram(const NetAddress& to, const NetMessage& msg) = 0;
    // FF FF FF FF, then the message's bytes.
    virtual bool SendOutOfBand(const NetAddress& to, const NetMessage& msg);

    // Records per statistics ring (the manager keeps it within 1..1023).
    virtual int GetStatsAverageCount() { return 1; }
    // A Cfg number truncated to an integer; false when the key is missing.
    virtual bool GetCfgInt(const char* key, int& value);
    // Server: the address's challenge was accepted (marks it opened); else
    // the manager refuses the open with out-of-band error 9.
    virtual bool CheckOpenRequest(const NetAddress& from);
    virtual void FreeClientId(int clientId);
    virtual void LoadMap(const char* mapName);
    virtual void InterpretVariable(int clientId, const char* name, const char* value);
    // Bandwidth limiter of client frames.
    virtual bool CanSendBytes() { return true; }
    virtual void AddSentBytes(uint32_t bytes);

    // Scripts and the World.
    virtual int GetLevelMapSize(const char* mapName);
    virtual const char* GetMapName() { return ""; }
    virtual const char* GetLevelFileName() { return ""; }
    // Client: loads the level with the game paused; true when it loaded.
    virtual bool LoadLevel(const char* mapName);
    virtual void AfterWorldSynchronization();
    virtual void AfterNewClientConnected(int clientId);
    virtual void AfterClientDisconnected(int clientId);
    virtual void SetupPlayerAction(int clientId, uint32_t actions, int yaw, int pitch);
    // GetNetEvent with a rewound copy of one script message.
    virtual void OnNetEvent(NetMessage& msg, int clientId);
    virtual void AcknowledgeDelivery(int32_t id);
    virtual void MultiplayerError(int code, const char* text);

    // Physics engine.
    virtual void WriteMoveSettings(NetMessage& msg);
    virtual void ReadMoveSettings(NetMessage& msg);
    virtual void ApplyTweaks() {}
    virtual uint32_t GetPhysicsStepRate() { return 45; }
    virtual void SetPhysicsStepRate(uint32_t rate);
    virtual uint32_t GetPhysicsStepCount() { return 0; }

    // Player movement: server, one received input through the client's
    // movement controller; client, the own controller's current input.
    virtual void RunPlayerInput(int clientId, const PlayerInput& input);
    virtual bool GetLocalPlayerInput(PlayerInput& input);
    virtual Entity* GetPlayerEntityByClient(int clientId);
    virtual Entity* GetLocalPlayerEntity() { return nullptr; }

    // Replicated entities, in registration order.
    virtual Array<NetEntity*>& GetNetEntities() { return noEntities; }
    virtual NetEntity* FindNetEntity(int32_t netId);
    // Client: a record of class 0 (mesh) or 1 (model) with that id,
    // registered; null when it cannot be made.
    virtual NetEntity* CreateNetEntity(int32_t netId, int entityClass);
    // Unregisters and deletes the record.
    virtual void DeleteNetEntity(NetEntity* record);
    virtual int32_t GetNetIdOfEntity(Entity* entity);
    virtual Entity* GetEntityByNetId(int32_t netId);
    // Client: the entity-to-net-id map of records that bound or made their
    // entity.
    virtual void RecordEntityNetId(Entity* entity, int32_t netId);
    virtual void ForgetEntityNetId(Entity* entity);
    // The World the records create their entities in; null without one.
    virtual World* GetWorld() { return nullptr; }
    // World::CreateEntity, AddEntity and DeleteEntityDelayed on that World.
    virtual Entity* CreateEntity(int type, const char* fileName, const char* entityName, float scale, bool unique);
    virtual void AddEntity(Entity* entity);
    virtual void DeleteEntityDelayed(Entity* entity);
    // Game_GetMsg with "%e,%s", or "%e,%p,%s" with the entity's physics
    // object when withObject is set.
    virtual void SendEntityMessage(const char* name, Entity* entity, bool withObject, const char* text);
    // The 16-bit mesh id of a world mesh, -1 for any other entity.
    virtual int GetWorldMeshId(Entity* entity);
    // The glass pane's mesh, else the world mesh, with that mesh id.
    virtual Entity* FindWorldMesh(uint16_t meshId);

private:
    Array<NetEntity*> noEntities;
};
