#pragma once

#include "core/Package.h"

class World;
class Entity;
class Renderer;

// What the World needs of the program that holds it: the Engine installs one
// in gWorldHost. Without a host the World behaves as on a dedicated server
// with no script state, no network manager and no game object.
class WorldHost {
public:
    virtual ~WorldHost() = default;

    // The Engine's World (the one save streams and the entity cache refer to).
    virtual World* GetWorld() = 0;
    // True in the system state DedicatedServer (zone bookkeeping is skipped).
    virtual bool IsDedicatedServer() { return true; }
    // The Engine's renderer; never present on the server.
    virtual Renderer* GetRenderer() { return nullptr; }
    virtual bool HasRenderer() { return GetRenderer() != nullptr; }
    // The Engine's package cache; null when there is none.
    virtual PackageCache* GetPackageCache() { return nullptr; }
    // Runs script text through the script host (loading-screen lines).
    virtual void DoString(const char* text) { (void)text; }
    virtual bool HasGameObject() { return false; }
    // The field DynamicLights of the script table Cfg (0 when absent).
    virtual int DynamicLightsSetting() { return 0; }
    // Network manager: present, running as the server, and its switch of an
    // entity's replication.
    virtual bool HasNetManager() { return false; }
    virtual bool IsNetServer() { return false; }
    virtual void EnableNetworkSynchronization(Entity* entity, int mode) {
        (void)entity;
        (void)mode;
    }
};

extern WorldHost* gWorldHost;

// The host's World; null without a host.
inline World* GetHostWorld() {
    return gWorldHost ? gWorldHost->GetWorld() : nullptr;
}
