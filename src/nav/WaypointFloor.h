#pragma once

#include "core/Array.h"
#include "math/Vector3.h"

#include <cstdint>
#include <cstdio>

// One boundary loop of a waypoint-set floor, seen from above: the loop closes
// from the last point back to the first.
class WaypointFloorContour {
public:
    WaypointFloorContour() = default;
    WaypointFloorContour(const WaypointFloorContour&) = delete;
    WaypointFloorContour& operator=(const WaypointFloorContour&) = delete;

    // Crossing-parity test in x/z. An odd count of crossings gives the outer
    // byte, an even count the byte with its lowest bit flipped: an outer loop
    // (1) accepts the points inside it, a hole (0) those outside it, and any
    // byte of 2 or more accepts every point.
    bool ContainsPoint(const Vector3& p) const;
    // Sets outer from the loop's turning direction (1 when it turns one way,
    // 0 the other); false, with outer unchanged, when the loop has fewer than
    // three points or its turns nearly cancel.
    bool ComputeOuter();

    void AddPoint(const Vector3& p) { points.Push(p); }
    void Scale(float factor);
    void FlipZ();

    // The contour record of the floors file (see WaypointFloorFile.cpp).
    bool Read(FILE* file, float scale);
    bool Write(FILE* file, float scale) const;

    Array<Vector3> points;
    uint8_t outer = 0;
};

// One connected piece of walkable ground: a soup of triangles (three corners
// each) with their true heights, and the loops that bound it from above.
class WaypointFloor {
public:
    WaypointFloor() = default;
    WaypointFloor(const WaypointFloor&) = delete;
    WaypointFloor& operator=(const WaypointFloor&) = delete;
    ~WaypointFloor() { Clear(); }

    // Every contour accepts p; a floor without contours contains every point.
    bool ContainsPoint(const Vector3& p) const;
    // The first triangle, in list order, under p in x/z sets p.y; false and p
    // unchanged when none lies under it.
    bool ProjectPoint(Vector3& p) const;
    // The true 3-D area of the triangles.
    float GetArea() const;
    // Appends the grid points of the given spacing that lie inside the
    // contours, row by row (z rising, x rising within a row), each at the
    // floor's height there or, off the triangles, at the height of the
    // nearest corner. A floor without corners adds nothing.
    void SamplePoints(float step, Array<Vector3>& out) const;

    void Scale(float factor);
    void FlipZ();
    // Deletes every contour and empties both lists, releasing their storage.
    void Clear();

    void AddTriangle(const Vector3& a, const Vector3& b, const Vector3& c);
    // The floor takes ownership.
    void AddContour(WaypointFloorContour* contour) { contours.Push(contour); }

    int GetTriangleCount() const { return vertices.Count() / 3; }
    const Vector3& GetVertex(int i) const { return vertices[i]; }
    int GetContourCount() const { return contours.Count(); }

    // The floor record of the floors file (see WaypointFloorFile.cpp).
    bool Read(FILE* file, float scale);
    bool Write(FILE* file, float scale) const;

    Array<WaypointFloorContour*> contours;
    Array<Vector3> vertices;
};
