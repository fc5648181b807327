/*
 * Works out, once per update, which entities of the World the camera sees and in what order.
 * Update resets the counters and the zone and portal marks, then either walks zones recursively
 * from the camera zone or culls the World's active entities against the frustum alone. The walk
 * narrows the view volume at each portal with BuildPortalVolume and keeps partly covering
 * anti-portals on the shared occluders stack. Both walks accept entities through AcceptEntity,
 * which stamps them with gVisFrame and pushes them into the heap keyed by squared eye distance.
 * The heap is then sorted ascending and every listed entity gets its view depth; CollectInBox
 * fills the list for a region on its own.
 */
#include "render/visibility/PortalVisibility.h"

#include "core/LogFile.h"
#include "world/Camera.h"
#include "world/Entity.h"
#include "world/Portal.h"
#include "world/World.h"
#include "world/WorldMesh.h"
#include "world/Zone.h"

#include <algorithm>
#include <cmath>

int32_t gVisFrame = 0;

namespace {

// Indices of the near and far planes in the camera's view volume: BuildPortalVolume skips the
// first and copies the second into each portal volume.
constexpr int kNearPlane = 4;
constexpr int kFarPlane = 5;
// Portal plane and far plane besides the edge planes.
constexpr int kMaxPortalEdges = ConvexVolume::MaxPlanes - 2;

void AdvanceVisFrame()
{
    gVisFrame++;
    // Resetting here keeps the increment from overflowing: from 0x7FFFFFFE the frame goes to
    // 0x7FFFFFFF and at once to 0, so no stamp ever holds 0x7FFFFFFF.
    if (gVisFrame == 0x7FFFFFFF)
        gVisFrame = 0;
}

float SquaredDistance(const Vector3& a, const Vector3& b)
{
    const Vector3 d = a - b;
    return Vector3::Dot(d, d);
}

} // namespace

// lastEye starts at a far-off point so that, unless the camera stands exactly there, the first
// Update finds the eye moved and releases the occluder planes.
PortalVisibility::PortalVisibility(const Camera& camera_, World* world_)
    : camera(camera_), world(world_), eye(0.0f, 0.0f, 0.0f), lastEye(-123456.7f, -123456.7f, -123456.7f)
{
}

Zone* PortalVisibility::FindCameraZone() const
{
    const Vector3 p = camera.GetPosition();
    // Zones are tried in World order, so where zones overlap the earlier one wins.
    for (Zone* zone : world->zones)
        if (zone->ContainsPoint(p))
            return zone;
    return nullptr;
}

void PortalVisibility::Update(bool usePortals, bool skipAntiPortals)
{
    // Without a World nothing is reset, and the results of the last update stay.
    if (!world)
        return;
    eye = camera.GetPosition();
    // Occluder planes depend on the eye alone: they hold while it stays put.
    if (!(eye.x == lastEye.x && eye.y == lastEye.y && eye.z == lastEye.z))
        ReleaseOccluderPlanes(world->antiPortals);
    lastEye = eye;

    // A new frame number makes every stamp from earlier updates stale, so entities need no
    // clearing of their own.
    AdvanceVisFrame();
    zoneVisits = 0;
    portalsPassed = 0;
    visibleCount = 0;
    flaggedCount = 0;
    visible.Clear();

    cameraZone = FindCameraZone();
    // ZONE_SEEN marks each zone the walk enters and PORTAL_PASSED each portal it passes; both are
    // cleared for every zone and portal before the walk.
    for (Zone* zone : world->zones)
        zone->flags &= static_cast<uint8_t>(~ZONE_SEEN);
    for (Portal* portal : world->portals)
        portal->flags &= static_cast<uint8_t>(~PORTAL_PASSED);

    // The portal walk starts in the camera zone with the full view volume and no entry portal.
    if (cameraZone && usePortals)
        VisitZone(nullptr, *cameraZone, camera.viewVolume, skipAntiPortals);
    else
        FlatWalk(skipAntiPortals);

    // Sorting puts the nearest first; afterwards the array no longer holds the max-heap order Push
    // relies on, and the next Update clears it before pushing.
    visible.Sort();
    ComputeEntityDepths();
}

