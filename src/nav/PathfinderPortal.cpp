// A portal record of the .wpm file (after the zone records, one per file
// portal), little-endian:
//
//   i32 p                 number of portal points
//   p x s x i32           the point table, row by row: row r lists the points
//                         as waypoint indices of the zone in slot r; s, the
//                         number of zones the World portal touches, is not
//                         stored; nothing when p x s is 0
//   u8  wide              the wide-portal flag
//
// The count must fit in the bytes left before the table is allocated.

#include "nav/PathfinderPortal.h"

#include "core/Stream.h"
#include "core/StreamValue.h"
#include "nav/NavFileValues.h"
#include "nav/NavGeometry.h"
#include "nav/Pathfinder.h"
#include "world/Portal.h"
#include "world/World.h"
#include "world/Zone.h"

#include <vector>

void PathfinderPortal::Free()
{
    delete[] pointTable;
    pointTable = nullptr;
    pointCount = 0;
}

int PathfinderPortal::SlotCount() const
{
    return worldPortal ? worldPortal->zoneIndices.Count() : 0;
}

int PathfinderPortal::SlotZone(int s) const
{
    return worldPortal->zoneIndices[s];
}

int PathfinderPortal::FindSlot(int zone) const
{
    for (int s = 0; s < SlotCount(); s++)
        if (SlotZone(s) == zone)
            return s;
    return -1;
}

Vector3 PathfinderPortal::Centre() const
{
    return worldPortal->box.GetCenter();
}

int PathfinderPortal::Setup(Pathfinder& pathfinder, int i, float distance)
{
    World& world = *pathfinder.GetWorld();
    Free();
    worldPortal = world.portals[i];
    const int slots = SlotCount();

    // The capture box: the portal's box grown by the thickness to both sides
    // of its plane (a hundredth of it for a floor or ceiling portal).
    AABB box = worldPortal->box;
    if (worldPortal->planeIndex >= 0 && worldPortal->planeIndex < world.planes.Count() &&
        worldPortal->outline.count > 0) {
        const Vector3 normal = world.planes[worldPortal->planeIndex].Normal();
        const float thickness = (normal.x == 0.0f && normal.z == 0.0f) ? distance / 100.0f : distance;
        const Vector3& first = worldPortal->outline.vertices[0];
        box.AddPoint(first + normal * thickness);
        box.AddPoint(first - normal * thickness);
    }

    std::vector<Vector3> positions;
    std::vector<std::vector<int>> rows(slots);
    for (int s = 0; s < slots; s++) {
        PathfinderZone* zone = pathfinder.GetZone(SlotZone(s));
        if (zone == nullptr)
            continue;
        Array<int> inside;
        zone->FindWaypointsInBox(box, inside);
        for (int w : inside) {
            const Vector3 p = *zone->GetWaypointPos(w);
            size_t k = 0;
            while (k < positions.size() && !(positions[k] == p))
                k++;
            if (k < positions.size()) {
                rows[s][k] = w;
                continue;
            }
            positions.push_back(p);
            for (int r = 0; r < slots; r++)
                rows[r].push_back(r == s ? w : -1);
        }
    }

    int added = 0;
    for (int s = 0; s < slots; s++) {
        PathfinderZone* zone = pathfinder.GetZone(SlotZone(s));
        for (size_t k = 0; k < positions.size(); k++) {
            if (rows[s][k] != -1 || zone == nullptr)
                continue;
            rows[s][k] = zone->AddWaypoint(positions[k]);
            zone->SelectWaypoint(rows[s][k]);
            added++;
        }
    }

    pointCount = int32_t(positions.size());
    if (pointCount > 0 && slots > 0) {
        pointTable = new int32_t[size_t(pointCount) * size_t(slots)];
        for (int s = 0; s < slots; s++)
            for (int k = 0; k < pointCount; k++)
                Row(s)[k] = rows[s][k];
    }
    return added;
}

int PathfinderPortal::ClosestPoint(const Vector3& position, const PathfinderZone& zone, int slot) const
{
    // Entries that are no waypoint of the zone (a row of the other zone of a
    // swapped table) are passed over; -1 when none is left.
    const int* row = Row(slot);
    const int count = zone.GetWaypointCount();
    int best = -1;
    float bestDistance = 0.0f;
    for (int k = 0; k < pointCount; k++) {
        if (row[k] < 0 || row[k] >= count)
            continue;
        const float d = Distance(position, *zone.GetWaypointPos(row[k]));
        if (best == -1 || d < bestDistance) {
            bestDistance = d;
            best = row[k];
        }
    }
    return best;
}

bool PathfinderPortal::RowHoldsWaypoints(int slot, const PathfinderZone* zone) const
{
    const int count = zone ? zone->GetWaypointCount() : 0;
    for (int k = 0; k < pointCount; k++)
        if (Row(slot)[k] < 0 || Row(slot)[k] >= count)
            return false;
    return true;
}

bool PathfinderPortal::IsValid(const Pathfinder& pathfinder) const
{
    if (pointCount == 0)
        return true;
    for (int s = 0; s < SlotCount(); s++)
        if (!RowHoldsWaypoints(s, pathfinder.GetZone(SlotZone(s))))
            return false;
    return true;
}

void PathfinderPortal::SetWideFlag(const Pathfinder& pathfinder, int i)
{
    const World& world = *pathfinder.GetWorld();
    const Portal* portal = world.portals[i];
    wide = 0;
    const float wx = portal->box.max.x - portal->box.min.x;
    const float wz = portal->box.max.z - portal->box.min.z;
    if (!(wx > wz))
        return;
    for (int s = 0; s < portal->zoneIndices.Count(); s++) {
        const int z = portal->zoneIndices[s];
        if (z < 0 || z >= world.zones.Count())
            continue;
        const AABB& zoneBox = world.zones[z]->box;
        const float zx = zoneBox.max.x - zoneBox.min.x;
        const float zz = zoneBox.max.z - zoneBox.min.z;
        if (wx / zx > 0.6f)
            wide = 1;
        else if (wz / zz > 0.6f)
            wide = 1;
    }
}

void PathfinderPortal::SwapSlots(int a, int b)
{
    if (pointTable == nullptr)
        return;
    int* rowA = Row(a);
    int* rowB = Row(b);
    for (int k = 0; k < pointCount; k++) {
        const int t = rowA[k];
        rowA[k] = rowB[k];
        rowB[k] = t;
    }
}

bool PathfinderPortal::Load(Stream& stream, World& world, int i)
{
    Free();
    worldPortal = world.portals[i];
    portalIndex = i;
    int32_t count;
    if (!ReadI32(stream, count) || count < 0)
        return false;
    const int64_t entries = int64_t(count) * SlotCount();
    if (entries * 4 > int64_t(BytesRemaining(stream)))
        return false;
    if (entries != 0) {
        pointTable = new int32_t[size_t(entries)];
        pointCount = count;
        if (!ReadI32Array(stream, pointTable, int(entries)))
            return false;
    }
    pointCount = count;
    return ReadU8(stream, wide);
}

bool PathfinderPortal::Save(Stream& stream) const
{
    if (!WriteI32(stream, pointCount))
        return false;
    const int entries = pointCount * SlotCount();
    if (entries != 0 && !WriteI32Array(stream, pointTable, entries))
        return false;
    return WriteU8(stream, wide);
}
