/*
 * Keeps the portals a zone touches, a k by k crossing-cost matrix between them, and a bitset of
 * pairs found by the flagged search. BuildPortalCosts fills both from path searches between portal
 * rows. GetPortalCost reads them. ResolvePortals turns portal numbers left by loading into
 * pointers into the level's portal array. PortalNumber converts back for saving.
 */
#include "nav/PathfinderZone.h"

#include "nav/NavGeometry.h"
#include "nav/PathfinderPortal.h"
#include "nav/PathfinderZoneStorage.h"

#include <cfloat>
#include <cstdlib>

namespace {

// A row the searches can start from or aim at: a slot of the portal whose
// entries are all waypoints of the zone.
bool UsableRow(const PathfinderPortal& portal, int slot, const PathfinderZone& zone)
{
    return portal.pointCount > 0 && slot >= 0 && slot < portal.SlotCount() && portal.RowHoldsWaypoints(slot, &zone);
}

} // namespace

void PathfinderZone::ClearPortals()
{
    // Frees the costs and pair bits and empties both portal lists, so no stale matrix outlives its
    // list.
    free(portalCosts);
    portalCosts = nullptr;
    portalRestrictedSet.Free();
    zonePortals.Reset(0);
    loadedPortalNumbers.Reset(0);
}

void PathfinderZone::BuildPortalCosts(const Array<PathfinderPortal*>& portals, const Array<int>& slots)
{
    ClearPortals();
    for (PathfinderPortal* portal : portals)
        zonePortals.Push(portal);
    // The matrix index is from * k + to; slots must hold a slot for each of the k portals.
    const int k = zonePortals.Count();
    portalCosts = AllocateZoneArray<float>(k * k);
    portalRestrictedSet.Create(k * k);
    PointList scratch;
    for (int a = 0; a < k; a++) {
        for (int b = 0; b < k; b++) {
            float& cost = portalCosts[a * k + b];
            // The diagonal and any pair without a usable row keep FLT_MAX, meaning no passage.
            cost = FLT_MAX;
            if (a == b)
                continue;
            const PathfinderPortal& from = *zonePortals[a];
            const PathfinderPortal& to = *zonePortals[b];
            if (!UsableRow(from, slots[a], *this) || !UsableRow(to, slots[b], *this))
                continue;
            // The search starts from the first entry of the from row and aims at any point of the
            // to row.
            const int start = from.Row(slots[a])[0];
            cost = FindPath(start, to.Row(slots[b]), to.pointCount, PathfinderHeuristic, scratch, false, nullptr,
                            FLT_MAX);
            // A second search with its flag set decides the pair bit: the bit is set only when
            // that search also finds a path.
            if (FindPath(start, to.Row(slots[b]), to.pointCount, PathfinderHeuristic, scratch, true, nullptr,
                         FLT_MAX)
                != FLT_MAX)
                portalRestrictedSet.Set(a * k + b);
            // The scratch path is emptied before the next pair's searches.
            scratch.Reset(0);
        }
    }
}

PathfinderPortal* PathfinderZone::GetPortalCost(const PathfinderPortal* from, int slot, float& cost,
                                                bool restrictedOnly) const
{
    const int k = zonePortals.Count();
    const int f = zonePortals.Find(const_cast<PathfinderPortal*>(from));
    // A portal this zone does not have, or no such slot: no passage.
    if (f < 0 || slot < 0 || slot >= k || !portalCosts) {
        cost = FLT_MAX;
        return nullptr;
    }
    // The slot names the target portal's position in zonePortals, so the entry is row f, column
    // slot.
    const int bit = f * k + slot;
    // When restrictedOnly is asked for, a pair without its bit reads as no passage, but the target
    // portal is still returned.
    if (restrictedOnly && !HasBit(portalRestrictedSet, bit))
        cost = FLT_MAX;
    else
        cost = portalCosts[bit];
    return zonePortals[slot];
}

void PathfinderZone::SortPortalsByDistance(const Vector3& position, Array<PathfinderPortal*>& out) const
{
    Array<PathfinderPortal*> left;
    for (PathfinderPortal* portal : zonePortals)
        if (portal->pointCount > 0)
            left.Push(portal);
    // Selection by repeated nearest: each pass takes the closest remaining portal, so the cost is
    // quadratic in k.
    while (left.Count() > 0) {
        int nearest = 0;
        float best = Distance(left[0]->Centre(), position);
        for (int i = 1; i < left.Count(); i++) {
            const float d = Distance(left[i]->Centre(), position);
            if (d < best) {
                best = d;
                nearest = i;
            }
        }
        out.Push(left[nearest]);
        left.RemoveAtSwap(nearest);
    }
}

bool PathfinderZone::ResolvePortals(PathfinderPortal* portals, int portalCount)
{
    // The loaded numbers are moved out, so a second call finds no numbers and leaves an empty
    // portal list.
    Array<int32_t> numbers = std::move(loadedPortalNumbers);
    zonePortals.Reset(0);
    for (int32_t number : numbers) {
        if (number < 0 || number >= portalCount) {
            // One bad number drops every portal of the zone, including the cost matrix.
            ClearPortals();
            return false;
        }
        zonePortals.Push(&portals[number]);
    }
    return true;
}

int32_t PathfinderZone::PortalNumber(const PathfinderPortal* portals, int i) const
{
    // Pointer difference: zonePortals[i] must point into the same portals array.
    return int32_t(zonePortals[i] - portals);
}
