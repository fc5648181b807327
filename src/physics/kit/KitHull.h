#pragma once

#include "math/Vector3.h"

#include <vector>

// The convex hull of a point set, through the library's hull computer. Points
// come from level files: a non-finite coordinate is refused up front, since
// the hull computer never returns on one.
class KitHull {
public:
    // False (and an empty hull) for fewer than 4 points, a non-finite
    // coordinate or a failed computation.
    bool Compute(const Vector3* points, int count);

    const std::vector<Vector3>& GetVertices() const { return vertices; }
    // Each face as a convex polygon of vertex indices, in the computer's winding.
    const std::vector<std::vector<int>>& GetFaces() const { return faces; }

    static bool IsFinite(const Vector3& p);

private:
    std::vector<Vector3> vertices;
    std::vector<std::vector<int>> faces;
};
