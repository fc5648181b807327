/*
 * Editing operations on a pathfinder zone's selected waypoints: moving, scaling, copying,
 * deleting, handing them to the zone that contains them, marking them restricted, and linking or
 * unlinking selected pairs by distance. Links are held either as a dense n×n cost matrix with -1
 * for no link, or in a sparse form of per-waypoint first/count ranges into shared cost and target
 * arrays. LinkSelected handles both forms and rebuilds the sparse arrays whole. RemoveBlockedLinks
 * tests each linked selected pair against the world meshes of one World zone.
 */
#include "nav/PathfinderZone.h"

#include "nav/NavGeometry.h"
#include "nav/PathfinderZoneStorage.h"
#include "world/Entity.h"
#include "world/World.h"
#include "world/WorldMesh.h"
#include "world/Zone.h"

#include <cfloat>
#include <cstring>

void PathfinderZone::MoveSelected(const Vector3& offset)
{
    for (int i = 0; i < waypoints.Count(); i++)
        if (IsSelected(i))
            waypoints[i] += offset;
}

void PathfinderZone::ScaleSelected(const Vector3& centre, float factor)
{
    // Example: with centre (0,0,0) and factor 2, waypoint (1,2,0) becomes (2,4,0); factor 1 leaves
    // every position unchanged.
    for (int i = 0; i < waypoints.Count(); i++)
        if (IsSelected(i))
            waypoints[i] = centre + (waypoints[i] - centre) * factor;
}

void PathfinderZone::CopySelected(const Vector3& offset)
{
    Array<int> copies;
    // n is fixed before the loop, so the copies that AddWaypoint appends are not copied again.
    const int n = waypoints.Count();
    for (int i = 0; i < n; i++)
        if (IsSelected(i))
            copies.Push(AddWaypoint(waypoints[i] + offset));
    // Afterwards only the new copies are selected, so a following MoveSelected moves the copies
    // and not the originals.
    selectedSet.ClearAll();
    for (int i : copies)
        selectedSet.Set(i);
}

void PathfinderZone::DeleteSelected()
{
    // From the top down: a removal renumbers only the waypoints above it.
    for (int i = waypoints.Count() - 1; i >= 0; i--)
        if (IsSelected(i))
            RemoveWaypoint(i);
}

void PathfinderZone::MoveSelectedToOwnZones(const World& world, PathfinderZone* zones, int zoneCount)
{
    // Each pass moves at most one waypoint and then scans again from the top; the loop ends after
    // a pass that moves none.
    bool moved = true;
    while (moved) {
        moved = false;
        for (int i = waypoints.Count() - 1; i >= 0 && !moved; i--) {
            if (!IsSelected(i))
                continue;
            // A World zone the pathfinder has no graph for is no zone.
            const int z = world.FindZoneAt(waypoints[i]);
            // A waypoint stays where it is when its World zone is negative, past the pathfinder's
            // zones, or this zone itself.
            if (z < 0 || z >= zoneCount || &zones[z] == this)
                continue;
            // Only the position is passed to the other zone's AddWaypoint.
            zones[z].AddWaypoint(waypoints[i]);
            RemoveWaypoint(i);
            moved = true;
        }
    }
}

void PathfinderZone::RecalculateSelected()
{
    for (int i = 0; i < waypoints.Count(); i++)
        if (IsSelected(i))
            RecalculateLinks(i);
}

void PathfinderZone::MarkSelected()
{
    for (int i = 0; i < waypoints.Count(); i++)
        if (IsSelected(i))
            restrictedSet.Set(i);
}

void PathfinderZone::UnmarkSelected()
{
    for (int i = 0; i < waypoints.Count(); i++)
        if (IsSelected(i))
            restrictedSet.Reset(i);
}

