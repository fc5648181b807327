/*
 * Sight tests that run cheap checks first: range, then a view cone, then whether the zones of the
 * two ends are joined by portals the segment passes through, and only then a line trace for
 * anything in the way. The portal walk uses each portal's mark field in the owner World as a
 * visited flag. PortalWalkAllows clears the marks, walks, and on success writes the value saved
 * from the first portal back to all of them. Because the marks live in the World, they are shared
 * state for every walk.
 */
#include "physics/world/PhysicsWorld.h"

#include "physics/kit/KitBody.h"
#include "physics/world/PhysicsObjectHooks.h"
#include "world/Portal.h"
#include "world/World.h"
#include "world/Zone.h"

#include <cmath>

namespace {

PhysicsObjectHooks& Objects()
{
    return *PhysicsObjectHooks::GetInstance();
}

// Whether the segment a-b hits triangle (v0, v1, v2), epsilon 0.0001.
bool SegmentHitsTriangle(const Vector3& a, const Vector3& b, const Vector3& v0, const Vector3& v1, const Vector3& v2)
{
    const float eps = 0.0001f;
    Vector3 dir = b - a;
    Vector3 e1 = v1 - v0, e2 = v2 - v0;
    Vector3 p = dir.Cross(e2);
    float det = e1.Dot(p);
    // A determinant near zero means the segment runs parallel to the triangle's plane, which
    // counts as no hit.
    if (std::fabs(det) < eps)
        return false;
    float inv = 1.0f / det;
    Vector3 s = a - v0;
    float u = s.Dot(p) * inv;
    // u and v are barycentric coordinates and t is the position along a-b; a hit needs u, v >= 0,
    // u + v <= 1 and t in [0, 1].
    if (u < 0.0f || u > 1.0f)
        return false;
    Vector3 q = s.Cross(e1);
    float v = dir.Dot(q) * inv;
    if (v < 0.0f || u + v > 1.0f)
        return false;
    float t = e2.Dot(q) * inv;
    return t >= 0.0f && t <= 1.0f;
}

bool PortalPolygonHitsSegment(const Vector3& a, const Vector3& b, const ConvexPolygon& polygon)
{
    if (polygon.count < 3)
        return false;
    // Fans out from vertex 0: a pentagon is tested as (0,1,2), (0,2,3) and (0,3,4).
    for (int i = 1; i + 1 < polygon.count; ++i)
        if (SegmentHitsTriangle(a, b, polygon.vertices[0], polygon.vertices[i], polygon.vertices[i + 1]))
            return true;
    return false;
}

} // namespace

int PhysicsWorld::ClearPortalMarks()
{
    if (!Owner || Owner->portals.Count() == 0)
        return 0;
    // The first portal's mark stands for all of them, and SetPortalMarks later writes that one
    // value back to every portal.
    int old = Owner->portals[0] ? Owner->portals[0]->mark : 0;
    SetPortalMarks(0);
    return old;
}

void PhysicsWorld::SetPortalMarks(int value)
{
    if (!Owner)
        return;
    for (int i = 0; i < Owner->portals.Count(); ++i)
        if (Owner->portals[i])
            Owner->portals[i]->mark = value;
}

bool PhysicsWorld::PortalPathExists(const Vector3& from, const Vector3& to, int zoneA, int zoneB)
{
    if (zoneA == zoneB)
        return true;
    if (!Owner || zoneA < 0 || zoneA >= Owner->zones.Count() || !Owner->zones[zoneA])
        return false;
    Zone* a = Owner->zones[zoneA];
    for (int i = 0; i < a->portals.Count(); ++i) {
        Portal* portal = a->portals[i];
        if (!portal || portal->mark != 0)
            continue;
        // Each portal is marked before it is tested, so across the whole recursion every portal is
        // tried at most once.
        portal->mark = 1;
        if (!PortalPolygonHitsSegment(from, to, portal->outline))
            continue;
        // Recurses into every other zone the crossed portal joins.
        for (int z = 0; z < portal->zones.Count(); ++z) {
            Zone* next = portal->zones[z];
            if (!next || next == a)
                continue;
            int index = Owner->zones.Find(next);
            if (index >= 0 && PortalPathExists(from, to, index, zoneB))
                return true;
        }
    }
    return false;
}

