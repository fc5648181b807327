// PLAYER entries of the script-driven (single-player) movement step and of
// riding on a moving body. Each needs the entity's physics object; without
// the entity or its object it does nothing.
#include "bindings/PlayerEntries.h"

#include "bindings/ScriptFiniteArgs.h"
#include "bindings/ScriptLibraries.h"
#include "bindings/ScriptMath.h"
#include "bindings/ScriptPhysicsHooks.h"
#include "bindings/ScriptPhysicsObjectHooks.h"
#include "script/Script.h"
#include "world/Entity.h"

#include <cmath>

namespace {

ScriptPhysicsObjectHooks& Objects()
{
    return ScriptPhysicsObjectHooks::Get();
}

// The physics object of the entity of argument 1, or null.
PhysicsObject* PlayerObject(Script& script, Entity*& entity)
{
    entity = EntityArg(script, 1);
    return entity ? entity->physicsObject : nullptr;
}

template <void (ScriptPhysicsObjectHooks::*Call)(PhysicsObject*)>
int ObjectCommand(lua_State* L)
{
    Script script(L, 0);
    Entity* entity = nullptr;
    if (PhysicsObject* object = PlayerObject(script, entity))
        (Objects().*Call)(object);
    return 0;
}

} // namespace

void TurnPlayerToView(Entity* entity, PhysicsObject* object, const Vector3& view)
{
    const float yaw = std::atan2(view.x, view.z);
    entity->SetRotation(yaw);
    ScriptPhysicsHooks::Get().SetOrientation(object, yaw);
}

// (entity, unused, view x, y, z, move x, y, z): turns the player to the view
// and runs one movement step with the action bits the scripts set; the bits
// stay set for the next call.
int PlayerExecAction(lua_State* L)
{
    Script script(L, 0);
    FiniteArgs args(script);
    Entity* entity = nullptr;
    PhysicsObject* object = PlayerObject(script, entity);
    const Vector3 view = args.Vector(3);
    const Vector3 move = args.Vector(6);
    if (!object || !args.AllFinite())
        return 0;
    TurnPlayerToView(entity, object, view);
    const uint32_t bits = Objects().GetActionBits(object);
    Objects().ExecAction(object, view, move);
    // The step may have deleted the entity (a landing message's handler).
    if (EntityArg(script, 1) == entity && entity->physicsObject == object)
        Objects().SetActionBits(object, bits);
    return 0;
}

int PlayerAttachToUnderBody(lua_State* L)
{
    return ObjectCommand<&ScriptPhysicsObjectHooks::AttachToUnderBody>(L);
}

int PlayerDetachFromUnderBody(lua_State* L)
{
    return ObjectCommand<&ScriptPhysicsObjectHooks::DetachFromUnderBody>(L);
}
