// The level's two spherical blasts.
#include "physics/world/HavokWorld.h"

#include "physics/blasts/HavokWorldExplosion.h"

namespace {

// Each operation numbers its own blasts for the life of the process.
int gExplosion2Serial = 0;
int gMultiplayerExplosionSerial = 0;

// Objects, messages, glass, mesh groups and ragdolls, in that order; a
// handler that releases the level ends the blast where it stands.
void RunBlast(HavokWorld& level, const ExplosionBlast& blast)
{
    const ExplosionLevelWatch watch(level);
    Entity* const ownerPlayer = ExplosionOwnerPlayer(level, blast);
    if (!watch.LevelAlive())
        return;
    ExplosionHitLease lease;
    ExplosionObjectPass(level, blast, ownerPlayer, lease.Hits());
    if (!ExplosionMessageStep(level, blast, lease.Hits(), watch))
        return;
    if (!ExplosionGlassPass(level, blast, watch))
        return;
    if (!ExplosionMeshGroupPass(level, blast, watch))
        return;
    ExplosionRagdollPass(level, blast, watch);
}

ExplosionBlast MakeBlast(const Vector3& position, float strength, float radius, int ownerClient, int userValue,
                         float damage)
{
    ExplosionBlast blast;
    blast.position = position;
    blast.strength = strength;
    blast.radius = radius;
    blast.ownerClient = ownerClient;
    blast.userValue = userValue;
    blast.damage = damage;
    return blast;
}

} // namespace

void HavokWorld::Explosion2(const Vector3& position, float strength, float radius, int ownerClient, int userValue,
                            float damage)
{
    ExplosionBlast blast = MakeBlast(position, strength, radius, ownerClient, userValue, damage);
    blast.serial = ++gExplosion2Serial;
    RunBlast(*this, blast);
}

void HavokWorld::MultiplayerExplosion(const Vector3& position, float strength, float radius, int ownerClient,
                                      int userValue, float damage, float upFactor)
{
    ExplosionBlast blast = MakeBlast(position, strength, radius, ownerClient, userValue, damage);
    blast.upFactor = upFactor;
    blast.multiplayer = true;
    blast.serial = ++gMultiplayerExplosionSerial;
    RunBlast(*this, blast);
}
