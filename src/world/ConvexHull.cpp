/*
 * Builds a convex hull mesh with the Bullet hull computer. The points are first checked and packed
 * into floats, then the hull is computed. Each face's edge loop is read into a vertex list and a
 * flat hull is refused. The faces are then fanned into u16 triangles with their winding reversed.
 */
#include "world/ConvexHull.h"

#include <LinearMath/btConvexHullComputer.h>

#include <cmath>
#include <vector>

// On a non-finite coordinate it returns false at once and leaves coords partly filled, so the
// caller must not use coords after a false return.
bool HullCoordinates(const Vector3* points, int count, std::vector<float>& coords) {
    coords.clear();
    coords.reserve(static_cast<size_t>(count) * 3);
    for (int i = 0; i < count; i++) {
        const Vector3& p = points[i];
        if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z)) {
            return false;
        }
        coords.push_back(p.x);
        coords.push_back(p.y);
        coords.push_back(p.z);
    }
    return true;
}

bool BuildConvexHull(const Array<Vector3>& points, Array<Vector3>& outVertices,
                     Array<uint16_t>& outIndices) {
    // Fewer than four points cannot span a volume, so the hull computer is not even started.
    if (points.Count() < 4) {
        return false;
    }
    std::vector<float> coords;
    if (!HullCoordinates(points.Data(), points.Count(), coords)) {
        return false;
    }
    btConvexHullComputer hull;
    // The stride is three floats per point, and both shrink and clamp are 0, so the hull is the
    // exact one with no inward offset.
    hull.compute(coords.data(), 3 * sizeof(float), points.Count(), 0.0f, 0.0f);
    const int vertexCount = hull.vertices.size();
    // The 65535 cap keeps every vertex number inside a u16 index.
    if (vertexCount < 4 || vertexCount > 65535 || hull.faces.size() < 4) {
        return false;
    }

    // A flat point set gives a two-sided polygon, not a volume: measure the
    // largest distance of a vertex from the plane of the first face.
    std::vector<std::vector<int>> faces;
    // The walk follows the next-edge-of-face links from a face's first edge until it is back at
    // the start. The size guard stops a loop that never returns after vertexCount + 1 steps.
    for (int f = 0; f < hull.faces.size(); f++) {
        std::vector<int> loop;
        const btConvexHullComputer::Edge* start = &hull.edges[hull.faces[f]];
        const btConvexHullComputer::Edge* e = start;
        do {
            loop.push_back(e->getSourceVertex());
            e = e->getNextEdgeOfFace();
        } while (e != start && loop.size() <= static_cast<size_t>(vertexCount));
        if (loop.size() >= 3) {
            faces.push_back(loop);
        }
    }
    if (faces.size() < 4) {
        return false;
    }
    const btVector3& a = hull.vertices[faces[0][0]];
    btVector3 n = (hull.vertices[faces[0][1]] - a).cross(hull.vertices[faces[0][2]] - a);
    // A zero normal means the first face's three corners are collinear, so no plane can be
    // measured against.
    if (n.length2() <= 0.0f) {
        return false;
    }
    n.normalize();
    btScalar spread = 0.0f;
    for (int i = 0; i < vertexCount; i++) {
        spread = std::max(spread, std::fabs(n.dot(hull.vertices[i] - a)));
    }
    if (spread < 1e-5f) {
        return false;
    }

    outVertices.Reset(0);
    for (int i = 0; i < vertexCount; i++) {
        const btVector3& v = hull.vertices[i];
        outVertices.Push(Vector3(v.x(), v.y(), v.z()));
    }
    // Faces run counter-clockwise seen from outside; each fan triangle
    // (a, b, c) is written a, c, b.
    outIndices.Reset(0);
    for (const std::vector<int>& loop : faces) {
        // A loop of n corners becomes n - 2 triangles: loop [0, 1, 2, 3] gives (0, 2, 1) and (0,
        // 3, 2).
        for (size_t k = 1; k + 1 < loop.size(); k++) {
            outIndices.Push(static_cast<uint16_t>(loop[0]));
            outIndices.Push(static_cast<uint16_t>(loop[k + 1]));
            outIndices.Push(static_cast<uint16_t>(loop[k]));
        }
    }
    return true;
}
