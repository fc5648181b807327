/*
 * Registers every effect maker in one call. The billboard maker goes straight into the World
 * factory's table, then the trail, decal, particle, world post pass, navigation debug drawing and
 * script hook installers run in that order.
 */
#include "render/effects/EffectInstall.h"

#include "render/effects/Billboard.h"
#include "render/effects/DecalSystem.h"
#include "render/effects/EffectScriptHooksInstall.h"
#include "render/effects/NavDebugDrawing.h"
#include "render/effects/ParticleSystem.h"
#include "render/effects/TrailSystem.h"
#include "render/effects/WorldPostPasses.h"
#include "world/EffectMakers.h"
#include "world/Entity.h"

void InstallEffects()
{
    gEffectMakers[ENTITY_BILLBOARD] = MakeBillboard;
    InstallTrailSystem();
    InstallDecalSystem();
    InstallParticleSystem();
    InstallWorldPostPasses();
    InstallNavDebugDrawing();
    InstallEffectScriptHooks();
}
