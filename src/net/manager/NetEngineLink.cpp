/*
 * Forwards the engine's network calls to a NetManager and tolerates a null manager: calls do
 * nothing, a start fails and the descriptor is -1. InstallNetLink points the engine's link global
 * at a single static link and also installs the entity factory and the script libraries.
 */
#include "net/manager/NetEngineLink.h"
#include "net/replication/NetEntityFactory.h"
#include "net/manager/NetScriptLibrary.h"

#include "engine/Engine.h"
#include "net/manager/NetManager.h"
#include "net/manager/ServerListing.h"

NetManager* NetEngineLink::CreateNetManager()
{
    NetManager* manager = new NetManager();
    // Without an engine, isPublic keeps the NetManager's own default.
    if (gEngine)
        manager->isPublic = gEngine->privateServer ? 0 : 1;
    return manager;
}

void NetEngineLink::DeleteNetManager(NetManager* manager)
{
    delete manager;
}

bool NetEngineLink::StartServer(NetManager* manager, const char* mapName, const char* password,
                                const char* interfaceAddress, uint16_t port)
{
    if (!manager)
        return false;
    // Null texts become empty Strings before they reach the manager.
    return manager->StartServer(String(mapName ? mapName : ""), String(password ? password : ""),
                                String(interfaceAddress ? interfaceAddress : ""), port);
}

void NetEngineLink::LoadMap(NetManager* manager, const char* mapName)
{
    if (manager)
        manager->LoadMap(String(mapName ? mapName : ""));
}

void NetEngineLink::Receive(NetManager* manager, float)
{
    if (manager)
        manager->Receive();
}

void NetEngineLink::Send(NetManager* manager)
{
    if (manager)
        manager->Send();
}

void NetEngineLink::EnableNetworkSynchronization(NetManager* manager, Entity* entity, int mode)
{
    // A manager that is not serving yet registers nothing: the server start
    // picks up entities already switched on.
    if (manager && manager->IsServer())
        manager->EnableNetworkSynchronization(entity, static_cast<uint8_t>(mode));
}

bool NetEngineLink::WaitForMasterServer()
{
    return ::WaitForMasterServer();
}

int NetEngineLink::GetSocketDescriptor(NetManager* manager)
{
    return manager ? manager->GetSocketDescriptor() : -1;
}

void InstallNetLink()
{
    // A function-local static: the link lives as long as the program, and repeated installs reuse
    // the same object.
    static NetEngineLink link;
    gNetLink = &link;
    gNetEntityFactory = MakeNetEntityRecord;
    InstallNetScriptLibraries();
}
