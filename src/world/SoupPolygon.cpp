#include "world/SoupPolygon.h"

#include "math/Plane.h"
#include "world/Mesh.h"

namespace {

enum VertexSide { SIDE_ON, SIDE_FRONT, SIDE_BACK };

VertexSide SideOf(float d, float epsilon)
{
    if (d > epsilon)
        return SIDE_FRONT;
    if (d < -epsilon)
        return SIDE_BACK;
    return SIDE_ON;
}

float Lerp(float a, float b, float t)
{
    return (b - a) * t + a;
}

// The point where the edge a-b meets the plane. A cut along an axis puts the
// new coordinate exactly on the plane.
SoupVertex Crossing(const SoupVertex& a, const SoupVertex& b, const Plane& plane, float t)
{
    SoupVertex out;
    const float normal[3] = {plane.x, plane.y, plane.z};
    for (int k = 0; k < 3; ++k) {
        if (normal[k] == 1.0f)
            out.position[k] = plane.w;
        else if (normal[k] == -1.0f)
            out.position[k] = -plane.w;
        else
            out.position[k] = a.position[k] + (b.position[k] - a.position[k]) * t;
    }
    out.u = Lerp(a.u, b.u, t);
    out.v = Lerp(a.v, b.v, t);
    out.normal = a.normal + (b.normal - a.normal) * t;
    out.normal.Normalize();
    return out;
}

} // namespace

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
        switch (SideOf(plane.Distance(vertices[i].position), epsilon)) {
        case SIDE_FRONT: ++front; break;
        case SIDE_BACK: ++back; break;
        case SIDE_ON: ++on, ++front, ++back; break;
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
    VertexSide s[kMaxVertices + 1];
    int fronts = 0, backs = 0;
    for (int i = 0; i < count; ++i) {
        d[i] = plane.Distance(vertices[i].position);
        s[i] = SideOf(d[i], epsilon);
        fronts += s[i] == SIDE_FRONT;
        backs += s[i] == SIDE_BACK;
    }
    if (count > 0) {
        d[count] = d[0];
        s[count] = s[0];
    }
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
        if (s[i] == SIDE_ON) {
            front.AddVertex(a);
            back.AddVertex(a);
            continue;
        }
        if (s[i] == SIDE_FRONT)
            front.AddVertex(a);
        else
            back.AddVertex(a);
        if (s[i + 1] != SIDE_ON && s[i + 1] != s[i]) {
            const float t = d[i] / (d[i] - d[i + 1]);
            SoupVertex cross = Crossing(a, vertices[(i + 1) % count], plane, t);
            front.AddVertex(cross);
            back.AddVertex(cross);
        }
    }
    if (front.count > 2 && back.count > 2) {
        front.tag = tag;
        back.tag = tag;
        return SPLIT;
    }
    return DEGENERATE;
}
