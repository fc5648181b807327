/*
 * Answers the script bindings' player-speed calls from the tuning of the global Engine's physics
 * engine, through one shared link object.
 */
#include "physics/ScriptPhysicsLink.h"

#include "engine/Engine.h"
#include "physics/KitBody.h"
#include "physics/PhysicsEngine.h"

namespace {

PhysicsEngine* EnginePhysics()
{
    return gEngine ? gEngine->physicsEngine : nullptr;
}

} // namespace

// A function-local static, so every call returns the same instance.
ScriptPhysicsLink* ScriptPhysicsLink::Get()
{
    static ScriptPhysicsLink link;
    return &link;
}

// Without an Engine or a physics engine, speed and jump stay untouched and false is returned.
bool ScriptPhysicsLink::GetPlayerSpeed(float& speed, float& jump)
{
    PhysicsEngine* physics = EnginePhysics();
    if (!physics)
        return false;
    speed = physics->tuning.playerMove.PlayerSpeed;
    jump = physics->tuning.playerMove.JumpStrength;
    return true;
}

void ScriptPhysicsLink::SetPlayerSpeed(float speed, float jump)
{
    PhysicsEngine* physics = EnginePhysics();
    if (!physics)
        return;
    physics->tuning.playerMove.PlayerSpeed = speed;
    physics->tuning.playerMove.JumpStrength = jump;
    physics->tuning.playerMove.ResetPlayerSpeed = false;
}

bool ScriptPhysicsLink::IsLiveBody(const void* body)
{
    return KitBody::IsLive(body);
}
