/*
 * Turns a triangle mesh into separate convex polygons, cuts them by a plane into a back and a
 * front soup, and writes a soup out as an unshared triangle list. The constructor and Split both
 * end by recomputing bounds, so after either call the box covers the vertices in use.
 */
#include "world/PolygonSoup.h"

#include "math/Plane.h"
#include "world/WorldMesh.h"

#include <cstdint>

PolygonSoup::PolygonSoup(const Mesh& mesh)
{
    const int n = mesh.indices.Count() / 3;
    polygons.Resize(n);
    for (int t = 0; t < n; ++t)
        for (int k = 0; k < 3; ++k)
            polygons[t].AddVertex(SoupVertex(mesh.vertices[mesh.indices[3 * t + k]]));
    UpdateBounds();
}

int PolygonSoup::UpdateBounds()
{
    bounds.Reset();
    for (const SoupPolygon& p : polygons)
        for (int i = 0; i < p.count; ++i)
            bounds.AddPoint(p.vertices[i].position);
    return polygons.Count();
}

int PolygonSoup::Split(const Plane& plane, PolygonSoup& back, PolygonSoup& front) const
{
    // Back and front are emptied before the loop reads this soup's polygons, so neither may be
    // this soup.
    back.polygons.Reset(0);
    front.polygons.Reset(0);
    SoupPolygon frontPiece, backPiece;
    for (const SoupPolygon& p : polygons) {
        switch (p.Split(plane, frontPiece, backPiece, kSplitEpsilon)) {
        case SoupPolygon::SPLIT:
            back.polygons.Push(backPiece);
            front.polygons.Push(frontPiece);
            break;
        case SoupPolygon::ALL_FRONT: front.polygons.Push(p); break;
        case SoupPolygon::ALL_BACK: back.polygons.Push(p); break;
        default: break; // a degenerate cut drops the polygon
        }
    }
    back.UpdateBounds();
    front.UpdateBounds();
    // Back is tested first, so an empty soup, or one where every polygon was dropped, reports
    // ALL_FRONT.
    if (back.polygons.Count() == 0)
        return SoupPolygon::ALL_FRONT;
    if (front.polygons.Count() == 0)
        return SoupPolygon::ALL_BACK;
    return SoupPolygon::SPLIT;
}

void PolygonSoup::WriteToMesh(WorldMesh& mesh) const
{
    mesh.vertices.Reset(0);
    mesh.indices.Reset(0);
    mesh.stripIndices.Reset(0);
    // Triangle indices are 16 bits: triangles past that range are left out
    // rather than wrapped onto the first vertices.
    const int kIndexLimit = 65536;
    int n = 0;
    for (const SoupPolygon& p : polygons) {
        // Fan triangulation: a polygon of count vertices gives count - 2 triangles (0, k, k+1),
        // each with its own three vertices, so every index equals its vertex number. The limit
        // stops after 21845 triangles, at n = 65535.
        for (int k = 1; k < p.count - 1 && n + 3 <= kIndexLimit; ++k) {
            mesh.vertices.Push(p.vertices[0].ToMeshVertex());
            mesh.vertices.Push(p.vertices[k].ToMeshVertex());
            mesh.vertices.Push(p.vertices[k + 1].ToMeshVertex());
            for (int j = 0; j < 3; ++j)
                mesh.indices.Push(static_cast<uint16_t>(n + j));
            n += 3;
        }
    }
    // Only a single group is pointed at the new triangles; any other group layout is left
    // untouched.
    if (mesh.groups.Count() == 1) {
        mesh.groups[0].firstIndex = 0;
        mesh.groups[0].primitiveCount = static_cast<uint32_t>(mesh.indices.Count() / 3);
    }
}
