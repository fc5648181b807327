/*
 * Gives the network layer what it needs from physics: move settings, tweaks, step rate and step
 * count, glass meshes and player input. Calls that need the engine use PhysicsEngineLink's current
 * engine. With no engine they do nothing or fall back to the base class.
 */
#include "physics/links/PhysicsNetHooks.h"

#include "physics/world/PhysicsEngine.h"
#include "physics/links/PhysicsEngineLink.h"
#include "physics/world/PhysicsGlassHooks.h"
#include "physics/objects/PhysicsObject.h"
#include "physics/world/PhysicsWorld.h"
#include "world/Entity.h"

namespace {

PhysicsEngine* CurrentEngine()
{
    return PhysicsEngineLink::Get()->GetEngine();
}

// The range WORLD.SetPhysicsFPS allows; a rate from the wire outside it
// (0 above all, which the stepping divides by) is brought into it.
constexpr uint32_t kMinStepsPerSecond = 30;
// Both bounds are inclusive in SetStepsPerSecond.
constexpr uint32_t kMaxStepsPerSecond = 120;

} // namespace

PhysicsNetHooks* PhysicsNetHooks::Get()
{
    static PhysicsNetHooks hooks;
    return &hooks;
}

void PhysicsNetHooks::WriteMoveSettings(NetMessage& msg)
{
    if (PhysicsEngine* engine = CurrentEngine())
        engine->WriteMoveSettings(msg);
}

void PhysicsNetHooks::ReadMoveSettings(NetMessage& msg)
{
    if (PhysicsEngine* engine = CurrentEngine())
        engine->ReadMoveSettings(msg);
}

void PhysicsNetHooks::ApplyTweaks()
{
    if (PhysicsEngine* engine = CurrentEngine())
        engine->ApplyTweaks();
}

void PhysicsNetHooks::SetEnemyPredictionInterpolation(bool on)
{
    if (PhysicsEngine* engine = CurrentEngine())
        engine->tuning.cfg.NetcodeEnemyPredictionInterpolation = on;
}

uint32_t PhysicsNetHooks::GetStepsPerSecond()
{
    PhysicsEngine* engine = CurrentEngine();
    // With no engine the base class supplies the rate.
    return engine ? static_cast<uint32_t>(engine->StepsPerSecond) : NetPhysicsHooks::GetStepsPerSecond();
}

void PhysicsNetHooks::SetStepsPerSecond(uint32_t steps)
{
    PhysicsEngine* engine = CurrentEngine();
    if (!engine)
        return;
    // Example: 0 becomes 30, 200 becomes 120, and 60 is kept.
    if (steps < kMinStepsPerSecond)
        steps = kMinStepsPerSecond;
    if (steps > kMaxStepsPerSecond)
        steps = kMaxStepsPerSecond;
    engine->StepsPerSecond = static_cast<int32_t>(steps);
}

uint32_t PhysicsNetHooks::GetStepCount(PhysicsWorld* physicsWorld)
{
    return physicsWorld ? static_cast<uint32_t>(physicsWorld->GetStepCount()) : 0;
}

WorldMesh* PhysicsNetHooks::GetGlassMesh(Glass* glass)
{
    return glass ? PhysicsGlassHooks::GetInstance()->GetMesh(glass) : nullptr;
}

void PhysicsNetHooks::RunPlayerInput(Entity* player, const PlayerInput& input)
{
    // Always runs with resetYaw and stampTime both true; PhysicsNetObjects::RunPlayerInput takes
    // both from its caller instead.
    if (player && player->physicsObject)
        player->physicsObject->RunNetPlayerInput(&input, true, true);
}
