#include "render/effects/EffectInstall.h"

#include "render/effects/Billboard.h"
#include "world/EffectMakers.h"
#include "world/Entity.h"

void InstallEffects()
{
    gEffectMakers[ENTITY_BILLBOARD] = MakeBillboard;
}
