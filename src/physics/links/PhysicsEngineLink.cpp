/*
 * Holds the one PhysicsEngineLink, which creates, ticks and deletes the physics engine for the
 * Engine. It remembers the engine it made so that the other hooks can reach it. InstallPhysicsLink
 * plugs every link of the module into the global hook slots.
 */
#include "physics/links/PhysicsEngineLink.h"

#include "physics/links/GlassPhysicsLink.h"
#include "physics/links/ItemPhysicsLink.h"
#include "physics/links/LevelPhysicsHooks.h"
#include "physics/world/PhysicsEngine.h"
#include "physics/links/PhysicsNetHooks.h"
#include "physics/links/PhysicsNetObjects.h"
#include "physics/links/PhysicsObjectLink.h"
#include "physics/links/PhysicsObjectScriptLink.h"
#include "physics/links/RagdollHooksLink.h"
#include "physics/links/ScriptBodyLink.h"
#include "physics/links/ScriptPhysicsLink.h"
#include "physics/links/ScriptWorldPhysicsLink.h"

PhysicsEngineLink* PhysicsEngineLink::Get()
{
    static PhysicsEngineLink link;
    return &link;
}

PhysicsEngine* PhysicsEngineLink::CreatePhysicsEngine()
{
    PhysicsEngine* engine = new PhysicsEngine();
    PhysicsEngine::StartHavok();
    // Recorded after StartHavok, so GetEngine points at the newest engine made here.
    current = engine;
    return engine;
}

void PhysicsEngineLink::DeletePhysicsEngine(PhysicsEngine* engine)
{
    // Deleting an engine other than the recorded one leaves the record in place.
    if (engine == current)
        current = nullptr;
    delete engine;
}

void PhysicsEngineLink::ResetStepsPerSecond(PhysicsEngine* engine)
{
    // 45 lies inside the 30 to 120 range that PhysicsNetHooks clamps wire rates to.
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
    // The glass hooks instance that PhysicsNetHooks::GetGlassMesh reads is set here.
    InstallGlassPhysicsLink();
    ItemPhysicsHooks::Set(ItemPhysicsLink::GetLink());
}
