/*
 * Supplies NetPeerHost's default behaviour. An out-of-band send puts an all-ones 32-bit prefix in
 * front of the message and passes the result to SendDatagram. The hooks into config, scripts,
 * physics, players and net-entity bookkeeping answer with no-ops, false, zero, -1 or null. The
 * three entity calls forward to the World returned by GetWorld when there is one.
 */
#include "net/channel/NetPeerHost.h"

#include "net/channel/NetMessage.h"
#include "world/World.h"

bool NetPeerHost::SendOutOfBand(const NetAddress& to, const NetMessage& msg)
{
    // An error raised while writing the prefix or appending the message makes the send return
    // false before Finish and SendDatagram run.
    NetMessage datagram(MAX_UDP_PACKET_SIZE);
    datagram.WriteU32(0xFFFFFFFFu);
    datagram.Append(msg);
    if (datagram.HasError())
        return false;
    datagram.Finish();
    return SendDatagram(to, datagram);
}

// With these defaults no config key exists, every open request is accepted, no level loads and no
// net entity can be found or made; hosts override what they use.
bool NetPeerHost::GetCfgInt(const char*, int&) { return false; }
bool NetPeerHost::CheckOpenRequest(const NetAddress&) { return true; }
void NetPeerHost::FreeClientId(int) {}
void NetPeerHost::LoadMap(const char*) {}
void NetPeerHost::InterpretVariable(int, const char*, const char*) {}
void NetPeerHost::AddSentBytes(uint32_t) {}
int NetPeerHost::GetLevelMapSize(const char*) { return 0; }
bool NetPeerHost::LoadLevel(const char*) { return false; }
void NetPeerHost::AfterWorldSynchronization() {}
void NetPeerHost::AfterNewClientConnected(int) {}
void NetPeerHost::AfterClientDisconnected(int) {}
void NetPeerHost::SetupPlayerAction(int, uint32_t, int, int) {}
void NetPeerHost::OnNetEvent(NetMessage&, int) {}
void NetPeerHost::AcknowledgeDelivery(int32_t) {}
void NetPeerHost::MultiplayerError(int, const char*) {}
void NetPeerHost::WriteMoveSettings(NetMessage&) {}
void NetPeerHost::ReadMoveSettings(NetMessage&) {}
void NetPeerHost::SetPhysicsStepRate(uint32_t) {}
void NetPeerHost::RunPlayerInput(int, const PlayerInput&) {}
bool NetPeerHost::GetLocalPlayerInput(PlayerInput&) { return false; }
Entity* NetPeerHost::GetPlayerEntityByClient(int) { return nullptr; }
NetEntity* NetPeerHost::FindNetEntity(int32_t) { return nullptr; }
NetEntity* NetPeerHost::CreateNetEntity(int32_t, int) { return nullptr; }
void NetPeerHost::DeleteNetEntity(NetEntity*) {}
int32_t NetPeerHost::GetNetIdOfEntity(Entity*) { return -1; }
Entity* NetPeerHost::GetEntityByNetId(int32_t) { return nullptr; }
int NetPeerHost::GetWorldMeshId(Entity*) { return -1; }
Entity* NetPeerHost::FindWorldMesh(uint16_t) { return nullptr; }
void NetPeerHost::RecordEntityNetId(Entity*, int32_t) {}
void NetPeerHost::ForgetEntityNetId(Entity*) {}
void NetPeerHost::SendEntityMessage(const char*, Entity*, bool, const char*) {}

Entity* NetPeerHost::CreateEntity(int type, const char* fileName, const char* entityName, float scale, bool unique)
{
    World* world = GetWorld();
    // The default GetWorld returns null, so then nothing is created and null comes back; AddEntity
    // and DeleteEntityDelayed below likewise do nothing without a World.
    return world ? world->CreateEntity(type, fileName, entityName, scale, unique) : nullptr;
}

void NetPeerHost::AddEntity(Entity* entity)
{
    if (World* world = GetWorld())
        world->AddEntity(entity);
}

void NetPeerHost::DeleteEntityDelayed(Entity* entity)
{
    if (World* world = GetWorld())
        world->DeleteEntityDelayed(entity);
}
