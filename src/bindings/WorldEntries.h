#pragma once

extern "C" {
#include <lua.h>
}

// WORLD entries that work through the level's physics world or switch the
// level's portals and mesh groups (WorldPhysicsEntries.cpp); the WORLD table
// lists them in its own order.
int WorldLineTrace(lua_State* L);
int WorldMultiplayerExplosion(lua_State* L);
int WorldLineTraceHitPlayerBalls(lua_State* L);
int WorldLineTraceFixedGeom(lua_State* L);
int WorldLineTraceFirstHit(lua_State* L);
int WorldHitPhysicObject(lua_State* L);
int WorldExplosion2(lua_State* L);
int WorldExplosionUp(lua_State* L);
int WorldExplosionParabolic(lua_State* L);
int WorldIsPortalEnabled(lua_State* L);
int WorldEnablePortal(lua_State* L);
int WorldIsAntiPortalEnabled(lua_State* L);
int WorldEnableAntiPortal(lua_State* L);
int WorldDeleteAntiPortal(lua_State* L);
int WorldIsUnderwater(lua_State* L);
int WorldMakeUnderwater(lua_State* L);
int WorldCheckStartGlass(lua_State* L);
int WorldEnableDrawMeshGroup(lua_State* L);
int WorldSetTimeToDeleteMeshGroup(lua_State* L);
int WorldSetCollisionGroupMeshGroup(lua_State* L);
