// Loads the input as a .wps waypoint-set file (automatic part included) and,
// when it loads, runs nearest-waypoint queries, waypoint searches, set-level
// route searches and walks the paths they give, then saves and reloads the
// graph. Seeds: grid graphs of one and of several sets, saved with their
// automatic structures by the graph's own writer.

#include "FuzzFiles.h"

#include "nav/WaypointGPath2.h"
#include "nav/WaypointSetGraph.h"

#include <cfloat>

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
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    FuzzWriteSeeds(*argc, *argv, { { "grid_one_set.wps", WriteSeedGrid(4, 1) },
                                   { "grid_four_sets.wps", WriteSeedGrid(6, 2) },
                                   { "grid_nine_sets.wps", WriteSeedGrid(6, 3) } });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const std::string input = FuzzScratchDir() + "input.wps";
    static const std::string saved = FuzzScratchDir() + "saved.wps";
    if (!FuzzWriteFile(input, data, size))
        return 0;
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
