// The level's two spherical blasts.
#include "physics/HavokWorld.h"

// Every argument is cast to void, so a call leaves the world as it was; MultiplayerExplosion below
// does the same, and differs only by its added upFactor parameter.
void HavokWorld::Explosion2(const Vector3& position, float strength, float radius, int ownerClient, int userValue,
                            float damage)
{
    (void)position, (void)strength, (void)radius, (void)ownerClient, (void)userValue, (void)damage;
}

void HavokWorld::MultiplayerExplosion(const Vector3& position, float strength, float radius, int ownerClient,
                                      int userValue, float damage, float upFactor)
{
    (void)position, (void)strength, (void)radius, (void)ownerClient, (void)userValue, (void)damage, (void)upFactor;
}
