#include "render/visibility/EntityVisibility.h"

#include "math/ConvexPolygon.h"
#include "render/visibility/PlaneList.h"
#include "world/Entity.h"
#include "world/Portal.h"
#include "world/World.h"
#include "world/Zone.h"

#include <vector>

namespace {

constexpr float kSplitEpsilon = 0.001f;

// Faces in the order -x, +x, -y, +y, -z, +z: axis f / 2, the max side when f
// is odd.
int FaceAxis(int face) { return face / 2; }
bool FaceOnMax(int face) { return face % 2 == 1; }

float FaceCoordinate(const AABB& box, int face)
{
    return FaceOnMax(face) ? box.max[FaceAxis(face)] : box.min[FaceAxis(face)];
}

// The eye strictly on the inner side of the face's plane.
bool FaceTurnedAway(const AABB& box, const Vector3& eye, int face)
{
    const int a = FaceAxis(face);
    return FaceOnMax(face) ? eye[a] < box.max[a] : box.min[a] < eye[a];
}

Plane FacePlane(const AABB& box, int face)
{
    Vector3 normal(0.0f, 0.0f, 0.0f);
    normal[FaceAxis(face)] = FaceOnMax(face) ? 1.0f : -1.0f;
    return Plane::FromNormalAndPoint(normal, FaceOnMax(face) ? box.max : box.min);
}

// The plane through the eye and the edge faces f and g share, with the box
// on its inner side.
Plane EdgePlane(const AABB& box, const Vector3& eye, int f, int g)
{
    const int third = 3 - FaceAxis(f) - FaceAxis(g);
    Vector3 a = box.min;
    a[FaceAxis(f)] = FaceCoordinate(box, f);
    a[FaceAxis(g)] = FaceCoordinate(box, g);
    Vector3 b = a;
    b[third] = box.max[third];
    const Plane plane = Plane::FromPoints(eye, a, b);
    return plane.Distance(box.GetCenter()) > 0.0f ? Plane::FromPoints(eye, b, a) : plane;
}

// Whether the entity is linked into zone z of the World; zones without a
// link record (index 64 on) never hold it.
bool LinkedInto(const Entity& entity, const World& world, int z)
{
    return z >= 0 && z < kEntityZoneLinks && z < world.zones.Count() && entity.zoneLinks[z].zone == world.zones[z];
}

void AppendEdgePlanes(const Vector3& eye, const ConvexPolygon& polygon, Array<Plane*>& out)
{
    const int n = polygon.count;
    for (int i = 0; i < n; i++)
        out.Push(new Plane(Plane::FromPoints(eye, polygon.vertices[i], polygon.vertices[(i + 1) % n])));
}

bool WalkToEntity(const World& world, const Vector3& eye, const Entity& entity, const Array<Plane*>& planes, int z,
                  std::vector<bool>& visited)
{
    visited[z] = true;
    for (const Portal* portal : world.zones[z]->portals) {
        if (portal->flags & PORTAL_DISABLED)
            continue;
        // The far side: the last other zone; none, or one seen already,
        // leaves the portal alone.
        int other = -1;
        bool seenBefore = false;
        for (int index : portal->zoneIndices) {
            if (index == z || index < 0 || index >= world.zones.Count())
                continue;
            other = index;
            seenBefore = seenBefore || visited[index];
        }
        if (other < 0 || seenBefore)
            continue;
        PlaneList narrowed;
        if (!ClipPortalToPlanes(world, eye, planes, *portal, narrowed))
            continue;
        // The first portal that passes decides.
        if (LinkedInto(entity, world, other))
            return true;
        return WalkToEntity(world, eye, entity, narrowed, other, visited);
    }
    return false;
}

} // namespace

void CopyPlaneList(Array<Plane*>& out, const Array<Plane*>& source)
{
    DeletePlanes(out);
    for (const Plane* plane : source)
        out.Push(new Plane(*plane));
}

void BuildEyeBoxPlanes(const AABB& box, const Vector3& eye, Array<Plane*>& out)
{
    DeletePlanes(out);
    bool away[6];
    for (int f = 0; f < 6; f++) {
        away[f] = FaceTurnedAway(box, eye, f);
        if (away[f])
            out.Push(new Plane(FacePlane(box, f)));
    }
    for (int f = 0; f < 6; f++) {
        if (away[f])
            continue;
        for (int g = 0; g < 6; g++)
            if (FaceAxis(g) != FaceAxis(f) && away[g])
                out.Push(new Plane(EdgePlane(box, eye, f, g)));
    }
}

bool ClipPortalToPlanes(const World& world, const Vector3& eye, const Array<Plane*>& planes, const Portal& portal,
                        Array<Plane*>& out)
{
    ConvexPolygon polygon = portal.outline;
    ConvexPolygon front, back;
    for (const Plane* plane : planes) {
        const int r = polygon.Split(*plane, front, back, kSplitEpsilon);
        if (r == ConvexPolygon::SplitFront)
            return false;
        if (r != ConvexPolygon::SplitBack)
            polygon = back;
    }
    CopyPlaneList(out, planes);
    if (portal.planeIndex >= 0 && portal.planeIndex < world.planes.Count() &&
        world.planes[portal.planeIndex].Distance(eye) < 0.0f)
        polygon.Reverse();
    AppendEdgePlanes(eye, polygon, out);
    return true;
}

bool IsEntityVisible(const Entity& entity, const Vector3& eye)
{
    const World* world = entity.world;
    if (!world)
        return true;
    const int z = world->FindZoneAt(eye);
    if (z < 0 || LinkedInto(entity, *world, z))
        return true;
    // One flag per zone, however many the World has.
    std::vector<bool> visited(static_cast<size_t>(world->zones.Count()), false);
    PlaneList volume;
    BuildEyeBoxPlanes(entity.worldBox, eye, volume);
    return WalkToEntity(*world, eye, entity, volume, z, visited);
}
