#include "render/visibility/ZoneVisibility.h"

#include "render/visibility/PlaneList.h"
#include "world/Portal.h"
#include "world/World.h"
#include "world/Zone.h"

namespace {

constexpr float kSplitEpsilon = 0.001f;

bool IsZoneIndex(const World& world, int index)
{
    return index >= 0 && index < world.zones.Count();
}

// The first zone of the portal's list other than zone `from`; -1 when the
// portal leads nowhere else (or to no zone the World has).
int FirstOtherZone(const World& world, const Portal& portal, int from)
{
    for (int index : portal.zoneIndices)
        if (index != from)
            return IsZoneIndex(world, index) ? index : -1;
    return -1;
}

int LastOtherZone(const World& world, const Portal& portal, int from)
{
    for (int i = portal.zoneIndices.Count() - 1; i >= 0; i--)
        if (portal.zoneIndices[i] != from)
            return IsZoneIndex(world, portal.zoneIndices[i]) ? portal.zoneIndices[i] : -1;
    return -1;
}

// The anti-penumbra's planes face outwards when the target's winding has the
// source in front of it; a portal's outline may run either way.
void FaceSource(const World& world, const Portal& target, const Vector3& sourceCentre, ConvexPolygon& polygon)
{
    if (target.planeIndex >= 0 && target.planeIndex < world.planes.Count() &&
        world.planes[target.planeIndex].Distance(sourceCentre) < 0.0f)
        polygon.Reverse();
}

// Clips the polygon by every plane in turn, keeping what lies behind; false
// when nothing is left.
bool ClipBehindPlanes(ConvexPolygon& polygon, const Array<Plane*>& planes)
{
    ConvexPolygon front, back;
    for (const Plane* plane : planes) {
        const int result = polygon.Split(*plane, front, back, kSplitEpsilon);
        if (result == ConvexPolygon::SplitBack)
            continue;
        if (result == ConvexPolygon::SplitFront)
            return false;
        polygon = back;
    }
    return polygon.count > 0;
}

}  // namespace

void BuildZoneVisibility(World& world)
{
    for (int z = 0; z < world.zones.Count(); z++)
        BuildZoneVisibilityFrom(world, z);
}

void BuildZoneVisibilityFrom(World& world, int z)
{
    if (!IsZoneIndex(world, z))
        return;
    Zone* source = world.zones[z];
    source->visibleZones.Push(source);
    // Neighbours are seen whatever their portals' switches say.
    for (Portal* p : source->portals) {
        const int other = FirstOtherZone(world, *p, z);
        if (other < 0)
            continue;
        Zone* neighbour = world.zones[other];
        source->visibleZones.PushUnique(neighbour);
        for (Portal* q : neighbour->portals) {
            if (q->planeIndex == p->planeIndex)
                continue;
            const int far = FirstOtherZone(world, *q, other);
            if (far < 0)
                continue;
            ConvexPolygon target = q->outline;
            FaceSource(world, *q, p->box.GetCenter(), target);
            PlaneList antiPenumbra;
            BuildAntiPenumbra(*p, target, antiPenumbra);
            ExtendZoneVisibility(world, z, *p, antiPenumbra, far, *q, 1);
        }
    }
}

void BuildAntiPenumbra(const Portal& source, const ConvexPolygon& target, Array<Plane*>& out)
{
    const Vector3 centre = source.box.GetCenter();
    const int n = target.count;
    for (int i = 0; i < n; i++) {
        const Vector3& a = target.vertices[i];
        const Vector3& b = target.vertices[(i + 1) % n];
        const Plane through = Plane::FromPoints(centre, a, b);
        // The source vertex furthest behind the plane through the source's
        // centre and the edge: the separating plane passes through it.
        float best = 1e7f;
        Vector3 pivot(0.0f, 0.0f, 0.0f);
        for (int k = 0; k < source.outline.count; k++) {
            const float d = through.Distance(source.outline.vertices[k]);
            if (d < best) {
                best = d;
                pivot = source.outline.vertices[k];
            }
        }
        out.Push(new Plane(Plane::FromPoints(a, b, pivot)));
    }
}

void ExtendZoneVisibility(World& world, int z, const Portal& source, const Array<Plane*>& antiPenumbra, int cur,
                          const Portal& entered, int depth)
{
    if (!IsZoneIndex(world, z) || !IsZoneIndex(world, cur))
        return;
    world.zones[z]->visibleZones.PushUnique(world.zones[cur]);
    // A line of sight crosses each portal once at most; a longer chain only
    // comes from degenerate portal geometry that never narrows the
    // anti-penumbra, and would recurse without end.
    if (depth >= world.portals.Count())
        return;
    const Vector3 sourceCentre = source.box.GetCenter();
    for (Portal* r : world.zones[cur]->portals) {
        if ((r->flags & PORTAL_DISABLED) || r == &entered || r->planeIndex == entered.planeIndex)
            continue;
        const int next = LastOtherZone(world, *r, cur);
        if (next < 0)
            continue;
        ConvexPolygon clipped = r->outline;
        if (!ClipBehindPlanes(clipped, antiPenumbra))
            continue;
        FaceSource(world, *r, sourceCentre, clipped);
        PlaneList narrowed;
        BuildAntiPenumbra(source, clipped, narrowed);
        ExtendZoneVisibility(world, z, source, narrowed, next, *r, depth + 1);
    }
}