void PortalVisibility::FlatWalk(bool skipAntiPortals)
{
    // local is filled only with anti-portals on; the flat walk passes no occluder stack (nullptr).
    OccluderList local;
    if (!skipAntiPortals)
        SelectAntiPortals(world->antiPortals, camera.viewVolume, eye, nullptr, local);
    for (Entity* e = world->activeEntities; e; e = e->nextActive)
        AcceptEntity(*e, camera.viewVolume, local, false);
}

float PortalVisibility::SquaredEyeDistance(const Entity& entity) const
{
    return SquaredDistance(eye, entity.worldBox.GetCenter());
}

void PortalVisibility::AcceptEntity(Entity& entity, const ConvexVolume& v, const OccluderList& local,
                                    bool portalWalk)
{
    // Taken first because always-visible entities need it too; it is the squared distance to the
    // box centre, the key the heap orders by.
    const float d2 = SquaredEyeDistance(entity);
    // Always-visible entities skip every test, the stamp check included, so each visit within one
    // update pushes them again.
    if (entity.flags & ENTITY_FLAG_ALWAYSVISIBLE) {
        entity.visibilityStamp = gVisFrame;
        visible.Push(&entity, d2);
        return;
    }
    // The stamp check keeps an entity reached through several zones or paths from being listed
    // twice.
    if ((entity.flags & ENTITY_FLAG_NODRAW) || entity.visibilityStamp == gVisFrame)
        return;
    const Vector3 centre = entity.worldBox.GetCenter();
    const Vector3 half = entity.worldBox.GetHalfSize();
    // Only a box wholly outside the current volume (frustum or portal-narrowed) is culled; one
    // crossing it counts as in view.
    if (v.ClassifyBox(centre, half) == ConvexVolume::BoxOutside)
        return;
    // Only the portal walk checks kill distance and the path's occluder stack; killDistance is
    // compared with the squared distance d2, and zero or less means none.
    if (portalWalk) {
        if (entity.killDistance > 0.0f && d2 > entity.killDistance)
            return;
        if (AnyOccluderHidesBox(occluders, centre, half))
            return;
    }
    if (AnyOccluderHidesBox(local, centre, half))
        return;

    // The stamp is set only once every test passes, so an entity hidden in one volume can still be
    // accepted when reached later through another.
    entity.visibilityStamp = gVisFrame;
    // A full list leaves the entity out rather than writing past it.
    visible.Push(&entity, d2);
    // Flagged entries follow acceptance order; those past the sixteenth are dropped, and an entry
    // is whatever AsWorldMesh gives.
    if (entity.waterMode != 0 && flaggedCount < kMaxFlagged) {
        if (portalWalk)
            entity.squaredEyeDistance = d2;
        flagged[flaggedCount++] = entity.AsWorldMesh();
    }
    // The flat walk counts every accepted entity, the portal walk only models and world meshes.
    if (!portalWalk)
        visibleCount++;
    else if (entity.type == ENTITY_MODEL || entity.type == ENTITY_WORLDMESH)
        visibleCount++;
}

void PortalVisibility::PopOccluders(int n)
{
    // Removes the n most recent pushes, undoing what one portal added before the next portal is
    // tried.
    for (int i = 0; i < n; i++)
        occluders.RemoveAt(occluders.Count() - 1);
}

