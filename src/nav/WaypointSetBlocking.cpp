#include "nav/WaypointSetGraph.h"

#include "nav/NavGeometry.h"
#include "world/Entity.h"
#include "world/Ray.h"
#include "world/World.h"
#include "world/WorldMesh.h"

// The bounding-box test is a cheap filter, so MeshBlocksSegment runs only for meshes whose box the
// ray meets; the segment length is passed along with the ray.
bool WaypointSetGraph::SegmentBlocked(const World& world, const Vector3& from, const Vector3& to) const
{
    Vector3 direction = to - from;
    direction.Normalize();
    const Ray ray(from, direction);
    const float length = Distance(from, to);
    for (Entity* e = world.activeEntities; e; e = e->nextActive) {
        const WorldMesh* mesh = e->AsWorldMesh();
        if (mesh && ray.IntersectsAABB(e->worldBox) && MeshBlocksSegment(*mesh, ray, length))
            return true;
    }
    return false;
}

void WaypointSetGraph::CutBlockedEdges(const World& world, float offset)
{
    // The straight segment, then shifted sideways by the offset along +x, -x,
    // +z and -z, so that an edge passes only where a body of that half-width
    // fits; heights are never shifted.
    const Vector3 shifts[5] = { Vector3(0, 0, 0), Vector3(offset, 0, 0), Vector3(-offset, 0, 0),
                                Vector3(0, 0, offset), Vector3(0, 0, -offset) };
    const int count = waypoints.Count();
    for (int i = 0; i < count; i++) {
        if (!waypoints[i].selected)
            continue;
        // Each unordered pair is visited once (j > i), so both directions are read up front and
        // removed together.
        for (int j = i + 1; j < count; j++) {
            if (!waypoints[j].selected)
                continue;
            const bool ij = HasEdge(i, j);
            const bool ji = HasEdge(j, i);
            if (!ij && !ji)
                continue;
            const Vector3 a = waypoints[i].position;
            const Vector3 b = waypoints[j].position;
            bool blocked = false;
            // Testing stops at the first blocked shift, since one is enough to cut the edge.
            for (const Vector3& shift : shifts) {
                if (SegmentBlocked(world, a + shift, b + shift)) {
                    blocked = true;
                    break;
                }
            }
            if (!blocked)
                continue;
            if (ij)
                RemoveEdge(i, j);
            if (ji)
                RemoveEdge(j, i);
        }
    }
}
