#pragma once

#include "core/Array.h"
#include "math/Vector3.h"

#include <cstdint>
#include <vector>

// The convex hull of a point set as a vertex list and a triangle list (three
// u16 per triangle, wound clockwise seen from outside, so a plane through
// corners 0, 2, 1 faces outwards). False, outputs untouched, when the points
// span no volume or the hull has more vertices than u16 indices reach.
bool BuildConvexHull(const Array<Vector3>& points, Array<Vector3>& outVertices,
                     Array<uint16_t>& outIndices);

// Fills coords with the points as the packed x, y, z floats the library's hull
// computer takes. False when a coordinate is not finite: the hull computer
// can loop for ever on a NaN, which a level file may hold.
bool HullCoordinates(const Vector3* points, int count, std::vector<float>& coords);
