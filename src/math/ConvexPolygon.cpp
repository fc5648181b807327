/*
 * Clips and tests convex polygons held in a fixed vertex array. ClassifyPlane and Split rate each
 * vertex by SideOfPlane with an epsilon, and Split adds PlaneCrossing points wherever an edge
 * passes from one side to the other. ThicknessOffset turns the polygon into a slab along its
 * normal for the box and volume tests. FromPlane builds a square on a plane as a starting polygon.
 */
#include "math/ConvexPolygon.h"

#include "math/PlaneCrossing.h"

#include <cmath>

ConvexPolygon& ConvexPolygon::operator=(const ConvexPolygon& o)
{
    if (this == &o)
        return *this;
    tag = o.tag;
    count = o.count;
    for (int i = 0; i < o.count; i++)
        vertices[i] = o.vertices[i];
    return *this;
}

void ConvexPolygon::AddVertex(const Vector3& v)
{
    if (count < MaxVertices)
        vertices[count++] = v;
}

void ConvexPolygon::Reverse()
{
    // Swaps the ends inwards; with an odd count the middle vertex stays where it is.
    for (int i = 0; i < count / 2; i++) {
        Vector3 t = vertices[i];
        vertices[i] = vertices[count - 1 - i];
        vertices[count - 1 - i] = t;
    }
}

int ConvexPolygon::ClassifyPlane(const Plane& plane, float epsilon) const
{
    int front = 0, back = 0;
    for (int i = 0; i < count; i++) {
        // Vertices on the plane count for neither side: distances 0.5, 0 and 0 with epsilon 0.01
        // give Front, while all three within epsilon give OnPlane.
        PlaneSide s = SideOfPlane(plane.Distance(vertices[i]), epsilon);
        if (s == PLANE_FRONT) front++;
        else if (s == PLANE_BACK) back++;
    }
    if (front == 0 && back == 0)
        return OnPlane;
    if (back == 0)
        return Front;
    if (front == 0)
        return Back;
    return Spanning;
}

int ConvexPolygon::Split(const Plane& plane, ConvexPolygon& front, ConvexPolygon& back,
                         float epsilon) const
{
    front.count = 0;
    back.count = 0;

    // One slot more than the vertices: the first vertex repeats after the last.
    float dist[MaxVertices + 1];
    PlaneSide side[MaxVertices + 1];
    int fronts = 0, backs = 0;
    for (int i = 0; i < count; i++) {
        dist[i] = plane.Distance(vertices[i]);
        side[i] = SideOfPlane(dist[i], epsilon);
        if (side[i] == PLANE_FRONT) fronts++;
        else if (side[i] == PLANE_BACK) backs++;
    }
    if (count > 0) {
        // With the first entry repeated, side[i + 1] and dist[i + 1] describe the edge from the
        // last vertex back to the first.
        dist[count] = dist[0];
        side[count] = side[0];
    }

    // A polygon with no vertex in front, including one lying wholly on the plane, goes whole to
    // back, and front stays empty.
    if (fronts == 0) {
        back = *this;
        return SplitBack;
    }
    if (backs == 0) {
        front = *this;
        return SplitFront;
    }

    // Pieces are filled through AddVertex: a 32-vertex polygon can give a
    // piece 33 vertices, and the last one is dropped rather than written past
    // the record.
    for (int i = 0; i < count; i++) {
        const Vector3& v = vertices[i];
        if (side[i] == PLANE_ON) {
            front.AddVertex(v);
            back.AddVertex(v);
            continue;
        }
        if (side[i] == PLANE_FRONT)
            front.AddVertex(v);
        else
            back.AddVertex(v);
        // A crossing is added only when the next vertex lies strictly on the other side; a next
        // vertex on the plane adds itself to both pieces on its own turn.
        if (side[i + 1] == PLANE_ON || side[i + 1] == side[i])
            continue;
        const Vector3& next = vertices[(i + 1) % count];
        // t is where the distance reaches zero along the edge: distances 2 and -1 give t = 2/3.
        // The two sides differ, so the divisor is never zero.
        float t = dist[i] / (dist[i] - dist[i + 1]);
        Vector3 m = PlaneCrossing(plane, v, next, t);
        front.AddVertex(m);
        back.AddVertex(m);
    }

    // If either piece has fewer than three vertices the result is a sliver; the pieces keep what
    // was written but do not get the tag.
    if (front.count > 2 && back.count > 2) {
        front.tag = tag;
        back.tag = tag;
        return SplitBoth;
    }
    return SplitSliver;
}

Vector3 ConvexPolygon::ThicknessOffset(float thickness) const
{
    if (count < 3)
        return Vector3(0.0f, 0.0f, 0.0f);
    return Plane::FromPoints(vertices[0], vertices[1], vertices[2]).Normal().Normalized() * thickness;
}

Vector3 ConvexPolygon::Centroid() const
{
    Vector3 c(0.0f, 0.0f, 0.0f);
    for (int i = 0; i < count; i++)
        c += vertices[i];
    return c * (1.0f / static_cast<float>(count));
}

bool ConvexPolygon::IntersectsAABB(const AABB& box, float thickness) const
{
    Vector3 o = ThicknessOffset(thickness);
    // The default box is empty, so growing it by both offset copies of every vertex gives the
    // slab's box; a thickness of 0 gives the polygon's own box.
    AABB grown;
    for (int i = 0; i < count; i++) {
        grown.AddPoint(vertices[i] + o);
        grown.AddPoint(vertices[i] - o);
    }
    return grown.Intersects(box);
}

bool ConvexPolygon::AnyVertexInBox(const AABB& box, float thickness) const
{
    Vector3 o = ThicknessOffset(thickness);
    for (int i = 0; i < count; i++)
        if (box.Contains(vertices[i] + o) || box.Contains(vertices[i] - o))
            return true;
    return false;
}

bool ConvexPolygon::FromPlane(const Plane& plane, float size)
{
    Vector3 n = plane.Normal();
    float ax = std::fabs(n.x), ay = std::fabs(n.y), az = std::fabs(n.z);
    int axis = 0;
    // Ties keep the lower axis, because both tests are strict.
    if (ay > ax) axis = 1;
    if (az > (axis == 0 ? ax : ay)) axis = 2;
    // The helper is x when the normal leans most on z and z otherwise, so it is never parallel to
    // a nonzero normal, and u drops its part along n. For n = (0,0,1), u is (1,0,0) and v is
    // (0,-1,0).
    Vector3 h = axis == 2 ? Vector3(1.0f, 0.0f, 0.0f) : Vector3(0.0f, 0.0f, 1.0f);
    Vector3 u = (h - n * h.Dot(n)).Normalized();
    Vector3 v = Vector3::Cross(u, n);
    u *= size;
    v *= size;
    Vector3 c = n * plane.w;
    vertices[0] = c - v + u;
    vertices[1] = c + v + u;
    vertices[2] = c + v - u;
    vertices[3] = c - v - u;
    // Always succeeds.
    count = 4;
    return true;
}
