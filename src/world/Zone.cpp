/*
 * Keeps a zone either as an axis-aligned box or as a set of planes built from an indexed triangle
 * mesh, and answers point, box, plane and portal queries against whichever shape ZONE_BOXSHAPED
 * selects. Load and Save carry only the box, so a loaded zone is box-shaped with no mesh. Prepare
 * scales the shape and then rebuilds the planes from vertices and indices. Entities join a zone
 * through a list threaded through each entity's zoneLinks record at this zone's index, with
 * firstMember as the head.
 */
#include "world/Zone.h"

#include "math/ConvexPolygon.h"
#include "math/Matrix4.h"
#include "world/Entity.h"
#include "world/Portal.h"
#include "world/RecordReader.h"
#include "world/RecordWriter.h"

#include <cmath>
#include <cstring>

Zone::Zone() = default;

Zone::~Zone() {
    DeletePlanes();
}

// BuildPlanes allocates each plane with new, so the zone frees every one here before emptying the
// array.
void Zone::DeletePlanes() {
    for (int i = 0; i < planes.Count(); i++) {
        delete planes[i];
    }
    planes.Reset(0);
}

Stream& Zone::Load(Stream& stream) {
    Object::Load(stream);
    RecordReader in(stream);
    AABB readBox;
    in.Box(readBox);
    if (in.Ok()) {
        box = readBox;
    }
    // Any mesh is dropped because only the box is stored; the flag makes every query use the box.
    DeletePlanes();
    vertices.Reset(0);
    indices.Reset(0);
    flags |= ZONE_BOXSHAPED;
    return stream;
}

Stream& Zone::Save(Stream& stream) {
    Object::Save(stream);
    RecordWriter out(stream);
    out.Box(box);
    return stream;
}

void Zone::BuildPlanes() {
    DeletePlanes();
    // Indices are read three at a time; one or two left over at the end are ignored.
    for (int i = 0; i + 2 < indices.Count(); i += 3) {
        int i0 = indices[i], i1 = indices[i + 1], i2 = indices[i + 2];
        // A triangle naming a vertex past the end is skipped rather than read out of range.
        if (i0 >= vertices.Count() || i1 >= vertices.Count() || i2 >= vertices.Count()) {
            continue;
        }
        // The second and third corners are passed in swapped order.
        planes.Push(new Plane(Plane::FromPoints(vertices[i0], vertices[i2], vertices[i1])));
    }
}

bool Zone::IsAxisAligned() const {
    for (int i = 0; i < planes.Count(); i++) {
        const Plane& p = *planes[i];
        if (!(std::fabs(p.x) > 0.99f || std::fabs(p.y) > 0.99f || std::fabs(p.z) > 0.99f)) {
            return false;
        }
    }
    return true;
}

void Zone::Prepare(float scale) {
    // A box zone without a mesh only scales its box and gets no planes.
    if ((flags & ZONE_BOXSHAPED) && indices.Count() == 0) {
        box = AABB(box, Matrix4::MakeUniformScale(scale));
        return;
    }
    // With scale 1 the box is kept as it is; otherwise it is rebuilt from the scaled vertices.
    if (scale != 1.0f) {
        box.Reset();
        for (int i = 0; i < vertices.Count(); i++) {
            vertices[i] *= scale;
            box.AddPoint(vertices[i]);
        }
    }
    BuildPlanes();
}

bool Zone::ContainsPoint(const Vector3& p) const {
    if (flags & ZONE_BOXSHAPED) {
        return box.Contains(p);
    }
    return PointInsidePlanes(planes, p);
}

bool Zone::TouchesBox(const AABB& b) const {
    if (flags & ZONE_BOXSHAPED) {
        return box.IntersectsOrTouches(b);
    }
    return ClassifyBoxInPlanes(planes, b.GetCenter(), b.GetHalfSize()) != 0;
}

int Zone::ClassifyBox(const AABB& b) const {
    if (flags & ZONE_BOXSHAPED) {
        return ClassifyBoxInBox(box, b);
    }
    return ClassifyBoxInPlanes(planes, b.GetCenter(), b.GetHalfSize());
}

bool Zone::HasPlaneOf(const Plane& plane) const {
    if (!(flags & ZONE_BOXSHAPED)) {
        for (int i = 0; i < planes.Count(); i++) {
            if (Plane::IsEqual(*planes[i], plane)) {
                return true;
            }
        }
        return false;
    }
    // For a box zone, the plane matches when it lies within 1e-4 of a min or max face, on the axis
    // of the normal's first non-zero component. For example, normal (0, 1, 0) with
    // Distance(origin) = -3 gives p = (0, 3, 0) and axis 1, which matches a box whose min.y or
    // max.y is 3.
    Vector3 n = plane.Normal();
    Vector3 origin(0.0f, 0.0f, 0.0f);
    Vector3 p = origin - n * plane.Distance(origin);
    int axis = n.x != 0.0f ? 0 : (n.y != 0.0f ? 1 : 2);
    return std::fabs(box.min[axis] - p[axis]) < 1e-4f || std::fabs(box.max[axis] - p[axis]) < 1e-4f;
}

