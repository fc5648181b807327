/*
 * Keeps a zone's waypoint array in step with its link storage and its per-waypoint bit sets.
 * Adding a waypoint grows either the sparse index arrays or the dense matrix by one and regrows
 * the selected, restricted and blocked sets. Removing a waypoint rebuilds the links without it and
 * renumbers later targets down. Position lookups match exactly, while the closest search takes a
 * strict limit. Clear releases portals, links and floors, and CopyTo rebuilds a destination from
 * scratch.
 */
#include "nav/PathfinderZone.h"

#include "core/LogFile.h"
#include "math/AABB.h"
#include "nav/NavGeometry.h"
#include "nav/PathfinderZoneStorage.h"
#include "nav/NavLineBuffer.h"

#include <cfloat>
#include <cstdlib>
#include <cstring>

namespace {

// A fresh set of bits for count waypoints holding the old set's words.
void Regrow(Bitset& set, int count, bool keepBits)
{
    Bitset grown;
    // The new set has room for count bits; the old words are copied in only when keepBits is set,
    // so the blocked set comes back cleared after AddWaypoint.
    grown.Create(count);
    if (keepBits)
        grown.CopyWords(set);
    set.Assign(grown);
}

// Bits i+1 .. n-1 one place down; bit n-1 cleared. Only the bits the set holds.
void ShiftBitsDown(Bitset& set, int i, int n)
{
    // The loop stops at the bits the set actually has words for, so a set shorter than n is never
    // read or written past its end.
    const int limit = set.GetWordCount() * 32;
    for (int j = i; j + 1 < n && j + 1 < limit; j++) {
        if (set.Test(j + 1))
            set.Set(j);
        else
            set.Reset(j);
    }
    // Example: i=2, n=5 moves bits 3 and 4 to 2 and 3 and then clears bit 4, which now lies past
    // the last waypoint.
    if (n - 1 >= 0 && n - 1 < limit)
        set.Reset(n - 1);
}

} // namespace

PathfinderZone::~PathfinderZone()
{
    Clear();
}

int PathfinderZone::AddWaypoint(const Vector3& position)
{
    const int n = waypoints.Count();
    if (IsSparse()) {
        int32_t* first = AllocateZoneArray<int32_t>(n + 1);
        int32_t* count = AllocateZoneArray<int32_t>(n + 1);
        if (n > 0) {
            memcpy(first, firstLink, sizeof(int32_t) * static_cast<size_t>(n));
            memcpy(count, linkCount, sizeof(int32_t) * static_cast<size_t>(n));
        }
        // The new waypoint's empty list starts at linkTotal, after every existing list, which
        // keeps the lists in waypoint order; the link arrays themselves stay unchanged.
        first[n] = linkTotal;
        count[n] = 0;
        free(firstLink);
        free(linkCount);
        firstLink = first;
        linkCount = count;
    } else if (linkCosts) {
        // The matrix grows from n x n to (n+1) x (n+1), with the new row and column set to -1.0
        // (no link). Example with n=2: old entry [1][0] moves from index 2 to 1*3+0=3.
        float* matrix = AllocateZoneArray<float>((n + 1) * (n + 1));
        for (int r = 0; r <= n; r++)
            for (int c = 0; c <= n; c++)
                matrix[r * (n + 1) + c] = (r < n && c < n) ? linkCosts[r * n + c] : -1.0f;
        free(linkCosts);
        linkCosts = matrix;
    }
    waypoints.Push(position);
    Regrow(selectedSet, n + 1, true);
    Regrow(restrictedSet, n + 1, true);
    Regrow(blockedSet, n + 1, false);
    return n;
}

int PathfinderZone::FindWaypoint(const Vector3& position) const
{
    for (int i = 0; i < waypoints.Count(); i++)
        if (waypoints[i] == position)
            return i;
    return -1;
}

void PathfinderZone::RemoveWaypoint(int i)
{
    const int n = waypoints.Count();
    UnselectWaypoint(i);
    waypoints.RemoveAt(i);
    ShiftBitsDown(selectedSet, i, n);
    ShiftBitsDown(restrictedSet, i, n);

    if (IsSparse()) {
        // Links from other waypoints into i are counted, because both they and i's own list
        // disappear; total is therefore the link count after removal.
        int incoming = 0;
        for (int w = 0; w < n; w++)
            if (w != i)
                for (int k = firstLink[w]; k < firstLink[w] + linkCount[w]; k++)
                    if (linkTargets[k] == i)
                        incoming++;
        const int total = linkTotal - linkCount[i] - incoming;
        // When no link survives, the storage is released with FreeLinks instead of building empty
        // arrays.
        if (total <= 0) {
            FreeLinks();
            return;
        }
        float* values = AllocateZoneArray<float>(total);
        int32_t* targets = AllocateZoneArray<int32_t>(total);
        // One first/count entry for each of the n-1 remaining waypoints.
        int32_t* first = AllocateZoneArray<int32_t>(n - 1);
        int32_t* count = AllocateZoneArray<int32_t>(n - 1);
        int copied = 0;
        for (int w = 0, out = 0; w < n; w++) {
            if (w == i)
                continue;
            first[out] = copied;
            count[out] = 0;
            for (int k = firstLink[w]; k < firstLink[w] + linkCount[w]; k++) {
                const int t = linkTargets[k];
                if (t == i)
                    continue;
                // The guard keeps writes inside the total-sized arrays, while copied keeps
                // counting so that a miscount shows up in the check below.
                if (copied < total) {
                    values[copied] = linkCosts[k];
                    // Targets above i drop by one to follow the shifted indices (with i=1, target
                    // 3 becomes 2), and ascending order within each list is kept.
                    targets[copied] = t > i ? t - 1 : t;
                    count[out]++;
                }
                copied++;
            }
            out++;
        }
        if (copied != total)
            gLog.Printf("Alert! Bug in RemoveWaypoint()!");
        ReplaceSparse(values, targets, first, count, total);
    } else if (linkCosts) {
        // The copy skips row i and column i in row-major order, which leaves an (n-1) x (n-1)
        // matrix.
        const int m = n - 1;
        float* matrix = AllocateZoneArray<float>(m * m);
        for (int r = 0, out = 0; r < n; r++) {
            if (r == i)
                continue;
            for (int c = 0; c < n; c++)
                if (c != i)
                    matrix[out++] = linkCosts[r * n + c];
        }
        free(linkCosts);
        linkCosts = matrix;
    }
}