void PortalVisibility::VisitZone(const Portal* fromPortal, Zone& zone, const ConvexVolume& v, bool skipAntiPortals)
{
    zoneVisits++;
    // ZONE_VISITED holds only while the zone is on the current recursion path (it is cleared at
    // the end), so it stops cycles, yet a zone can be entered again along another path with
    // another volume.
    if (zone.flags & ZONE_VISITED)
        return;
    zone.flags |= ZONE_VISITED | ZONE_SEEN;

    OccluderList local;
    if (!skipAntiPortals)
        SelectAntiPortals(zone.antiPortals, v, eye, &occluders, local);

    for (Entity* e = zone.firstMember; e; e = zone.GetNextEntity(e))
        AcceptEntity(*e, v, local, true);

    for (Portal* portal : zone.portals) {
        // The entry portal and switched-off portals are never followed.
        if (portal == fromPortal || (portal->flags & PORTAL_DISABLED))
            continue;
        // A portal without a plane has no outline to look through.
        if (portal->planeIndex < 0 || portal->planeIndex >= world->planes.Count())
            continue;
        const Vector3 centre = portal->box.GetCenter();
        Vector3 half = portal->box.GetHalfSize();
        // A flat portal box has no thickness on one axis; thickening gives the box tests a volume,
        // e.g. half size (1, 1, 0) is tested as (1, 1, 0.05).
        half.x = std::max(half.x, kMinPortalHalfSize);
        half.y = std::max(half.y, kMinPortalHalfSize);
        half.z = std::max(half.z, kMinPortalHalfSize);
        if (v.ClassifyBox(centre, half) == ConvexVolume::BoxOutside)
            continue;

        // seen starts as whether the path's occluders leave the portal box uncovered.
        bool seen = !AnyOccluderHidesBox(occluders, centre, half);
        // d is the eye's distance from the portal's plane; at 0.1 or less the local anti-portal
        // and outline tests are skipped.
        const float d = std::fabs(world->planes[portal->planeIndex].Distance(eye));
        int pushed = 0;
        if (seen && d > kPortalPlaneMargin) {
            ConvexPolygon clipped = portal->outline;
            ClipPolygonToVolume(v, clipped);
            // A local anti-portal holding the whole portal box hides it; one crossing it goes onto
            // the stack for the outline test and for everything beyond, and pushed counts these
            // for the pop.
            for (const Array<Plane*>* planes : local) {
                const int where = ClassifyBoxInPlanes(*planes, centre, half);
                if (where == ConvexVolume::BoxInside) {
                    seen = false;
                    break;
                }
                if (where == ConvexVolume::BoxCrossing) {
                    occluders.Push(planes);
                    pushed++;
                }
            }
            // With partial occluders on the stack, the portal's clipped outline decides whether
            // any of it shows.
            if (seen && occluders.Count() > 0)
                seen = IsPolygonVisible(clipped, occluders);
        }
        if (seen) {
            // At the portal the eye looks through it with the volume it has.
            const ConvexVolume* next = &v;
            ConvexVolume narrowed;
            if (d > kPortalPlaneMargin) {
                BuildPortalVolume(v, *portal, narrowed);
                next = &narrowed;
            }
            // An empty volume means v leaves nothing of the portal, so nothing beyond it is
            // entered.
            if (next->count > 0) {
                portalsPassed++;
                portal->flags |= PORTAL_PASSED;
                // Every zone the portal joins besides this one is entered with the narrowed
                // volume.
                for (Zone* other : portal->zones)
                    if (other != &zone)
                        VisitZone(portal, *other, *next, skipAntiPortals);
            }
        }
        // Popped whether the portal was seen or not, so on return the stack is as the caller left
        // it.
        PopOccluders(pushed);
    }
    zone.flags &= static_cast<uint8_t>(~ZONE_VISITED);
}

void PortalVisibility::ClipPolygonToVolume(const ConvexVolume& v, ConvexPolygon& polygon)
{
    ConvexPolygon front, back;
    // Each split keeps the part behind the plane, the inside of the volume; a polygon wholly
    // behind stays whole, and the loop stops once nothing is left.
    for (int i = 0; i < v.count && polygon.count > 0; i++) {
        const int r = polygon.Split(v.planes[i], front, back, kSplitEpsilon);
        if (r == ConvexPolygon::SplitBack)
            continue;
        if (r == ConvexPolygon::SplitFront)
            return;
        polygon = back;
    }
}