bool Zone::TouchesPortal(const Portal& portal, float thickness) const {
    if (flags & ZONE_BOXSHAPED) {
        return portal.outline.IntersectsAABB(box, thickness);
    }
    return portal.outline.IsInVolume(planes, thickness);
}

String Zone::GetSwitchKey() const {
    // The key is the text between the first '_' and the next one. A name
    // without '_' has no key: the empty text.
    const char* n = name.Text();
    const char* start = std::strchr(n, '_');
    if (!start) {
        return String("");
    }
    start++;
    const char* end = std::strchr(start, '_');
    const size_t len = end ? static_cast<size_t>(end - start) : std::strlen(start);
    return name.Mid(static_cast<int>(len), static_cast<int>(start - n));
}

void Zone::AddEntity(Entity* e) {
    if (!e || !HasLinkSlot()) {
        return;
    }
    // backLink points at whichever pointer holds this entity, firstMember or the previous entity's
    // next, so removal needs no walk. Adding an entity already linked here does nothing.
    ZoneLink& link = e->zoneLinks[index];
    if (link.zone == this) {
        return;
    }
    if (firstMember) {
        // The old head's back pointer moves to the new link's next field, which is about to hold
        // it.
        firstMember->zoneLinks[index].backLink = &link.next;
    }
    link.next = firstMember;
    link.backLink = &firstMember;
    link.zone = this;
    firstMember = e;
}

void Zone::RemoveEntity(Entity* e) {
    if (!e || !HasLinkSlot()) {
        return;
    }
    ZoneLink& link = e->zoneLinks[index];
    if (link.zone != this) {
        return;
    }
    // The follower takes over this link's backLink, and then the pointer that held this entity is
    // pointed past it.
    if (link.next) {
        link.next->zoneLinks[index].backLink = link.backLink;
    }
    *link.backLink = link.next;
    link.zone = nullptr;
}

void Zone::RemoveAllEntities() {
    if (!HasLinkSlot()) {
        return;
    }
    Entity* e = firstMember;
    while (e) {
        // next is read before unlinking so the walk continues from the saved entity.
        Entity* next = e->zoneLinks[index].next;
        RemoveEntity(e);
        e = next;
    }
}

Entity* Zone::GetNextEntity(Entity* e) const {
    if (!e || !HasLinkSlot()) {
        return nullptr;
    }
    return e->zoneLinks[index].next;
}

int ClassifyBoxInBox(const AABB& outer, const AABB& inner) {
    // The comparisons are strict, so boxes that only touch are not apart. For example, outer x in
    // [0, 10] and inner x in [10, 12] gives 1.
    for (int i = 0; i < 3; i++) {
        if (outer.min[i] > inner.max[i] || inner.min[i] > outer.max[i]) {
            return 0;
        }
    }
    for (int i = 0; i < 3; i++) {
        if (outer.max[i] < inner.max[i] || inner.min[i] < outer.min[i]) {
            return 1;
        }
    }
    return 2;
}

int ClassifyBoxInPlanes(const Array<Plane*>& planes, const Vector3& c, const Vector3& h) {
    int result = 2;
    for (int i = 0; i < planes.Count(); i++) {
        const Plane& p = *planes[i];
        // r is the box's reach along the normal and d is the centre's distance; d beyond r means
        // outside. With normal (1, 0, 0) and half size (1, 1, 1), r = 1: d = 2 returns 0, d = 0.5
        // marks a crossing, and d = -2 leaves the box inside.
        float r = std::fabs(p.x) * h.x + std::fabs(p.y) * h.y + std::fabs(p.z) * h.z;
        float d = p.Distance(c);
        if (d > r) {
            return 0;
        }
        if (d > -r) {
            result = 1;
        }
    }
    return result;
}

void SnapPlane(Plane& plane) {
    float* n[3] = {&plane.x, &plane.y, &plane.z};
    // Only the first component within 1e-4 of 1 or -1 counts. The normal becomes exactly that axis
    // with the other components at 0, so (0.99995, 0.0001, 0) becomes (1, 0, 0).
    for (int axis = 0; axis < 3; axis++) {
        float c = *n[axis];
        float sign = 0.0f;
        if (std::fabs(c - 1.0f) < 1e-4f) {
            sign = 1.0f;
        } else if (std::fabs(c + 1.0f) < 1e-4f) {
            sign = -1.0f;
        }
        if (sign != 0.0f) {
            for (int k = 0; k < 3; k++) {
                *n[k] = k == axis ? sign : 0.0f;
            }
            break;
        }
    }
    // floor(w + 0.5) is the nearest whole number, and it is kept only if w is within 0.01 of it:
    // 2.996 becomes 3, while 2.98 stays.
    float r = std::floor(plane.w + 0.5f);
    if (std::fabs(plane.w - r) < 0.01f) {
        plane.w = r;
    }
}
