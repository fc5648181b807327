// Placeholder bodies of the portal-side operations until the portal records exist.
#include "nav/PathfinderZone.h"

#include <cfloat>
#include <cstdlib>

void PathfinderZone::ClearPortals()
{
    free(portalCosts);
    portalCosts = nullptr;
    portalRestrictedSet.Free();
    zonePortals.Reset(0);
    loadedPortalNumbers.Reset(0);
}
// Building does nothing, so portalCosts and the portal lists stay as they were.
void PathfinderZone::BuildPortalCosts(const Array<PathfinderPortal*>&, const Array<int>&) {}
// Every query reports no passage: FLT_MAX and a null portal.
PathfinderPortal* PathfinderZone::GetPortalCost(const PathfinderPortal*, int, float& cost, bool) const { cost = FLT_MAX; return nullptr; }
void PathfinderZone::SortPortalsByDistance(const Vector3&, Array<PathfinderPortal*>&) const {}
// Succeeds without touching loadedPortalNumbers or zonePortals.
bool PathfinderZone::ResolvePortals(PathfinderPortal*, int) { return true; }
// Every index gets portal number 0.
int32_t PathfinderZone::PortalNumber(const PathfinderPortal*, int) const { return 0; }
