// Loads the input as a .wps waypoint-set file (automatic part included) and,
// when it loads, runs nearest-waypoint queries, waypoint searches, set-level
// route searches and walks the paths they give, picks and edits through a
// camera, then saves and reloads the graph. The same bytes are also read as
// a .fls floors file; what loads is queried, picked and sampled, and its
// saved form must load and save again unchanged. The same bytes are read
// once more as a .wpm zone/portal file and as a .flm floors file into a
// Pathfinder of a fixed World of two zones joined by a doorway; on what loads
// it runs closest-waypoint and link queries, shortest paths within and across
// the zones with walks of the paths, and a save that must load again. Seeds:
// grid graphs of one and of several sets, saved with their automatic
// structures by the graph's own writer, a floors file, a two-zone .wpm made
// by the Pathfinder's build and writer, and a .flm file.

#include "FuzzFiles.h"

#include "nav/Pathfinder.h"
#include "nav/WaypointGPath2.h"
#include "nav/WaypointSetGraph.h"
#include "world/Camera.h"
#include "world/Portal.h"
#include "world/World.h"
#include "world/Zone.h"

#include <cfloat>
#include <cmath>
#include <cstdlib>
#include <cstring>

// The script host is linked but no script library is needed here.
void RegisterScriptLibraries() {}

