/*
 * Convex polygon operations for cutting glass: converting vertices to and from mesh vertices,
 * testing sides against a plane, and cutting into front and back pieces. New vertices interpolate
 * position, uv and normal along the cut edge.
 */
#include "world/SoupPolygon.h"

#include "math/PlaneCrossing.h"
#include "world/Mesh.h"

namespace {

float Lerp(float a, float b, float t)
{
    return (b - a) * t + a;
}

// The vertex where the edge a-b meets the plane, its uv and normal
// interpolated alike.
SoupVertex Crossing(const SoupVertex& a, const SoupVertex& b, const Plane& plane, float t)
{
    SoupVertex out;
    out.position = PlaneCrossing(plane, a.position, b.position, t);
    out.u = Lerp(a.u, b.u, t);
    out.v = Lerp(a.v, b.v, t);
    // The normal is blended linearly and renormalised, since a blend of two unit vectors is
    // shorter than unit length.
    out.normal = a.normal + (b.normal - a.normal) * t;
    out.normal.Normalize();
    return out;
}

} // namespace

// The mesh fields rest[0..2] hold the normal and rest[3..4] hold the uv.
SoupVertex::SoupVertex(const MeshVertex& m)
    : position(m.x, m.y, m.z), normal(m.rest[0], m.rest[1], m.rest[2]), u(m.rest[3]), v(m.rest[4])
{
}

MeshVertex SoupVertex::ToMeshVertex() const
{
    return MeshVertex{position.x, position.y, position.z, {normal.x, normal.y, normal.z, u, v}};
}

SoupPolygon& SoupPolygon::operator=(const SoupPolygon& other)
{
    if (this == &other)
        return *this;
    tag = other.tag;
    count = other.count;
    for (int i = 0; i < count; ++i)
        vertices[i] = other.vertices[i];
    return *this;
}

void SoupPolygon::AddVertex(const SoupVertex& vertex)
{
    if (count < kMaxVertices)
        vertices[count++] = vertex;
}

void SoupPolygon::Reverse()
{
    for (int i = 0; i < count / 2; ++i) {
        SoupVertex t = vertices[i];
        vertices[i] = vertices[count - 1 - i];
        vertices[count - 1 - i] = t;
    }
}

int SoupPolygon::ClassifyPlane(const Plane& plane, float epsilon) const
{
    int front = 0, back = 0, on = 0;
    for (int i = 0; i < count; ++i) {
        switch (SideOfPlane(plane.Distance(vertices[i].position), epsilon)) {
        case PLANE_FRONT: ++front; break;
        case PLANE_BACK: ++back; break;
        // An on-plane vertex counts for both sides, so distances 0, 0, 2 classify as FRONT; only
        // all-on gives ON_PLANE.
        case PLANE_ON: ++on, ++front, ++back; break;
        }
    }
    if (on == count)
        return ON_PLANE;
    if (front == count)
        return FRONT;
    if (back == count)
        return BACK;
    return SPANNING;
}

int SoupPolygon::Split(const Plane& plane, SoupPolygon& front, SoupPolygon& back, float epsilon) const
{
    front.count = 0;
    back.count = 0;
    float d[kMaxVertices + 1];
    PlaneSide s[kMaxVertices + 1];
    int fronts = 0, backs = 0;
    for (int i = 0; i < count; ++i) {
        d[i] = plane.Distance(vertices[i].position);
        s[i] = SideOfPlane(d[i], epsilon);
        fronts += s[i] == PLANE_FRONT;
        backs += s[i] == PLANE_BACK;
    }
    if (count > 0) {
        // A copy of the first vertex's side at the end lets s[i + 1] wrap for the last edge
        // without a modulo.
        d[count] = d[0];
        s[count] = s[0];
    }
    // Checked before backs, so a polygon lying wholly on the plane, or one with no vertices, goes
    // to the back.
    if (fronts == 0) {
        back = *this;
        return ALL_BACK;
    }
    if (backs == 0) {
        front = *this;
        return ALL_FRONT;
    }
    for (int i = 0; i < count; ++i) {
        const SoupVertex& a = vertices[i];
        // An on-plane vertex is itself the cut point, so it goes to both pieces and no crossing is
        // added.
        if (s[i] == PLANE_ON) {
            front.AddVertex(a);
            back.AddVertex(a);
            continue;
        }
        if (s[i] == PLANE_FRONT)
            front.AddVertex(a);
        else
            back.AddVertex(a);
        if (s[i + 1] != PLANE_ON && s[i + 1] != s[i]) {
            // The sides differ and neither is on the plane, so d changes sign: d = 2 then -1 gives
            // t = 2/3.
            const float t = d[i] / (d[i] - d[i + 1]);
            SoupVertex cross = Crossing(a, vertices[(i + 1) % count], plane, t);
            front.AddVertex(cross);
            back.AddVertex(cross);
        }
    }
    // A piece with fewer than three vertices is not a polygon, so the cut counts as DEGENERATE.
    if (front.count > 2 && back.count > 2) {
        front.tag = tag;
        back.tag = tag;
        return SPLIT;
    }
    return DEGENERATE;
}
