/*
 * Builds sets of bounding planes from a thickened polygon or from a box, and tests points and
 * boxes against them. Transform carries the planes through a matrix.
 */
#include "math/ConvexVolume.h"

#include <cmath>

ConvexVolume& ConvexVolume::operator=(const ConvexVolume& o)
{
    if (this == &o)
        return *this;
    count = o.count;
    for (int i = 0; i < o.count; i++)
        planes[i] = o.planes[i];
    return *this;
}

void ConvexVolume::FromPolygon(const ConvexPolygon& polygon, float thickness)
{
    count = 0;
    int n = polygon.count;
    if (n < 3)
        return;
    const Vector3* p = polygon.vertices;
    Vector3 o = polygon.ThicknessOffset(thickness);
    AddPlane(Plane::FromPoints(p[0] + o, p[1] + o, p[2] + o));
    // The first two points are swapped so the back face's normal points the other way.
    AddPlane(Plane::FromPoints(p[1] - o, p[0] - o, p[2] - o));
    for (int i = 0; i < n; i++) {
        int j = (i + 1) % n;
        // Each edge plane passes through the edge on the back face and through its end on the
        // front face.
        AddPlane(Plane::FromPoints(p[i] - o, p[j] - o, p[j] + o));
    }
}

void ConvexVolume::SetFromBox(const AABB& box)
{
    planes[0] = Plane(-1.0f, 0.0f, 0.0f, -box.min.x);
    planes[1] = Plane(1.0f, 0.0f, 0.0f, box.max.x);
    planes[2] = Plane(0.0f, -1.0f, 0.0f, -box.min.y);
    planes[3] = Plane(0.0f, 1.0f, 0.0f, box.max.y);
    planes[4] = Plane(0.0f, 0.0f, -1.0f, -box.min.z);
    planes[5] = Plane(0.0f, 0.0f, 1.0f, box.max.z);
    count = 6;
}

bool ConvexVolume::ContainsPoint(const Vector3& p) const
{
    // A point exactly on a plane counts as inside.
    for (int i = 0; i < count; i++)
        if (planes[i].Distance(p) > 0.0f)
            return false;
    return true;
}

int ConvexVolume::ClassifyBox(const Vector3& centre, const Vector3& halfSize) const
{
    bool crossing = false;
    for (int i = 0; i < count; i++) {
        const Plane& pl = planes[i];
        // How far the box reaches along the normal from its centre.
        float reach = std::fabs(pl.x) * halfSize.x + std::fabs(pl.y) * halfSize.y + std::fabs(pl.z) * halfSize.z;
        float d = pl.Distance(centre);
        if (d > reach)
            return BoxOutside;
        if (d > -reach)
            crossing = true;
    }
    return crossing ? BoxCrossing : BoxInside;
}

void ConvexVolume::Transform(const Matrix4& m)
{
    // For a singular m, Inverse gives the identity, so the planes are left unchanged.
    const Matrix4 n = m.Inverse().Transposed();
    for (int i = 0; i < count; i++) {
        Plane& pl = planes[i];
        Vector4 r = n.TransformVector4(Vector4(pl.x, pl.y, pl.z, -pl.w));
        pl = Plane(r.x, r.y, r.z, -r.w);
    }
}
