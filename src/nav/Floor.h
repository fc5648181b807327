#pragma once

#include "core/Array.h"
#include "math/Vector3.h"
#include "nav/FloorLoop.h"
#include "nav/FloorShape.h"

#include <cstdio>

// One boundary loop of a Pathfinder floor, seen from above: the loop closes
// from the last point back to the first.
class FloorContour : public FloorLoop {
public:
    // Crossing-parity test in x/z: an odd count of crossings means inside.
    // An outer loop (any non-zero outer byte) accepts the points inside it,
    // a hole (0) those outside it.
    bool ContainsPoint(const Vector3& p) const;
    // Sets outer from the loop's turning direction: 1 when the turns add up
    // to more than 0, else 0. A loop of fewer than three points keeps it.
    void ComputeOuter();

    // The contour record of the floors file (see FloorRecords.cpp).
    bool Read(FILE* file, float scale);
    bool Write(FILE* file, float scale) const;
};

// One connected piece of walkable ground inside a Pathfinder zone: a soup of
// triangles (three corners each) with their true heights, and the loops that
// bound it from above.
class Floor : public FloorShape<FloorContour> {
public:
    // Appends the grid points of the given spacing that lie inside the
    // contours and over a triangle, row by row (z rising, x rising within a
    // row), each at the floor's height there. A floor without corners adds
    // nothing.
    void SamplePoints(float step, Array<Vector3>& out) const;

    // The floor record of the floors file (see FloorRecords.cpp).
    bool Read(FILE* file, float scale);
    bool Write(FILE* file, float scale) const;
};