namespace {

FuzzBytes WriteSeedGrid(int side, int setsPerRow)
{
    WaypointSetGraph graph;
    const int cell = side / setsPerRow;
    for (int z = 0; z < side; z++) {
        for (int x = 0; x < side; x++) {
            Waypoint w{};
            w.position = Vector3(float(x) * 2.0f, 0.0f, float(z) * 2.0f);
            w.setId = uint16_t((z / cell) * setsPerRow + x / cell);
            w.restricted = (x + z) & 1;
            graph.AddWaypoint(w);
        }
    }
    graph.setCount = uint16_t(setsPerRow * setsPerRow);
    while (graph.setEnabled.Count() < graph.setCount)
        graph.setEnabled.Push(1);
    for (int z = 0; z < side; z++) {
        for (int x = 0; x < side; x++) {
            const int i = z * side + x;
            if (x + 1 < side)
                graph.AddEdge(i, i + 1);
            if (z + 1 < side)
                graph.AddEdge(i + side, i);
        }
    }
    const std::string path = FuzzScratchDir() + "seed.wps";
    if (!graph.Save(path.c_str(), 1.0f, true))
        return {};
    return FuzzReadFile(path);
}

FuzzBytes WriteSeedFloors()
{
    WaypointSetGraph graph;
    for (int k = 0; k < 2; k++) {
        auto* floor = new WaypointFloor;
        const float x = float(k) * 10.0f;
        floor->AddTriangle(Vector3(x, 0, 0), Vector3(x + 4, 0, 0), Vector3(x + 4, 1, 4));
        floor->AddTriangle(Vector3(x, 0, 0), Vector3(x + 4, 1, 4), Vector3(x, 1, 4));
        auto* outer = new WaypointFloorContour;
        for (const Vector3& p : { Vector3(x, 0, 0), Vector3(x + 4, 0, 0), Vector3(x + 4, 0, 4), Vector3(x, 0, 4) })
            outer->AddPoint(p);
        outer->ComputeOuter();
        floor->AddContour(outer);
        graph.floors.AddFloor(floor);
    }
    const std::string path = FuzzScratchDir() + "seed.fls";
    if (!graph.SaveFloors(path.c_str(), 1.0f))
        return {};
    return FuzzReadFile(path);
}

// A viewer at (0, 10, -20) looking along +z.
Camera FuzzCamera()
{
    Camera camera;
    camera.viewportWidth = 640;
    camera.viewportHeight = 480;
    camera.view = Matrix4::MakeTranslation(0.0f, -10.0f, 20.0f);
    camera.viewProjection = camera.view;
    return camera;
}

// Queries the floors, with a grid step that keeps the sampling small.
void ExerciseFloors(WaypointSetGraph& graph)
{
    WaypointFloorSet& floors = graph.floors;
    const Camera camera = FuzzCamera();
    const int rect[4] = { 0, 640, 0, 480 };
    floors.SelectByRay(&camera, rect, true);
    floors.SelectAll(true);
    Array<Vector3> points;
    for (int i = 0; i < floors.Count(); i++) {
        WaypointFloor& floor = *floors.GetFloor(i);
        floor.GetArea();
        for (WaypointFloorContour* contour : floor.contours) {
            contour->ContainsPoint(contour->points[0]);
            contour->ComputeOuter();
        }
        if (floor.vertices.Count() == 0 || floor.vertices.Count() > 64)
            continue;
        Vector3 p = floor.vertices[0];
        floor.ContainsPoint(p);
        floor.ProjectPoint(p);
        // A grid of a few points a side: the step is a quarter of the wider
        // side of the corners' bounds. A corner off the finite numbers would
        // leave that side out of the step while the bounds keep it, and the
        // grid would run to billions of points.
        float minX = p.x, maxX = p.x, minZ = p.z, maxZ = p.z;
        bool finite = true;
        for (const Vector3& v : floor.vertices) {
            finite = finite && std::isfinite(v.x) && std::isfinite(v.z);
            minX = std::fmin(minX, v.x);
            maxX = std::fmax(maxX, v.x);
            minZ = std::fmin(minZ, v.z);
            maxZ = std::fmax(maxZ, v.z);
        }
        const float extent = std::fmax(maxX - minX, maxZ - minZ);
        if (finite && extent > 0.0f && extent < 1e6f)
            floor.SamplePoints(extent / 4.0f, points);
    }
    floors.SelectByArea(false, true, 1.0f);
    int cursor = 0;
    while (floors.NextSelected(cursor)) {
    }
    floors.DeleteSelected();
}

void ExerciseEditing(WaypointSetGraph& graph)
{
    const Camera camera = FuzzCamera();
    graph.Pick(&camera, 320, 240, 5.0f, false);
    const int rect[4] = { 0, 640, 0, 480 };
    graph.Select(&camera, 1.0f, rect, true);
    graph.MoveSelected(Vector3(0.5f, 0.0f, 0.0f));
    graph.UndoMoves();
    if (graph.waypoints.Count() <= 64)
        graph.ConnectSelected(0.0f, 8.0f, true, true);
    graph.DuplicateSelected(Vector3(1.0f, 0.0f, 0.0f));
    graph.DeleteSelected();
}

void Walk(WaypointGPath2& path)
{
    Vector3 p;
    Vector3 direction;
    for (int step = 0; step < 64 && path.GetPoint(0, p); step++) {
        path.SmoothPoint(0, direction);
        path.PopPoint();
    }
}

void Exercise(WaypointSetGraph& graph)
{
    const int n = graph.waypoints.Count();
    if (n == 0)
        return;
    const Vector3 first = graph.waypoints[0].position;
    const Vector3 last = graph.waypoints[n - 1].position;
    graph.FindClosestWaypoint(first, FLT_MAX);
    graph.FindClosestWaypoint(Vector3(1.0f, 2.0f, 3.0f), 10.0f);
    int target;
    float length;
    graph.GetWaypointByPathNumber(0, 0, target, length);
    graph.GetWaypointByPathNumber(n - 1, 1, target, length);

    const int goals[2] = { n - 1, n / 2 };
    PathCursor cursor;
    graph.FindPathInSets(0, goals, 2, &cursor, false, nullptr, FLT_MAX, -1);
    graph.FindPathInSets(n - 1, goals, 1, nullptr, true, &first, 10.0f, graph.waypoints[n - 1].setId);

    // Stored automatic structures first, then the graph's own.
    WaypointGPath2 path;
    path.SetGraph(&graph);
    graph.FindShortestPath(first + Vector3(0.0f, 0.0f, 0.5f), last, &path);
    Walk(path);
    path.SetEdgeWindow(0.0f, 10000.0f);
    graph.FindShortestPath(last, first, &path);
    graph.DropAutomatic();
    graph.FindShortestPath(first, last, &path);
    Walk(path);
    ExerciseEditing(graph);
}

// The input as a floors file. What loads saves in a settled form (negative
// counts as 0, NaNs quieted) that loads and saves again to the same bytes.
void FuzzFloors(const std::string& input)
{
    static const std::string first = FuzzScratchDir() + "saved1.fls";
    static const std::string second = FuzzScratchDir() + "saved2.fls";
    WaypointSetGraph graph;
    if (!graph.LoadFloors(input.c_str(), 1.0f))
        return;
    if (!graph.SaveFloors(first.c_str(), 1.0f))
        std::abort();
    WaypointSetGraph again;
    if (!again.LoadFloors(first.c_str(), 1.0f) || !again.SaveFloors(second.c_str(), 1.0f)
        || FuzzReadFile(second) != FuzzReadFile(first))
        std::abort();
    ExerciseFloors(graph);
}

// Zone a spans x -1..4, zone b x 4..9 (y and z -1..10); the doorway lies in
// the plane x = 4 over z 1..3.
World& FuzzZoneWorld()
{
    static World* world = [] {
        auto* w = new World();
        for (int i = 0; i < 2; i++) {
            auto* zone = new Zone();
            zone->name = String(i == 0 ? "a" : "b");
            zone->box = AABB(Vector3(i == 0 ? -1.0f : 4.0f, -1, -1), Vector3(i == 0 ? 4.0f : 9.0f, 10, 10));
            zone->index = w->zones.Push(zone);
        }
        auto* door = new Portal();
        door->name = String("door");
        door->box = AABB(Vector3(4, 0, 1), Vector3(4, 3, 3));
        for (const Vector3& v : {Vector3(4, 0, 1), Vector3(4, 3, 1), Vector3(4, 3, 3), Vector3(4, 0, 3)})
            door->outline.AddVertex(v);
        door->planeIndex = w->planes.Push(Plane(1, 0, 0, 4));
        door->zoneIndices.Push(0);
        door->zoneIndices.Push(1);
        w->portals.Push(door);
        return w;
    }();
    return *world;
}

// Two 5 x 5 grids, b's moved 4 along x so that the columns at x = 4 are
// shared: the doorway's points.
FuzzBytes WriteSeedZones()
{
    Pathfinder pathfinder(FuzzZoneWorld());
    pathfinder.Build(1.0f);
    for (int i = 0; i < 2; i++) {
        PathfinderZone& zone = pathfinder.zones[i];
        zone.BuildTestGrid(5);
        zone.SelectAll(true);
        zone.MoveSelected(Vector3(float(4 * i), 0, 0));
        zone.SelectAll(false);
    }
    pathfinder.Build(1.0f);
    const std::string path = FuzzScratchDir() + "seed.wpm";
    if (!pathfinder.Save(path.c_str(), 1.0f))
        return {};
    return FuzzReadFile(path);
}

// A named .flm for zone "b": one triangle with its contour.
FuzzBytes WriteSeedZoneFloors()
{
    FuzzBytes bytes;
    auto word = [&bytes](uint32_t v) {
        for (int i = 0; i < 4; i++)
            bytes.push_back(uint8_t(v >> (8 * i)));
    };
    auto real = [&word](float f) {
        uint32_t v;
        memcpy(&v, &f, 4);
        word(v);
    };
    auto triangle = [&] {
        word(3);
        for (const Vector3& p : {Vector3(5, 1, 0), Vector3(8, 1, 0), Vector3(8, 1, 3)})
            real(p.x), real(p.y), real(p.z);
    };
    word(0xFFFFFFFFu);
    word(1);
    word(2);
    bytes.push_back('b');
    bytes.push_back(0);
    word(1);
    triangle();
    word(1);
    triangle();
    bytes.push_back(1);
    return bytes;
}

void WalkZonePath(PathfinderPath& path)
{
    Vector3 p, direction;
    for (int step = 0; step < 64 && !path.IsFinished(); step++)
        path.GetNextPoint(p, direction);
    path.PopPoint();
}

void ExerciseZones(Pathfinder& pathfinder)
{
    Vector3 points[4] = {Vector3(0, 1, 0), Vector3(3, 1, 2), Vector3(8, 1, 4), Vector3(20, 1, 20)};
    for (int z = 0; z < pathfinder.zoneCount && z < 4; z++) {
        const int n = pathfinder.GetWaypointCount(z);
        if (n > 0)
            pathfinder.GetWaypointPosition(z, n - 1, points[z]);
        int neighbour;
        float value;
        pathfinder.GetWaypointByPathNumber(z, 0, pathfinder.GetPathsNumber(z, 0), neighbour, value);
    }
    for (const Vector3& p : points) {
        int zone = -1, waypoint = -1;
        float distance = 0.0f;
        pathfinder.GetClosest(p, zone, waypoint, distance);
    }
    PathfinderPath path;
    path.Init(&pathfinder, PathfinderHeuristic, false);
    for (int a = 0; a < 4; a++) {
        for (int b = 0; b < 4; b++) {
            pathfinder.FindShortestPath(points[a], points[b], PathfinderHeuristic, path, (a + b) & 1);
            WalkZonePath(path);
        }
    }
    Array<PathfinderPortal*> route;
    if (pathfinder.portalCount > 0)
        pathfinder.FindZoneRoute(pathfinder.GetPortal(0), pathfinder.GetPortal(pathfinder.portalCount - 1), route, 0,
            false);
    pathfinder.CheckPortals();
}

// The input as a .wpm and as a .flm file.
void FuzzZones(const std::string& input)
{
    static const std::string saved = FuzzScratchDir() + "saved.wpm";
    Pathfinder pathfinder(FuzzZoneWorld());
    if (pathfinder.Load(input.c_str(), 1.0f, false)) {
        ExerciseZones(pathfinder);
        if (pathfinder.Save(saved.c_str(), 1.0f)) {
            Pathfinder again(FuzzZoneWorld());
            if (!again.Load(saved.c_str(), 1.0f, false))
                std::abort();
            ExerciseZones(again);
        }
    }
    Pathfinder floors(FuzzZoneWorld());
    floors.Build(1.0f);
    if (floors.LoadFloors(input.c_str(), 1.0f)) {
        static const std::string savedFloors = FuzzScratchDir() + "saved.flm";
        floors.SaveFloors(savedFloors.c_str(), 1.0f);
        floors.FlipZ();
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    FuzzWriteSeeds(*argc, *argv, { { "grid_one_set.wps", WriteSeedGrid(4, 1) },
                                   { "grid_four_sets.wps", WriteSeedGrid(6, 2) },
                                   { "grid_nine_sets.wps", WriteSeedGrid(6, 3) },
                                   { "two_floors.fls", WriteSeedFloors() },
                                   { "two_zones.wpm", WriteSeedZones() },
                                   { "zone_floor.flm", WriteSeedZoneFloors() } });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const std::string input = FuzzScratchDir() + "input.wps";
    static const std::string saved = FuzzScratchDir() + "saved.wps";
    if (!FuzzWriteFile(input, data, size))
        return 0;
    FuzzFloors(input);
    FuzzZones(input);
    WaypointSetGraph graph;
    if (!graph.Load(input.c_str(), 1.0f, false))
        return 0;
    Exercise(graph);
    if (graph.Save(saved.c_str(), 1.0f, false)) {
        WaypointSetGraph again;
        if (again.Load(saved.c_str(), 1.0f, false))
            Exercise(again);
    }
    return 0;
}
