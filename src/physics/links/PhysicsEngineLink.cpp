#include "physics/PhysicsEngineLink.h"

#include "physics/GlassPhysicsLink.h"
#include "physics/ItemPhysicsLink.h"
#include "physics/LevelPhysicsHooks.h"
#include "physics/PhysicsEngine.h"
#include "physics/PhysicsNetHooks.h"
#include "physics/PhysicsNetObjects.h"
#include "physics/PhysicsObjectLink.h"
#include "physics/PhysicsObjectScriptLink.h"
#include "physics/RagdollHooksLink.h"
#include "physics/ScriptBodyLink.h"
#include "physics/ScriptPhysicsLink.h"
#include "physics/ScriptWorldPhysicsLink.h"

PhysicsEngineLink* PhysicsEngineLink::Get()
{
    static PhysicsEngineLink link;
    return &link;
}

PhysicsEngine* PhysicsEngineLink::CreatePhysicsEngine()
{
    PhysicsEngine* engine = new PhysicsEngine();
    PhysicsEngine::StartHavok();
    current = engine;
    return engine;
}

void PhysicsEngineLink::DeletePhysicsEngine(PhysicsEngine* engine)
{
    if (engine == current)
        current = nullptr;
    delete engine;
}

void PhysicsEngineLink::ResetStepsPerSecond(PhysicsEngine* engine)
{
    if (engine)
        engine->StepsPerSecond = 45;
}

void PhysicsEngineLink::Tick(PhysicsEngine* engine, float step, bool skipObjectUpdate)
{
    if (engine)
        engine->Tick(step, skipObjectUpdate);
}

void InstallPhysicsLink()
{
    gPhysicsLink = PhysicsEngineLink::Get();
    gPhysicsHooks = LevelPhysicsHooks::Get();
    gNetPhysicsHooks = PhysicsNetHooks::Get();
    gNetObjectHooks = PhysicsNetObjects::Get();
    ScriptPhysicsHooks::Set(ScriptPhysicsLink::Get());
    ScriptWorldPhysicsHooks::Set(ScriptWorldPhysicsLink::Get());
    ScriptBodyHooks::Set(ScriptBodyLink::Get());
    PhysicsObjectHooks::SetInstance(PhysicsObjectLink::Get());
    ScriptPhysicsObjectHooks::Set(PhysicsObjectScriptLink::Get());
    gRagdollHooks = RagdollHooksLink::Get();
    InstallGlassPhysicsLink();
    ItemPhysicsHooks::Set(ItemPhysicsLink::GetLink());
}
