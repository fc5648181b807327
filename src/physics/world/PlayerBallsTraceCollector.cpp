/*
 * Widens the trace filter: bodies without the no-trace property pass, and no-trace bodies pass
 * only when their owner entity's physics object is a player.
 */
#include "physics/world/PlayerBallsTraceCollector.h"

#include "physics/kit/KitBody.h"
#include "physics/world/PhysicsObjectHooks.h"
#include "world/Entity.h"

bool PlayerBallsTraceCollector::Accepts(KitBody* candidate)
{
    if (candidate->GetProperty(KIT_PROPERTY_NO_TRACE) == 0)
        return true;
    Entity* e = candidate->GetPropertyPointer<Entity>(KIT_PROPERTY_OWNER);
    return e && e->physicsObject && PhysicsObjectHooks::GetInstance()->IsPlayer(e->physicsObject);
}
