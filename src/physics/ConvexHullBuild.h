#pragma once

#include "math/Vector3.h"
#include "math/Vector4.h"

#include <vector>

// Hull planes (outward normal, distance) and vertices of a point set, and
// its volume; false when the hull computer refuses the points.
bool BuildHull(const std::vector<Vector3>& points, std::vector<Vector4>& planes, std::vector<Vector3>& vertices,
               float& volume);
// The points with those closer than tolerance to an earlier one left out.
std::vector<Vector3> Weld(const std::vector<Vector3>& points, float tolerance);
// True when the points span no volume (all on one plane, within tolerance).
bool IsFlat(const std::vector<Vector3>& points, float tolerance);
