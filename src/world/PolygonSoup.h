#pragma once

#include "core/Array.h"
#include "math/AABB.h"
#include "world/SoupPolygon.h"

class Mesh;
class Plane;
class WorldMesh;

// The geometry of a glass pane as loose convex polygons, cut by planes into
// pieces and written back into a mesh as a plain triangle list.
class PolygonSoup {
public:
    // Points within this distance of a cutting plane lie on it.
    static constexpr float kSplitEpsilon = 0.001f;

    PolygonSoup() = default;
    // One triangle polygon per three entries of the mesh's triangle list
    // (trailing entries are ignored).
    explicit PolygonSoup(const Mesh& mesh);

    // Recomputes the box of every vertex in use; returns the polygon count.
    int UpdateBounds();
    // Cuts every polygon by the plane; this soup stays as it is. Returns
    // SoupPolygon::SPLIT, ALL_FRONT (nothing behind, also for an empty soup)
    // or ALL_BACK (nothing in front).
    int Split(const Plane& plane, PolygonSoup& back, PolygonSoup& front) const;
    // Replaces the mesh's geometry by the fan triangles of every polygon.
    void WriteToMesh(WorldMesh& mesh) const;

    Array<SoupPolygon> polygons;
    AABB bounds;
};
