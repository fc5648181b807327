#pragma once

#include <cstdint>

class Entity;
class NetManager;

// Steps a second of the dedicated server: Cfg.ServerFPS, 45 when missing,
// kept within 30..120.
int ReadServerStepRate();

// The Engine's road to the network manager. The network module installs its
// own link in gNetLink. Until then no network manager exists: the server
// starts without a socket (the password rule and the configured tick rate
// still apply), asks the scripts to load the map, and receives and sends
// nothing.
class NetLink {
public:
    virtual ~NetLink() = default;

    virtual NetManager* CreateNetManager() { return nullptr; }
    virtual void DeleteNetManager(NetManager* manager) { (void)manager; }
    virtual bool StartServer(NetManager* manager, const char* mapName, const char* password,
                             const char* interfaceAddress, uint16_t port);
    virtual void LoadMap(NetManager* manager, const char* mapName);
    virtual void Receive(NetManager* manager, float accumulated)
    {
        (void)manager;
        (void)accumulated;
    }
    virtual void Send(NetManager* manager) { (void)manager; }
    // An entity's network-synchronisation mode changes (called before the
    // entity stores the new mode).
    virtual void EnableNetworkSynchronization(NetManager* manager, Entity* entity, int mode)
    {
        (void)manager;
        (void)entity;
        (void)mode;
    }
    // The server socket, for the main loop's wait; -1 while there is none.
    virtual int GetSocketDescriptor(NetManager* manager)
    {
        (void)manager;
        return -1;
    }
    // Whether the master server of the listing service is available.
    virtual bool WaitForMasterServer() { return false; }
};

extern NetLink* gNetLink;
