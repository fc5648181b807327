#pragma once

#include "world/WorldHost.h"

// What the World asks of the Engine that holds it; installed by the server
// program.
class EngineWorldHost : public WorldHost {
public:
    World* GetWorld() override;
    Renderer* GetRenderer() override;
    bool IsDedicatedServer() override;
    PackageCache* GetPackageCache() override;
    void DoString(const char* text) override;
    bool HasGameObject() override;
    int DynamicLightsSetting() override;
    bool HasNetManager() override;
    bool IsNetServer() override;
    void EnableNetworkSynchronization(Entity* entity, int mode) override;
};
