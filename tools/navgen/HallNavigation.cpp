/*
 * Lays a waypoint graph over a level's hall floors. FindHallFloors picks the floor meshes and
 * orders them. LayOutHalls turns each one's top face into a temporary WaypointFloor, samples a
 * grid on it, keeps the points where BodyFits finds room, and opens one set per hall. It then
 * joins and cuts edges over all halls at once.
 */
#include "HallNavigation.h"

#include "math/AABB.h"
#include "nav/WaypointFloor.h"
#include "nav/WaypointSetGraph.h"
#include "world/Entity.h"
#include "world/World.h"
#include "world/WorldMesh.h"

#include <algorithm>
#include <cstring>
#include <memory>

namespace {

// The top face of a box mesh as a floor, to lay the hall's grid out on: the
// triangles whose corners all lie at the box's top, bounded by the face's
// rectangle.
WaypointFloor* FloorOfBox(const WorldMesh& mesh)
{
    const AABB& box = mesh.worldBox;
    const float top = box.max.y;
    auto* floor = new WaypointFloor();
    for (int k = 0; k + 2 < mesh.indices.Count(); k += 3) {
        const Vector3 a = mesh.VertexPosition(mesh.indices[k]);
        const Vector3 b = mesh.VertexPosition(mesh.indices[k + 1]);
        const Vector3 c = mesh.VertexPosition(mesh.indices[k + 2]);
        // Only triangles lying exactly at the box's top height count, so a sloped face or one
        // slightly below the top is left out.
        if (a.y == top && b.y == top && c.y == top)
            floor->AddTriangle(a, b, c);
    }
    auto* outline = new WaypointFloorContour();
    outline->AddPoint(Vector3(box.min.x, top, box.max.z));
    outline->AddPoint(Vector3(box.max.x, top, box.max.z));
    outline->AddPoint(Vector3(box.max.x, top, box.min.z));
    outline->AddPoint(Vector3(box.min.x, top, box.min.z));
    outline->ComputeOuter();
    floor->AddContour(outline);
    return floor;
}

} // namespace

bool BodyFits(const World& world, const Vector3& p, float floorHeight, const HallLayout& layout)
{
    // With the default layout, the body spans 0.6 to 1.8 above the ground and 0.5 across. The
    // floor it stands on, whose box ends at the ground, therefore does not block it.
    const AABB body(Vector3(p.x - layout.bodyRadius, floorHeight + layout.bodyBottom, p.z - layout.bodyRadius),
                    Vector3(p.x + layout.bodyRadius, floorHeight + layout.bodyTop, p.z + layout.bodyRadius));
    // Only the meshes' bounding boxes are tested, so any active mesh whose box overlaps rules the
    // point out, even where its triangles leave room.
    for (Entity* e = world.activeEntities; e; e = e->nextActive)
        if (e->AsWorldMesh() && e->worldBox.Intersects(body))
            return false;
    return true;
}

std::vector<const WorldMesh*> FindHallFloors(const World& world)
{
    std::vector<const WorldMesh*> halls;
    for (Entity* e = world.activeEntities; e; e = e->nextActive) {
        const WorldMesh* mesh = e->AsWorldMesh();
        if (mesh && std::strstr(mesh->name.Text(), "_floor"))
            halls.push_back(mesh);
    }
    // Byte-wise name order makes the first and last hall the same on every run.
    std::sort(halls.begin(), halls.end(), [](const WorldMesh* a, const WorldMesh* b) {
        return std::strcmp(a->name.Text(), b->name.Text()) < 0;
    });
    return halls;
}

bool LayOutHalls(WaypointSetGraph& graph, const World& world, const std::vector<const WorldMesh*>& halls,
                 const HallLayout& layout)
{
    for (size_t h = 0; h < halls.size(); h++) {
        const std::unique_ptr<WaypointFloor> floor(FloorOfBox(*halls[h]));
        Array<Vector3> grid;
        floor->SamplePoints(layout.gridStep, grid);
        // The first hall takes the graph's first set; each later one opens
        // the next.
        if (h > 0)
            graph.currentSet = graph.setCount;
        const uint16_t set = uint16_t(graph.NewSet());
        int added = 0;
        for (const Vector3& ground : grid) {
            if (!BodyFits(world, ground, ground.y, layout))
                continue;
            Waypoint w{};
            w.position = Vector3(ground.x, ground.y + layout.waypointHeight, ground.z);
            w.setId = set & 0xFFF;
            graph.AddWaypoint(w);
            added++;
        }
        // A hall with no waypoint ends the layout with the graph left partly filled.
        if (added == 0)
            return false;
    }
    graph.SelectAll(true);
    // Joining runs once over all sets, so edges may also span neighbouring halls. A reach of 2.6
    // covers a grid diagonal of 1.8 × √2 ≈ 2.55 but not two steps (3.6).
    graph.ConnectSelected(0.001f, layout.maxEdge, true, true);
    graph.CutBlockedEdges(world, layout.bodyRadius);
    graph.SelectAll(false);
    return true;
}
