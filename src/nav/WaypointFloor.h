#pragma once

#include "core/Array.h"
#include "math/Vector3.h"
#include "nav/FloorLoop.h"
#include "nav/FloorShape.h"

#include <cstdint>
#include <cstdio>

// One boundary loop of a waypoint-set floor, seen from above: the loop closes
// from the last point back to the first.
class WaypointFloorContour : public FloorLoop {
public:
    // Crossing-parity test in x/z. An odd count of crossings gives the outer
    // byte, an even count the byte with its lowest bit flipped: an outer loop
    // (1) accepts the points inside it, a hole (0) those outside it, and any
    // byte of 2 or more accepts every point.
    bool ContainsPoint(const Vector3& p) const;
    // Sets outer from the loop's turning direction (1 when it turns one way,
    // 0 the other); false, with outer unchanged, when the loop has fewer than
    // three points or its turns nearly cancel.
    bool ComputeOuter();

    // The contour record of the floors file (see FloorRecords.cpp).
    bool Read(FILE* file, float scale);
    bool Write(FILE* file, float scale) const;
};

// One connected piece of walkable ground: a soup of triangles (three corners
// each) with their true heights, and the loops that bound it from above.
class WaypointFloor : public FloorShape<WaypointFloorContour> {
public:
    // Appends the grid points of the given spacing that lie inside the
    // contours, row by row (z rising, x rising within a row), each at the
    // floor's height there or, off the triangles, at the height of the
    // nearest corner. A floor without corners adds nothing.
    void SamplePoints(float step, Array<Vector3>& out) const;

    // The floor record of the floors file (see FloorRecords.cpp).
    bool Read(FILE* file, float scale);
    bool Write(FILE* file, float scale) const;
};
