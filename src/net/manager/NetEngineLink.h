#pragma once

#include "engine/NetLink.h"

// The Engine's road to the network manager of this module.
class NetEngineLink : public NetLink {
public:
    NetManager* CreateNetManager() override;
    void DeleteNetManager(NetManager* manager) override;
    bool StartServer(NetManager* manager, const char* mapName, const char* password, const char* interfaceAddress,
                     uint16_t port) override;
    void LoadMap(NetManager* manager, const char* mapName) override;
    void Receive(NetManager* manager, float accumulated) override;
    void Send(NetManager* manager) override;
    void EnableNetworkSynchronization(NetManager* manager, Entity* entity, int mode) override;
    bool WaitForMasterServer() override;
    int GetSocketDescriptor(NetManager* manager) override;
};

// Installs the network manager's link in gNetLink; the server program calls
// it before the Engine starts.
void InstallNetLink();
