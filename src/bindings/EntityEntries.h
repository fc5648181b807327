/*
 * Declares the ENTITY entries that are defined in other source files, so that EntityLibrary.cpp
 * can put their addresses into gLibENTITY beside its own. Each one has the Lua C-function shape:
 * it takes the lua_State, reads its arguments from it and returns how many results it pushed. The
 * declarations are grouped by the subsystem whose state they touch: lighting; collisions, ragdolls
 * and network synchronisation; drawing and decals; then the physics objects. lua.h is included
 * inside extern "C" because Lua exposes a C interface.
 */
#pragma once

extern "C" {
#include <lua.h>
}

// ENTITY entries that live beside the library whose state they touch; the
// ENTITY table lists them in its own order.
int EntitySetAmbient(lua_State* L);
// The ENTITY table lists AddLight and ResetLights after ComputeChildMatrix, not next to
// SetAmbient, which comes right after SetScale.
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
// The table lists the synchronisation pair right after EnableNetworkSynchronization, which is the
// reverse of nothing: setter first, getter second.
int EntitySetSynchroString(lua_State* L);
int EntityGetSynchroString(lua_State* L);
// Drawing: the portal visibility test from the renderer's camera.
int EntityPortalVisibilityTest(lua_State* L);
// Drawing, decals, trails and particle children (EntityDrawingEntries.cpp).
int EntityDraw(lua_State* L);
// The spawn entries differ in their empty answer. SpawnStaticDecal answers 0 whenever no decal is
// made. SpawnDecal and SpawnOrientedDecal answer nil without a renderer and 0 when creation fails.
int EntitySpawnStaticDecal(lua_State* L);
int EntitySpawnDecal(lua_State* L);
int EntitySpawnOrientedDecal(lua_State* L);
int EntityUpdateDecal(lua_State* L);
int EntityReloadDecalSystem(lua_State* L);
int EntityAttachTrailToBones(lua_State* L);
int EntityRenderBBox(lua_State* L);
// UpdatePart is registered last in the ENTITY table, after every physics-object entry.
int EntityUpdatePart(lua_State* L);

// Physics objects, in the library's order.
int EntityPO_Exist(lua_State* L);
// Each is registered under its name without the Entity prefix; for example, EntityPO_Exist is
// called by scripts as PO_Exist.
int EntityPO_Create(lua_State* L);
int EntityPO_GetMaxSphereRay(lua_State* L);
int EntityPO_Remove(lua_State* L);
int EntityPO_Activate(lua_State* L);
int EntityPO_IsActive(lua_State* L);
int EntityPO_Enable(lua_State* L);
int EntityPO_IsEnabled(lua_State* L);
int EntityPO_Move(lua_State* L);
int EntityPO_SetMonsterMovementConst(lua_State* L);
int EntityPO_Rotate(lua_State* L);
int EntityPO_SetSightParams(lua_State* L);
int EntityPO_GetPawnFloorPos(lua_State* L);
int EntityPO_GetPawnHeadPos(lua_State* L);
int EntityPO_SetPawnHeadPos(lua_State* L);
int EntityPO_Hit(lua_State* L);
int EntityPO_AccumulateRotation(lua_State* L);
int EntityPO_Impulse(lua_State* L);
int EntityPO_EnableGravity(lua_State* L);
int EntityPO_SetGravity(lua_State* L);
int EntityPO_EnableSpeedDamping(lua_State* L);
int EntityPO_MaintainLinearMovement(lua_State* L);
int EntityPO_MaintainPosition(lua_State* L);
int EntityPO_MaintainVelocity(lua_State* L);
int EntityPO_MaintainAngularVelocity(lua_State* L);
int EntityPO_SetAsTransporter(lua_State* L);
int EntityPO_SetFreedomOfRotation(lua_State* L);
int EntityPO_SetFriction(lua_State* L);
int EntityPO_SetMass(lua_State* L);
int EntityPO_GetMass(lua_State* L);
int EntityPO_ScaleInertiaTensor(lua_State* L);
int EntityPO_SetHardDeactivator(lua_State* L);
int EntityPO_SetRestitution(lua_State* L);
int EntityPO_SetMonsterType(lua_State* L);
int EntityPO_GetCollisionGroup(lua_State* L);
int EntityPO_SetCollisionGroup(lua_State* L);
int EntityPO_SetLinearDamping(lua_State* L);
int EntityPO_SetAngularDamping(lua_State* L);
int EntityPO_GetLinearDamping(lua_State* L);
int EntityPO_GetAngularDamping(lua_State* L);
int EntityPO_SetFlying(lua_State* L);
int EntityPO_SetPlayerFlying(lua_State* L);
int EntityPO_SetEntitySteered(lua_State* L);
int EntityPO_SetMovedByExplosions(lua_State* L);
int EntityPO_SetPinned(lua_State* L);
int EntityPO_IsPinned(lua_State* L);
int EntityPO_IsFlying(lua_State* L);
int EntityPO_IsOnFloor(lua_State* L);
int EntityPO_AddAction(lua_State* L);
int EntityPO_RemoveAction(lua_State* L);
int EntityPO_GetAction(lua_State* L);
int EntityPO_SetAction(lua_State* L);
int EntityPO_IsActionState(lua_State* L);
int EntityPO_MoveCenterOfMass(lua_State* L);
int EntityPO_GetPhysicsBody(lua_State* L);
int EntityPO_LineTrace(lua_State* L);
int EntityPO_SetPlayerShocked(lua_State* L);
int EntityPO_GetType(lua_State* L);
int EntityPO_JumpedInLastAction(lua_State* L);
int EntityPO_IsFixed(lua_State* L);
int EntityPO_SetGrenade(lua_State* L);
int EntityPO_SetMissile(lua_State* L);
int EntityPO_IsOnLadder(lua_State* L);
int EntityPO_HideFromPrediction(lua_State* L);
