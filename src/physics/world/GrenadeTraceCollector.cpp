/*
 * Grenade-trace filter: trace exclusion, a world-mesh flag pair, then filter groups, with group 6
 * left to the constructor.
 */
#include "physics/world/GrenadeTraceCollector.h"

#include "physics/kit/KitBody.h"
#include "world/Entity.h"

bool GrenadeTraceCollector::Accepts(KitBody* candidate)
{
    if (candidate->GetProperty(KIT_PROPERTY_NO_TRACE) != 0)
        return false;
    Entity* e = candidate->GetPropertyPointer<Entity>(KIT_PROPERTY_OWNER);
    // Skipped only when both flag bits are set; either bit alone falls through to the group test.
    if (e && e->type == ENTITY_WORLDMESH && (e->flags & 0x400000) && (e->flags & 0x8000000))
        return false;
    switch (candidate->GetFilterInfo()) {
    case 2: case 4: case 5: case 7: case 8: case 9: case 22: case 23: case 25: case 27: case 30:
        return false;
    case 6:
        return !ignoreGroup6;
    default:
        return true;
    }
}
