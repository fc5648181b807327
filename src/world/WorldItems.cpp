// Items blown into parts, damaged items and gibs.
#include "world/World.h"

int World::ExplodeItem(Entity* item, const char* package, float strength, float radius, float lifetime, float scale,
                       bool ownGroup, const char* reportName, const Vector3& centreOffset)
{
    (void)item, (void)package, (void)strength, (void)radius, (void)lifetime, (void)scale, (void)ownGroup;
    (void)reportName, (void)centreOffset;
    return 0;
}

WorldMesh* World::DamageItem(Entity* item, const char* fileName, const char* entityName)
{
    (void)item, (void)fileName, (void)entityName;
    return nullptr;
}

Entity* World::MakeGib(Entity* model, const char* gibFile, int ragdollArgument, const char* jointName)
{
    (void)model, (void)gibFile, (void)ragdollArgument, (void)jointName;
    return nullptr;
}
