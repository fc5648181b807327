/*
 * Computes the convex hull of a point set with the library's hull computer. The result is copied
 * out as vertex positions plus faces, and each face is a loop of indices into vertices. Both
 * outputs are cleared first, so any failure leaves them empty.
 */
#include "physics/kit/KitHull.h"

#include "world/ConvexHull.h"

#include <LinearMath/btConvexHullComputer.h>

#include <cmath>

bool KitHull::IsFinite(const Vector3& p)
{
    return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z);
}

bool KitHull::Compute(const Vector3* points, int count)
{
    vertices.clear();
    faces.clear();
    // A solid hull needs at least four points.
    if (!points || count < 4)
        return false;
    std::vector<float> coords;
    if (!HullCoordinates(points, count, coords))
        return false;
    btConvexHullComputer hull;
    // The stride is three floats per point, and both shrink arguments are zero; a negative result
    // counts as failure.
    if (hull.compute(coords.data(), 3 * sizeof(float), count, 0.0f, 0.0f) < 0)
        return false;
    for (int i = 0; i < hull.vertices.size(); ++i)
        vertices.emplace_back(hull.vertices[i].x(), hull.vertices[i].y(), hull.vertices[i].z());
    for (int f = 0; f < hull.faces.size(); ++f) {
        std::vector<int> face;
        const btConvexHullComputer::Edge* first = &hull.edges[hull.faces[f]];
        const btConvexHullComputer::Edge* e = first;
        // The loop walks the edge ring of one face from its first edge until it returns to that
        // edge, collecting each source vertex in order.
        do {
            face.push_back(e->getSourceVertex());
            e = e->getNextEdgeOfFace();
        } while (e != first);
        faces.push_back(std::move(face));
    }
    return true;
}