void PathfinderZone::RemoveWaypointAt(const Vector3& position)
{
    const int i = FindWaypoint(position);
    if (i != -1)
        RemoveWaypoint(i);
}

void PathfinderZone::SetWaypointPos(int i, const Vector3& position, bool recalculate)
{
    waypoints[i] = position;
    if (recalculate)
        RecalculateLinks(i);
}

void PathfinderZone::MoveWaypointAt(const Vector3& oldPosition, const Vector3& newPosition, bool recalculate)
{
    const int i = FindWaypoint(oldPosition);
    if (i != -1)
        SetWaypointPos(i, newPosition, recalculate);
}

int PathfinderZone::FindClosestWaypoint(const Vector3& position, float limit) const
{
    int best = -1;
    // Starting at limit means only strictly closer waypoints win, and the strict < keeps the
    // lowest index among equal distances.
    float bestDistance = limit;
    for (int i = 0; i < waypoints.Count(); i++) {
        const float d = Distance(waypoints[i], position);
        if (d < bestDistance) {
            bestDistance = d;
            best = i;
        }
    }
    return best;
}

void PathfinderZone::FindWaypointsInBox(const AABB& box, Array<int>& out) const
{
    for (int i = 0; i < waypoints.Count(); i++)
        if (box.Contains(waypoints[i]))
            out.Push(i);
}

void PathfinderZone::SelectWaypoint(int i)
{
    if (i >= 0)
        selectedSet.Set(i);
}

void PathfinderZone::UnselectWaypoint(int i)
{
    if (i >= 0)
        selectedSet.Reset(i);
}

void PathfinderZone::Clear()
{
    ClearPortals();
    FreeLinks();
    FreeFloors();
    waypoints.Reset(0);
}

void PathfinderZone::CopyTo(PathfinderZone& destination) const
{
    // Copying onto itself returns early, because the destination's Clear would otherwise wipe the
    // source.
    if (&destination == this)
        return;
    destination.Clear();
    const int n = waypoints.Count();
    for (int i = 0; i < n; i++)
        destination.waypoints.Push(waypoints[i]);
    // Only the sparse form carries over; a dense zone is copied without links.
    if (IsSparse()) {
        float* values = AllocateZoneArray<float>(linkTotal);
        int32_t* targets = AllocateZoneArray<int32_t>(linkTotal);
        int32_t* first = AllocateZoneArray<int32_t>(n);
        int32_t* count = AllocateZoneArray<int32_t>(n);
        // With no links, the arrays are still allocated but nothing is copied into them.
        if (linkTotal > 0) {
            memcpy(values, linkCosts, sizeof(float) * static_cast<size_t>(linkTotal));
            memcpy(targets, linkTargets, sizeof(int32_t) * static_cast<size_t>(linkTotal));
        }
        if (n > 0) {
            memcpy(first, firstLink, sizeof(int32_t) * static_cast<size_t>(n));
            memcpy(count, linkCount, sizeof(int32_t) * static_cast<size_t>(n));
        }
        destination.ReplaceSparse(values, targets, first, count, linkTotal);
    }
    destination.restrictedSet.Assign(restrictedSet);
    destination.portalRestrictedSet.Assign(portalRestrictedSet);
    destination.blockedSet.Assign(blockedSet);
    destination.selectedSet.Assign(selectedSet);
    for (PathfinderPortal* portal : zonePortals)
        destination.zonePortals.Push(portal);
    destination.loadedPortalNumbers = loadedPortalNumbers;
    // The portal cost matrix has side k: the number of zone portals, or the count of portal
    // numbers from a Load that have not been resolved yet.
    const int k = zonePortals.Count() > 0 ? zonePortals.Count() : loadedPortalNumbers.Count();
    if (k > 0 && portalCosts) {
        destination.portalCosts = AllocateZoneArray<float>(k * k);
        memcpy(destination.portalCosts, portalCosts, sizeof(float) * static_cast<size_t>(k * k));
    }
}

void PathfinderZone::DebugDraw() const
{
    // Nothing is drawn when no line buffer is installed.
    if (gNavLineBuffer)
        gNavLineBuffer->DrawPathfinderZone(*this);
}
