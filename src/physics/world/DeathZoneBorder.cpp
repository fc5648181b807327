/*
 * Reports a body that crossed the kit world's border to scripts, resets its owner's death-zone
 * test, and queues the body on the owning HavokWorld.
 */
#include "physics/world/DeathZoneBorder.h"

#include "physics/world/HavokWorld.h"
#include "physics/kit/KitBody.h"
#include "script/Script.h"
#include "world/Entity.h"

void DeathZoneBorder::BodyLeftBorder(KitBody* body)
{
    if (Entity* entity = body->GetPropertyPointer<Entity>(KIT_PROPERTY_OWNER)) {
        Vector3 p = body->GetPosition();
        gScript.SendGameMessage("IN_DEATH_ZONE", "%e,%f,%f,%f,%s", entity, static_cast<double>(p.x),
                                static_cast<double>(p.y), static_cast<double>(p.z), "havok2");
        // The script may have deleted the body with its entity.
        if (KitBody::IsLive(body) && body->GetPropertyPointer<Entity>(KIT_PROPERTY_OWNER) == entity)
            entity->deathZoneTest = 0;
    }
    // The body is queued, not removed here: AfterStep drains the queue, and a body the script
    // deleted is skipped.
    if (KitBody::IsLive(body))
        world->QueueRemoval(body);
}
