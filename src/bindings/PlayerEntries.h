#pragma once

extern "C" {
#include <lua.h>
}

// PLAYER entries, grouped by the file that holds them; the PLAYER table
// lists them in its own order.

class Entity;
class PhysicsObject;
class Vector3;

// Script-driven movement (PlayerMovementEntries.cpp).
// Turns the entity and its body to the yaw atan2(x, z) of the view direction.
void TurnPlayerToView(Entity* entity, PhysicsObject* object, const Vector3& view);
int PlayerExecAction(lua_State* L);
int PlayerAttachToUnderBody(lua_State* L);
int PlayerDetachFromUnderBody(lua_State* L);

// Recording and replaying a player's moves (PlayerRecordingEntries.cpp).
int PlayerRecordMovement(lua_State* L);
int PlayerTestMovement(lua_State* L);

// Bots and floor tests (PlayerBotEntries.cpp).
int PlayerFloorCheck(lua_State* L);
int PlayerFloorCheckMP(lua_State* L);
int PlayerExecMultiPlayerAction(lua_State* L);
int PlayerBotAction(lua_State* L);
// The yaw a bot's input hands to the movement: turned by half a turn and
// wrapped into (-pi, pi].
float BotInputYaw(float yaw);

// The controller's values (PlayerValueEntries.cpp).
int PlayerGetPitch(lua_State* L);
int PlayerGetMPByte(lua_State* L);
int PlayerSetMPByte(lua_State* L);
int PlayerGetDistanceFromPoint(lua_State* L);
int PlayerGetCameraFix(lua_State* L);
