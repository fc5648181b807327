// PLAYER entries of bots and floor tests: a bot is driven by action bits and
// view angles as a client's input drives a player. Each needs the entity's
// physics object; without it the entry gives its default.
#include "bindings/PlayerEntries.h"

#include "bindings/ScriptFiniteArgs.h"
#include "bindings/ScriptLibraries.h"
#include "bindings/ScriptMath.h"
#include "bindings/ScriptPhysicsObjectHooks.h"
#include "script/Script.h"
#include "world/Entity.h"

#include <cmath>

namespace {

constexpr float kPi = 3.1415927f;
constexpr float kTwoPi = 6.2831855f;

ScriptPhysicsObjectHooks& Objects()
{
    return ScriptPhysicsObjectHooks::Get();
}

PhysicsObject* ObjectOf(Entity* entity)
{
    return entity ? entity->physicsObject : nullptr;
}

} // namespace

float BotInputYaw(float yaw)
{
    double turned = std::fmod(std::fmod(static_cast<double>(yaw), static_cast<double>(kTwoPi)) + kPi,
                              static_cast<double>(kTwoPi));
    if (static_cast<float>(turned) > kPi)
        turned -= kTwoPi;
    return static_cast<float>(turned);
}

int PlayerFloorCheck(lua_State* L)
{
    Script script(L, 0);
    PhysicsObject* object = ObjectOf(EntityArg(script, 1));
    script.PushBool(object && Objects().FloorCheck(object));
    return 1;
}

int PlayerFloorCheckMP(lua_State* L)
{
    Script script(L, 0);
    PhysicsObject* object = ObjectOf(EntityArg(script, 1));
    const float depth = script.GetFloat(2, 0.65f);
    script.PushBool(object && Objects().FloorCheckMP(object, depth));
    return 1;
}

// (entity, unused, view x, y, z, unused x3): only turns the player.
int PlayerExecMultiPlayerAction(lua_State* L)
{
    Script script(L, 0);
    FiniteArgs args(script);
    Entity* entity = EntityArg(script, 1);
    const Vector3 view = args.Vector(3);
    PhysicsObject* object = ObjectOf(entity);
    if (object && args.AllFinite())
        TurnPlayerToView(entity, object, view);
    return 0;
}

// (entity, action bits, yaw, pitch, frame time): one movement step of a bot.
// The player this process plays itself is moved by its own input only.
int PlayerBotAction(lua_State* L)
{
    Script script(L, 0);
    FiniteArgs args(script);
    Entity* entity = EntityArg(script, 1);
    const uint32_t actions = static_cast<uint32_t>(script.GetInt(2, 0));
    const float yaw = args.Float(3, 0.0f);
    const float pitch = args.Float(4, 0.0f);
    const float frameSeconds = args.Float(5, 0.0f);
    PhysicsObject* object = ObjectOf(entity);
    if (!object || !args.AllFinite() || Objects().IsLocalPlayer(entity))
        return 0;
    Objects().RunPlayerInput(object, actions, BotInputYaw(yaw), pitch, frameSeconds);
    return 0;
}
