/*
 * Answers the World's questions from the global Engine. Each query reads gEngine's fields and
 * gives null or false when there is no engine, except IsDedicatedServer, which then gives true.
 */
#include "engine/EngineWorldHost.h"

#include "engine/Engine.h"
#include "engine/NetLink.h"
#include "script/CfgSetting.h"
#include "script/Script.h"

World* EngineWorldHost::GetWorld()
{
    return gEngine ? gEngine->world : nullptr;
}

Renderer* EngineWorldHost::GetRenderer()
{
    return gEngine ? gEngine->renderer : nullptr;
}

bool EngineWorldHost::IsDedicatedServer()
{
    return !gEngine || gEngine->state == Engine::StateDedicatedServer;
}

PackageCache* EngineWorldHost::GetPackageCache()
{
    return gEngine ? gEngine->packageCache : nullptr;
}

void EngineWorldHost::DoString(const char* text)
{
    // The text is passed as the argument to "%s", so percent signs in it reach the script
    // unchanged.
    gScript.DoString("%s", text);
}

bool EngineWorldHost::HasGameObject()
{
    return gEngine && gEngine->game;
}

int EngineWorldHost::DynamicLightsSetting()
{
    // A mode the renderer takes as it is: any int.
    return ReadCfgInteger({"DynamicLights", -2147483648.0, 2147483647.0, 0});
}

bool EngineWorldHost::HasNetManager()
{
    return gEngine && gEngine->netManager;
}

bool EngineWorldHost::IsNetServer()
{
    // The server program's network manager is always the server.
    return HasNetManager() && IsDedicatedServer();
}

void EngineWorldHost::EnableNetworkSynchronization(Entity* entity, int mode)
{
    // Does nothing when there is no engine or no network manager.
    if (gEngine && gEngine->netManager)
        gNetLink->EnableNetworkSynchronization(gEngine->netManager, entity, mode);
}
