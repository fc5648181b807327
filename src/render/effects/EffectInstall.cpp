#include "render/effects/EffectInstall.h"

#include "render/effects/Billboard.h"
#include "render/effects/NavDebugDrawing.h"
#include "render/effects/TrailSystem.h"
#include "render/effects/WorldPostPasses.h"
#include "world/EffectMakers.h"
#include "world/Entity.h"

void InstallEffects()
{
    gEffectMakers[ENTITY_BILLBOARD] = MakeBillboard;
    InstallTrailSystem();
    InstallWorldPostPasses();
    InstallNavDebugDrawing();
}