bool PhysicsWorld::PortalWalkAllows(const Vector3& from, const Vector3& to, int zoneA, int zoneB)
{
    // A negative zone, for example when there is no Owner, lets sight through.
    if (zoneA < 0 || zoneB < 0 || zoneA == zoneB)
        return true;
    int marks = ClearPortalMarks();
    if (!PortalPathExists(from, to, zoneA, zoneB))
        return false;
    SetPortalMarks(marks);
    return true;
}

bool PhysicsWorld::SeesPoint(PhysicsObject* viewer, const Vector3& point)
{
    SightParams sight;
    KitBody* body = viewer ? Objects().GetBody(viewer) : nullptr;
    if (!body || !Objects().GetSightParams(viewer, sight))
        return false;
    int pointZone = Owner ? Owner->FindZoneAt(point) : -1;
    // reach is 0.22 times size: a size of 5 gives 1.1.
    float reach = sight.size * 1.1f * 0.2f;
    Vector3 eye = Objects().GetPawnHeadPos(viewer);
    Vector3 d = eye - point;
    float dist = d.Length();
    d.Normalize();
    if (dist > sight.range)
        return false;
    Vector3 forward = body->RotateToWorld(Vector3(0.0f, 0.0f, -1.0f));
    // Compares the body's world -Z axis with d, which points from the point to the eye; a cosine
    // below 0.5, more than 60 degrees apart, fails.
    if (forward.Dot(d) < 0.5f)
        return false;
    int eyeZone = Owner ? Owner->FindZoneAt(eye) : -1;
    if (!PortalWalkAllows(point, eye, pointZone, eyeZone))
        return false;
    // Within two reaches the test passes without a trace.
    if (dist < 2.0f * reach)
        return true;
    // The trace is trimmed by reach at both ends, and any hit in between blocks sight.
    return !LineTraceFirstHit(point + d * reach, eye - d * reach);
}

bool PhysicsWorld::SeesEntity(PhysicsObject* viewer, PhysicsObject* target)
{
    SightParams sight;
    KitBody* body = viewer ? Objects().GetBody(viewer) : nullptr;
    if (!body || !target || !Objects().GetBody(target) || !Objects().GetSightParams(viewer, sight))
        return false;
    Vector3 head = Objects().GetPawnHeadPos(target);
    int targetZone = Owner ? Owner->FindZoneAt(head) : -1;
    Vector3 eye = Objects().GetPawnHeadPos(viewer);
    Vector3 d = eye - head;
    float dist = d.Length();
    if (dist > sight.range)
        return false;
    // Only a limit below pi/2 turns on the elevation test. Example: a rise of 1 over a horizontal
    // distance of 1 is 0.785 rad.
    if (sight.verticalLimit < 1.5707963f) {
        float dx = head.x - eye.x, dz = head.z - eye.z, dy = head.y - eye.y;
        if (std::fabs(std::atan2(dy, std::sqrt(dx * dx + dz * dz))) > sight.verticalLimit)
            return false;
    }
    d.Normalize();
    Vector3 forward = body->RotateToWorld(Vector3(0.0f, 0.0f, -1.0f));
    // The cone applies only beyond nearDistance; closer than that, any direction passes.
    if (sight.horizontalHalfAngle < 1.5707963f && dist > sight.nearDistance &&
        forward.Dot(d) < std::cos(sight.horizontalHalfAngle))
        return false;
    int eyeZone = Owner ? Owner->FindZoneAt(eye) : -1;
    if (!PortalWalkAllows(head, eye, targetZone, eyeZone))
        return false;
    // Unlike SeesPoint, the trace runs the full distance from head to eye with no trimming.
    return !LineTraceFirstHit(head, eye);
}
