#pragma once

extern "C" {
#include <lua.h>
}

class Model;
class Script;

// The Model at the argument position; null for a missing entity or one of
// another type.
Model* MdlModelArg(Script& script, int position);

// MDL entries over a Model's animations and looks (MdlAnimationEntries.cpp)
// and over its joints and gibs (MdlJointEntries.cpp); the MDL table in
// MdlLibrary.cpp lists them in its own order.
int MdlSetAnim(lua_State* L);
int MdlLoadAnim(lua_State* L);
int MdlGetAnim(lua_State* L);
int MdlGetAnimLength(lua_State* L);
int MdlGetAnimTime(lua_State* L);
int MdlSetAnimTime(lua_State* L);
int MdlSetAnimTimeScale(lua_State* L);
int MdlGetAnimTimeScale(lua_State* L);
int MdlSetAnimMovementCurve(lua_State* L);
int MdlGetAnimMovement(lua_State* L);
int MdlResetFrame(lua_State* L);
int MdlSetMaterialSpecular(lua_State* L);
int MdlSetBlendAlpha(lua_State* L);
int MdlSetMaterialRefractFresnel(lua_State* L);
int MdlSetMeshVisibility(lua_State* L);
int MdlSetMeshLighting(lua_State* L);
int MdlSetTexture(lua_State* L);
int MdlSetTexturesPriority(lua_State* L);
int MdlEnableNormalMaps(lua_State* L);
int MdlSetMaterial(lua_State* L);
int MdlSetWaterImpact(lua_State* L);
int MdlUpdateWaterImpact(lua_State* L);
int MdlResetMaterialSpecular(lua_State* L);
int MdlDrawJointNames(lua_State* L);
int MdlCreateShadowMap(lua_State* L);

int MdlMakeGib(lua_State* L);
int MdlIsRagdoll(lua_State* L);
int MdlGetJointIndex(lua_State* L);
int MdlGetJointPos(lua_State* L);
int MdlGetJointRotation(lua_State* L);
int MdlTransformPointByJoint(lua_State* L);
int MdlApplyJointRotation(lua_State* L);
int MdlGetClosestJoint(lua_State* L);
int MdlGetJointName(lua_State* L);
