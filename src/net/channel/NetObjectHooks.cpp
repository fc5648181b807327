/*
 * Installs do-nothing default hooks until another set replaces them, and classifies an entity's
 * physics kind through whichever hooks are installed.
 */
#include "net/channel/NetObjectHooks.h"

namespace {

NetObjectHooks gNoObjects;

} // namespace

NetObjectHooks* gNetObjectHooks = &gNoObjects;

uint8_t GetPhysicsKind(Entity* entity)
{
    if (!entity || !gNetObjectHooks->HasObject(entity))
        return kPhysicsNone;
    NetMissileState missile;
    // Missile is checked first, so an object that reports a missile counts as one even when it is
    // a player.
    if (gNetObjectHooks->GetMissile(entity, missile))
        return kPhysicsMissile;
    return gNetObjectHooks->IsPlayer(entity) ? kPhysicsPlayer : kPhysicsRigid;
}
