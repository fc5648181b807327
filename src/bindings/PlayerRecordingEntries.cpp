// PLAYER.RecordMovement and PLAYER.TestMovement: record a player's moves to
// "movement.bin" in the working directory, or replay that file on it.
#include "bindings/PlayerEntries.h"

#include "bindings/ScriptLibraries.h"
#include "bindings/ScriptPhysicsObjectHooks.h"
#include "script/Script.h"
#include "world/Entity.h"

namespace {

constexpr const char* kRecordingFile = "movement.bin";

PhysicsObject* PlayerObjectArg(lua_State* L)
{
    Script script(L, 0);
    Entity* e = EntityArg(script, 1);
    return e ? e->physicsObject : nullptr;
}

} // namespace

int PlayerRecordMovement(lua_State* L)
{
    if (PhysicsObject* object = PlayerObjectArg(L))
        ScriptPhysicsObjectHooks::Get().RecordMovement(object, kRecordingFile);
    return 0;
}

int PlayerTestMovement(lua_State* L)
{
    if (PhysicsObject* object = PlayerObjectArg(L))
        ScriptPhysicsObjectHooks::Get().TestMovement(object, kRecordingFile);
    return 0;
}