// create: links may be made where none are; update: existing links may be
// changed. A pair that passes both gates gets a link exactly when its
// distance lies within [minimum, maximum]; a pair that does not keeps what
// it had. In the sparse form a selected waypoint keeps a link to an
// unselected one only while that one links back.
void PathfinderZone::LinkSelected(float minimum, float maximum, bool create, bool update)
{
    const int n = waypoints.Count();
    // A zone with waypoints but no link storage gets empty sparse storage first; with no waypoints
    // there is nothing to link, so the call returns.
    if (n > 0 && !linkCosts)
        CreateEmptySparse();
    if (!linkCosts)
        return;
    if (!IsSparse()) {
        for (int i = 0; i < n; i++) {
            if (!IsSelected(i))
                continue;
            for (int j = 0; j < n; j++) {
                if (!IsSelected(j))
                    continue;
                float& e = linkCosts[i * n + j];
                // In the dense matrix, -1 marks a missing link.
                const bool existing = e != -1.0f;
                // Example: ConnectSelected (create, no update) computes only pairs that have no
                // link; DisconnectSelected (update, no create) computes only existing ones.
                if ((create || existing) && (update || !existing)) {
                    const float d = LinkLength(i, j);
                    e = (minimum <= d && d <= maximum) ? d : -1.0f;
                }
            }
        }
        return;
    }
    Array<float> values;
    Array<int32_t> targets;
    // first and count are rebuilt for every waypoint and handed to ReplaceSparse together with the
    // new arrays.
    int32_t* first = AllocateZoneArray<int32_t>(n);
    int32_t* count = AllocateZoneArray<int32_t>(n);
    for (int i = 0; i < n; i++) {
        first[i] = targets.Count();
        if (!IsSelected(i)) {
            // An unselected waypoint copies its links and values unchanged.
            for (int k = firstLink[i]; k < firstLink[i] + linkCount[i]; k++) {
                values.Push(linkCosts[k]);
                targets.Push(linkTargets[k]);
            }
        } else {
            for (int j = 0; j < n; j++) {
                const float d = LinkLength(i, j);
                // A link toward an unselected waypoint is kept only if that waypoint links back,
                // and its value becomes the current distance instead of the stored cost.
                if (!IsSelected(j)) {
                    if (HasLink(j, i)) {
                        values.Push(d);
                        targets.Push(j);
                    }
                    continue;
                }
                const bool existing = HasLink(i, j);
                if ((create || existing) && (update || !existing)) {
                    if (minimum <= d && d <= maximum) {
                        values.Push(d);
                        targets.Push(j);
                    }
                } else if (existing) {
                    // A pair that fails the gates keeps its old link with its stored value.
                    for (int k = firstLink[i]; k < firstLink[i] + linkCount[i]; k++) {
                        if (linkTargets[k] == j) {
                            values.Push(linkCosts[k]);
                            targets.Push(j);
                        }
                    }
                }
            }
        }
        // Example: if waypoint 0 emitted 2 links and waypoint 1 emits 3, then first[1] is 2 and
        // count[1] is 3.
        count[i] = targets.Count() - first[i];
    }
    const int total = targets.Count();
    float* newValues = AllocateZoneArray<float>(total);
    int32_t* newTargets = AllocateZoneArray<int32_t>(total);
    // When no links remain, both copies are skipped.
    if (total > 0) {
        memcpy(newValues, values.Data(), sizeof(float) * static_cast<size_t>(total));
        memcpy(newTargets, targets.Data(), sizeof(int32_t) * static_cast<size_t>(total));
    }
    ReplaceSparse(newValues, newTargets, first, count, total);
}

void PathfinderZone::ConnectSelected()
{
    // With a minimum of -0.1, zero-length pairs qualify, and FLT_MAX accepts any distance, so
    // every selected pair that has no link gets one.
    LinkSelected(-0.1f, FLT_MAX, true, false);
}

void PathfinderZone::DisconnectSelected()
{
    // A minimum of 1 above a maximum of 0 lets no distance through, so every existing link between
    // selected waypoints is dropped.
    LinkSelected(1.0f, 0.0f, false, true);
}

void PathfinderZone::RemoveBlockedLinks(const World& world, int worldZone)
{
    const int n = waypoints.Count();
    for (int a = 0; a < n; a++) {
        if (!IsSelected(a))
            continue;
        // Only links between two selected waypoints are tested, and each direction is tested on
        // its own.
        for (int b = 0; b < n; b++)
            if (b != a && IsSelected(b) && HasLink(a, b)
                && IsSegmentBlocked(waypoints[a], waypoints[b], world, worldZone))
                RemoveLink(a, b);
    }
}

bool PathfinderZone::IsSegmentBlocked(const Vector3& from, const Vector3& to, const World& world,
                                      int worldZone) const
{
    // A World zone index out of range blocks nothing.
    if (worldZone < 0 || worldZone >= world.zones.Count())
        return false;
    const Zone& zone = *world.zones[worldZone];
    Vector3 direction = to - from;
    direction.Normalize();
    const Ray ray(from, direction);
    const float length = Distance(from, to);
    for (Entity* e = zone.firstMember; e; e = zone.GetNextEntity(e)) {
        const WorldMesh* mesh = e->AsWorldMesh();
        // The ray is tested against the entity's world box before the mesh itself is tested.
        if (mesh && ray.IntersectsAABB(e->worldBox) && MeshBlocksSegment(*mesh, ray, length))
            return true;
    }
    return false;
}
