#pragma once

#include "math/AABB.h"
#include "math/ConvexPolygon.h"
#include "math/Matrix4.h"
#include "math/Plane.h"

#include <cstdint>

// Up to 16 planes with outward normals; inside means on or behind each plane.
class ConvexVolume {
public:
    static constexpr int MaxPlanes = 16;

    Plane planes[MaxPlanes];
    int32_t count;

    ConvexVolume() : count(0) {}
    ConvexVolume(const ConvexVolume& o) { *this = o; }
    // Copies the count and only the planes in use.
    ConvexVolume& operator=(const ConvexVolume& o);

    // The slab of the polygon thickened both ways: a front and a back face,
    // then one plane per edge. A polygon of more than 14 vertices keeps only
    // the edge planes that fit; one of fewer than 3 vertices gives no planes.
    void FromPolygon(const ConvexPolygon& polygon, float thickness);
    // The six face planes of a box: -x, +x, -y, +y, -z, +z.
    void SetFromBox(const AABB& box);
    bool ContainsPoint(const Vector3& p) const;
    // Results of ClassifyBox.
    enum { BoxOutside = 0, BoxCrossing = 1, BoxInside = 2 };
    // Where the box of the centre and half size lies: outside as soon as it
    // is wholly in front of one plane, inside when wholly behind them all.
    // A volume without planes holds every box.
    int ClassifyBox(const Vector3& centre, const Vector3& halfSize) const;
    // Maps the planes by a transform (through the transposed inverse); the
    // normals are not renormalised.
    void Transform(const Matrix4& m);

private:
    void AddPlane(const Plane& plane)
    {
        if (count < MaxPlanes)
            planes[count++] = plane;
    }
};
