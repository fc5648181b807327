#pragma once

#include "math/AABB.h"
#include "math/Plane.h"
#include "math/Vector3.h"

#include <cstdint>

// A convex polygon of at most 32 vertices in a fixed record, so clipping runs
// without the heap. The tag is a label that copies and splits carry along.
class ConvexPolygon {
public:
    static constexpr int MaxVertices = 32;

    // Results of ClassifyPlane.
    enum { OnPlane = 1, Front = 2, Back = 3, Spanning = 4 };
    // Results of Split: both pieces real, all in front, all behind, a sliver.
    enum { SplitBoth = 0, SplitFront = 2, SplitBack = 3, SplitSliver = -5 };

    Vector3 vertices[MaxVertices];
    int32_t count;
    int32_t tag;

    ConvexPolygon() : count(0), tag(-1) {}
    ConvexPolygon(const ConvexPolygon& o) { *this = o; }
    // Copies the tag, the count and only the vertices in use.
    ConvexPolygon& operator=(const ConvexPolygon& o);

    // Appends a vertex while there is room; further vertices are dropped.
    void AddVertex(const Vector3& v);
    void Reverse();

    // A vertex with |distance| <= epsilon lies on the plane.
    int ClassifyPlane(const Plane& plane, float epsilon) const;
    // Splits by the plane into front and back pieces, which keep the winding.
    // Vertices on the plane go to both pieces; a crossing point on a plane
    // whose normal is an exact axis lands exactly on it. front and back must
    // be other polygons than this one.
    int Split(const Plane& plane, ConvexPolygon& front, ConvexPolygon& back, float epsilon) const;

    // The centroid, pushed by the thickness either way along the normal, lies
    // inside the planes (any list with Count() and At(i) of Plane pointers).
    template <class PlaneList>
    bool IsInVolume(const PlaneList& planes, float thickness) const
    {
        if (count <= 0)
            return false;
        Vector3 c = Centroid();
        Vector3 o = ThicknessOffset(thickness);
        return PointInsidePlanes(planes, c + o) || PointInsidePlanes(planes, c - o);
    }
    // The box of the polygon thickened both ways overlaps the box (touching
    // does not count).
    bool IntersectsAABB(const AABB& box, float thickness) const;
    bool AnyVertexInBox(const AABB& box, float thickness) const;

    // A square of half-size `size` in the plane, centred on normal * d and
    // wound clockwise seen from the front.
    bool FromPlane(const Plane& plane, float size);

    // The unit normal of the plane through vertices 0, 1 and 2 times the
    // thickness; zero for a polygon of fewer than three vertices.
    Vector3 ThicknessOffset(float thickness) const;

private:
    // The average of the vertices; the polygon must not be empty.
    Vector3 Centroid() const;
};
