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

// WORLD entries over the level's portals, zones and presentation settings
// (WorldQueryEntries.cpp). Those that steer the camera or the post effects
// of a renderer find none on the server and only read their arguments.
int WorldSetGameVisible(lua_State* L);
int WorldSetupWater(lua_State* L);
int WorldSetupSky(lua_State* L);
int WorldSetFarClipDist(lua_State* L);
int WorldUseSwitchZones(lua_State* L);
int WorldEnableOcclude(lua_State* L);
int WorldCreateEnabledAntiPortalFromClosedConvexMesh(lua_State* L);
int WorldSetDynamicSpecular(lua_State* L);
int WorldEnumeratePortals(lua_State* L);
int WorldEnumerateAntiPortals(lua_State* L);
int WorldEnableGhostsFX(lua_State* L);
int WorldEnableDemonFX(lua_State* L);
int WorldEnableSuperDemonFX(lua_State* L);
int WorldSetRenderTarget(lua_State* L);
int WorldDemonFXParams(lua_State* L);
int WorldBloomFXParams(lua_State* L);
int WorldDemonFXWarp(lua_State* L);
int WorldSetDrawDynLights(lua_State* L);
int WorldEnableOccludeAntiPortals(lua_State* L);