void PortalVisibility::BuildPortalVolume(const ConvexVolume& v, const Portal& portal, ConvexVolume& out) const
{
    // A count of 0 on return means the outline lies wholly in front of one of v's planes.
    out.count = 0;
    ConvexPolygon polygon = portal.outline;
    ConvexPolygon front, back;
    // The near plane never cuts a portal the eye stands close to.
    const bool cameraVolume = &v == &camera.viewVolume;
    // The same clipping as ClipPolygonToVolume, except that lying wholly in front of a plane
    // leaves out empty.
    for (int i = 0; i < v.count; i++) {
        if (cameraVolume && i == kNearPlane)
            continue;
        const int r = polygon.Split(v.planes[i], front, back, kSplitEpsilon);
        if (r == ConvexPolygon::SplitFront)
            return;
        if (r != ConvexPolygon::SplitBack)
            polygon = back;
    }

    // The eye on the outer side: only what lies beyond the portal is inside.
    Plane plane = world->planes[portal.planeIndex];
    // The negated test also flips when the distance is NaN; reversing the outline keeps the edge
    // planes, whose normals follow its winding, turned the same way as the flipped plane.
    if (!(plane.Distance(eye) >= 0.0f)) {
        plane = Plane(-plane.x, -plane.y, -plane.z, -plane.w);
        polygon.Reverse();
    }
    out.planes[out.count++] = plane;
    // A larger volume, never a wrong cull: edges past the room are left out.
    const int n = polygon.count;
    const int edges = std::min(n, kMaxPortalEdges);
    // Each edge plane passes through the eye and vertices i and i + 1, the last edge wrapping to
    // vertex 0; e.g. a square portal gives 4 edge planes, 6 planes in all with the far plane.
    for (int i = 0; i < edges; i++)
        out.planes[out.count++] = Plane::FromPoints(eye, polygon.vertices[i], polygon.vertices[(i + 1) % n]);
    // A camera whose volume was never set has no far plane to lend.
    if (camera.viewVolume.count > kFarPlane)
        out.planes[out.count++] = camera.viewVolume.planes[kFarPlane];
}

void PortalVisibility::ComputeEntityDepths()
{
    const Matrix4& view = camera.view;
    // n is the third column of the view matrix; the code takes the depth of a point p as dot(p, n)
    // + view(3, 2).
    const Vector3 n(view(0, 2), view(1, 2), view(2, 2));
    for (int i = 0; i < visible.Count(); i++) {
        Entity& e = *visible[i].entity;
        // The corner with the smallest view-space depth.
        const Vector3 corner(n.x < 0.0f ? e.worldBox.max.x : e.worldBox.min.x,
                             n.y < 0.0f ? e.worldBox.max.y : e.worldBox.min.y,
                             n.z < 0.0f ? e.worldBox.max.z : e.worldBox.min.z);
        // E.g. with n = (0, 0, -1) the corner takes max.z, which gives the smallest dot product
        // with n.
        e.viewDepth = Vector3::Dot(corner, n) + view(3, 2);
    }
}

void PortalVisibility::DumpFrame() const
{
    // Keys are squared distances, so the square root prints the distance itself.
    gLog.Printf(" ====================== FRAME ======================= (%d)\n", visible.Count());
    for (int i = 0; i < visible.Count(); i++)
        gLog.Printf("entity[%d]: %s %.4f\n", i, visible[i].entity->name.Text(),
                    static_cast<double>(std::sqrt(visible[i].key)));
}

void PortalVisibility::CollectInBox(WorldMesh* const* meshes, int meshCount, const Plane& plane, const AABB& box)
{
    // A new frame number, though CollectInBox itself stamps nothing and leaves earlier entries in
    // the list.
    AdvanceVisFrame();
    eye = camera.GetPosition();
    const ConvexVolume& v = camera.viewVolume;
    // Only the camera's frustum counts here: no portals, anti-portals or kill distances.
    auto inView = [&v](const Entity& e) {
        return v.ClassifyBox(e.worldBox.GetCenter(), e.worldBox.GetHalfSize()) != ConvexVolume::BoxOutside;
    };
    // Meshes of the array are tested against the view alone, with no flag checks.
    for (int i = 0; i < meshCount; i++) {
        Entity& mesh = *meshes[i];
        if (inView(mesh))
            visible.Push(&mesh, SquaredEyeDistance(mesh));
    }
    for (Entity* e = world->activeEntities; e; e = e->nextActive) {
        if (e->flags & ENTITY_FLAG_ALWAYSVISIBLE) {
            visible.Push(e, SquaredEyeDistance(*e));
            continue;
        }
        if (e->flags & ENTITY_FLAG_NODRAW)
            continue;
        // Static level meshes are drawn by the level itself.
        if (e->type == ENTITY_WORLDMESH && !(e->flags & MESH_FLAG_MOVABLE))
            continue;
        // A box that only touches the region still counts.
        if (!e->worldBox.IntersectsOrTouches(box))
            continue;
        // Models more than 10 in front of the plane are skipped; those behind it or within 10
        // pass.
        if (e->type == ENTITY_MODEL && plane.Distance(e->worldBox.GetCenter()) > 10.0f)
            continue;
        if (inView(*e))
            visible.Push(e, SquaredEyeDistance(*e));
    }
}
