/*
 * Routes a region phantom's overlap starts and stops through one process-wide handler. By default
 * that handler sends REGION_ENTERED or REGION_LEFT with the region and the other body's owner
 * entity.
 */
#include "physics/world/RegionPhantom.h"

#include "physics/kit/KitBody.h"
#include "script/Script.h"

namespace {

// Static storage, so one handler serves every region.
RegionPhantom::EventHandler gRegionEventHandler = &RegionPhantom::SendRegionMessage;

} // namespace

void RegionPhantom::SetEventHandler(EventHandler handler)
{
    // A null handler restores the default, so Report never calls through a null pointer.
    gRegionEventHandler = handler ? handler : &RegionPhantom::SendRegionMessage;
}

void RegionPhantom::SendRegionMessage(Entity* region, bool entered, Entity* other)
{
    gScript.SendGameMessage(entered ? "REGION_ENTERED" : "REGION_LEFT", "%e,%e", region, other);
}

void RegionPhantom::Report(KitBody* other, bool entered)
{
    // Other phantoms and fixed geometry never enter a region.
    if (!other || other->GetPhantomListener() || other->IsFixed())
        return;
    gRegionEventHandler(region, entered, other->GetPropertyPointer<Entity>(KIT_PROPERTY_OWNER));
}

void RegionPhantom::OverlapStarted(KitBody* phantom, KitBody* other)
{
    (void)phantom;
    Report(other, true);
}

void RegionPhantom::OverlapStopped(KitBody* phantom, KitBody* other)
{
    (void)phantom;
    Report(other, false);
}
