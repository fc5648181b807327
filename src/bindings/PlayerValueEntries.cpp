// PLAYER entries of the controller's values: pitch, the multiplayer byte,
// the camera correction, and the distance to the player's last move.
#include "bindings/PlayerEntries.h"

#include "bindings/ScriptLibraries.h"
#include "bindings/ScriptMath.h"
#include "bindings/ScriptPhysicsObjectHooks.h"
#include "script/Script.h"
#include "world/Entity.h"

namespace {

// This distance is returned when there is no physics object to measure from.
constexpr float kNoDistance = 10000000.0f;

ScriptPhysicsObjectHooks& Objects()
{
    return ScriptPhysicsObjectHooks::Get();
}

// Returns null when argument 1 names no entity or the entity has no physics object; every entry
// below then gives its default answer.
PhysicsObject* ObjectArg(Script& script)
{
    Entity* entity = EntityArg(script, 1);
    return entity ? entity->physicsObject : nullptr;
}

} // namespace

int PlayerGetPitch(lua_State* L)
{
    Script script(L, 0);
    PhysicsObject* object = ObjectArg(script);
    // The pitch is pushed as an integer, and as 0 when there is no object.
    script.PushInt(object ? Objects().GetPitch(object) : 0);
    return 1;
}

int PlayerGetMPByte(lua_State* L)
{
    Script script(L, 0);
    PhysicsObject* object = ObjectArg(script);
    script.PushInt(object ? Objects().GetMPByte(object) : 0);
    return 1;
}

// The low 8 bits become the byte.
int PlayerSetMPByte(lua_State* L)
{
    Script script(L, 0);
    PhysicsObject* object = ObjectArg(script);
    // For example, 300 (0x12C) keeps 0x2C and stores 44, and -1 stores 255.
    const int value = script.GetInt(2, 0);
    if (object)
        Objects().SetMPByte(object, static_cast<uint8_t>(value & 0xFF));
    return 0;
}

int PlayerGetDistanceFromPoint(lua_State* L)
{
    Script script(L, 0);
    PhysicsObject* object = ObjectArg(script);
    // The point starts at argument 2 and is read even when there is no object; in that case the
    // result is kNoDistance.
    const Vector3 point = ReadVectorArgs(script, 2);
    script.PushFloat(object ? Objects().GetDistanceFromPoint(object, point) : kNoDistance);
    return 1;
}

int PlayerGetCameraFix(lua_State* L)
{
    Script script(L, 0);
    PhysicsObject* object = ObjectArg(script);
    script.PushFloat(object ? Objects().GetCameraFix(object) : 0.0f);
    return 1;
}
