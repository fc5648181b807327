#pragma once

extern "C" {
#include <lua.h>
}

// ENTITY entries that live beside the library whose state they touch; the
// ENTITY table lists them in its own order.
int EntitySetAmbient(lua_State* L);
int EntityAddLight(lua_State* L);
int EntityResetLights(lua_State* L);

// Collisions, ragdolls, items, queries and synchronisation.
int EntityTick(lua_State* L);
int EntityEnableCollisions(lua_State* L);
int EntityEnableCollisionsToAll(lua_State* L);
int EntityEnableCollisionsToMesh(lua_State* L);
int EntityEnableCollisionsToRagdoll(lua_State* L);
int EntityEnableLineTraceCollisions(lua_State* L);
int EntityCanLineTraceCollision(lua_State* L);
int EntityRemoveFromIntersectionSolver(lua_State* L);
int EntityAddToIntersectionSolver(lua_State* L);
int EntityRemoveRagdollFromIntersectionSolver(lua_State* L);
int EntityRemoveRagdoll(lua_State* L);
int EntityRecreateRagdollIfNone(lua_State* L);
int EntityAddRagdollToIntersectionSolver(lua_State* L);
int EntityExplodeItem(lua_State* L);
int EntityDamageItem(lua_State* L);
int EntityIsWater(lua_State* L);
int EntityIsFixedMesh(lua_State* L);
int EntityEnableDeathZoneTest(lua_State* L);
int EntityEnableNetworkSynchronization(lua_State* L);
int EntitySetSynchroString(lua_State* L);
int EntityGetSynchroString(lua_State* L);
