// Waypoint-set navigation on a generated 100 x 100 grid (10,000 waypoints,
// 1 unit apart, joined to their four neighbours both ways), as one set and
// cut into 100 sets of 10 x 10: corner-to-corner route searches (alone and
// with the path walked, which searches the later stretches), building the
// automatic structures with the quadratic sort, and nearest-waypoint queries.
// The waypoint search alone runs on square grids of 1k, 4k and 16k waypoints
// beside a plain A* over the same graph (RawAStar.h).

#include "nav/WaypointGPath2.h"
#include "nav/WaypointSetGraph.h"

#include "RawAStar.h"

#include <benchmark/benchmark.h>

#include <cfloat>
#include <memory>

namespace {

constexpr int kSide = 100;

// Each waypoint's set is (z / cell) · setsPerRow + x / cell, with cell = side / setsPerRow. With
// setsPerRow 10 and side 100, the waypoint at (37, 52) goes to set 5 · 10 + 3 = 53. Ids stay below
// setsPerRow² only when side divides evenly.
std::unique_ptr<WaypointSetGraph> MakeGrid(int setsPerRow, int side = kSide)
{
    auto graph = std::make_unique<WaypointSetGraph>();
    const int cell = side / setsPerRow;
    for (int z = 0; z < side; z++) {
        for (int x = 0; x < side; x++) {
            Waypoint w{};
            w.position = Vector3(float(x), 0.0f, float(z));
            w.setId = uint16_t((z / cell) * setsPerRow + x / cell);
            graph->AddWaypoint(w);
        }
    }
    graph->setCount = uint16_t(setsPerRow * setsPerRow);
    // Every set is marked enabled.
    while (graph->setEnabled.Count() < graph->setCount)
        graph->setEnabled.Push(1);
    Array<int> sources;
    Array<int> targets;
    for (int i = 0; i < side * side; i++) {
        const int x = i % side;
        const int z = i / side;
        // Neighbours are taken in the order below, left, right, above, with -1 at the grid edge.
        // Both ends of each link push it, so every link exists in both directions: a corner has 2
        // edges, an inner waypoint 4, and a 100 grid has 39,600 directed edges in total.
        const int neighbours[4] = { z > 0 ? i - side : -1, x > 0 ? i - 1 : -1, x + 1 < side ? i + 1 : -1,
                                    z + 1 < side ? i + side : -1 };
        for (int n : neighbours) {
            if (n < 0)
                continue;
            sources.Push(i);
            targets.Push(n);
        }
    }
    graph->AddEdges(sources, targets);
    // Run only after the edges exist, because this builds the automatic structures from the
    // finished graph.
    graph->GenerateAutomatic();
    return graph;
}

// Both grids are built on the first call and then shared by every benchmark that uses them. Any
// value other than 1 selects the grid of 100 sets.
WaypointSetGraph& Grid(int sets)
{
    static std::unique_ptr<WaypointSetGraph> one = MakeGrid(1);
    static std::unique_ptr<WaypointSetGraph> hundred = MakeGrid(10);
    return sets == 1 ? *one : *hundred;
}

// The start lies 0.2 off waypoint 0, while the far corner sits exactly on waypoint 9,999.
const Vector3 kCorner(0.0f, 0.0f, 0.2f);
const Vector3 kFarCorner(float(kSide - 1), 0.0f, float(kSide - 1));

void BM_CornerToCornerSearch(benchmark::State& state)
{
    WaypointSetGraph& graph = Grid(int(state.range(0)));
    WaypointGPath2 path;
    path.SetGraph(&graph);
    float length = 0.0f;
    for (auto _ : state) {
        length = graph.FindShortestPath(kCorner, kFarCorner, &path);
        benchmark::DoNotOptimize(length);
    }
    state.counters["length"] = length;
}
BENCHMARK(BM_CornerToCornerSearch)->Arg(1)->Arg(100)->Unit(benchmark::kMillisecond);

void BM_CornerToCornerSearchAndWalk(benchmark::State& state)
{
    WaypointSetGraph& graph = Grid(int(state.range(0)));
    WaypointGPath2 path;
    path.SetGraph(&graph);
    int points = 0;
    for (auto _ : state) {
        graph.FindShortestPath(kCorner, kFarCorner, &path);
        Vector3 p;
        Vector3 direction;
        points = 0;
        // Consumes the path one point at a time. The count covers every point popped, including
        // those of later stretches that the path finds as it is walked.
        while (path.GetPoint(0, p)) {
            path.SmoothPoint(0, direction);
            path.PopPoint();
            points++;
        }
        benchmark::DoNotOptimize(p);
    }
    state.counters["points"] = points;
}
BENCHMARK(BM_CornerToCornerSearchAndWalk)->Arg(1)->Arg(100)->Unit(benchmark::kMillisecond);

void BM_GenerateAutomatic(benchmark::State& state)
{
    // A fresh graph is built for each run; a range of 1 gives one set, and any other value gives
    // 10 x 10 sets.
    std::unique_ptr<WaypointSetGraph> graph = MakeGrid(int(state.range(0)) == 1 ? 1 : 10);
    for (auto _ : state) {
        // The sort runs in full only when the order is not known to hold.
        graph->DropAutomatic();
        graph->sortedByX = 0;
        graph->GenerateAutomatic();
        benchmark::DoNotOptimize(graph->setLinks.Count());
    }
    state.counters["links"] = graph->setLinks.Count();
}
BENCHMARK(BM_GenerateAutomatic)->Arg(1)->Arg(100)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_NearestWaypoint(benchmark::State& state)
{
    WaypointSetGraph& graph = Grid(1);
    uint32_t seed = 12345;
    int found = 0;
    for (auto _ : state) {
        // A fixed-seed linear congruential step makes the query sequence repeat from run to run.
        // Bits 8–23 are scaled into [0, kSide), so 0x8000 gives 50.
        seed = seed * 1664525u + 1013904223u;
        const float x = float(seed >> 8 & 0xFFFF) / 65536.0f * kSide;
        seed = seed * 1664525u + 1013904223u;
        const float z = float(seed >> 8 & 0xFFFF) / 65536.0f * kSide;
        found = graph.FindClosestWaypoint(Vector3(x, 0.5f, z), FLT_MAX);
        benchmark::DoNotOptimize(found);
    }
}
BENCHMARK(BM_NearestWaypoint);

// One set of side x side waypoints, built once per size.
WaypointSetGraph& SquareGrid(int side)
{
    // One slot per size: 32 → 1,024 waypoints, 64 → 4,096, and every other side shares slot 2
    // (16,384 for 128). That slot keeps whichever size was built first.
    static std::unique_ptr<WaypointSetGraph> grids[3];
    std::unique_ptr<WaypointSetGraph>& grid = grids[side == 32 ? 0 : side == 64 ? 1 : 2];
    if (!grid)
        grid = MakeGrid(1, side);
    return *grid;
}

void BM_WaypointSearch(benchmark::State& state)
{
    const int side = int(state.range(0));
    WaypointSetGraph& graph = SquareGrid(side);
    // The search runs from waypoint 0 at (0, 0) to the last index, which is the far corner
    // (side-1, side-1).
    const int goal = side * side - 1;
    float length = 0.0f;
    for (auto _ : state) {
        length = graph.FindPathInSets(0, &goal, 1, nullptr, false, nullptr, FLT_MAX, -1);
        benchmark::DoNotOptimize(length);
    }
    state.counters["length"] = length;
}
BENCHMARK(BM_WaypointSearch)->Arg(32)->Arg(64)->Arg(128)->Unit(benchmark::kMicrosecond);

void BM_RawAStarOnWaypointGrid(benchmark::State& state)
{
    const int side = int(state.range(0));
    WaypointSetGraph& graph = SquareGrid(side);
    // Built once outside the timing, from each waypoint's position and its edges firstEdge to
    // firstEdge + edgeCount - 1, so the timed loop compares only the search itself.
    const RawGraph raw = MakeRawGraph(
        graph.waypoints.Count(), [&](int i) { return graph.waypoints[i].position; },
        [&](int i, auto&& visit) {
            const Waypoint& w = graph.waypoints[i];
            for (int k = w.firstEdge; k < w.firstEdge + w.edgeCount; k++)
                visit(graph.edgeTargets[k], graph.edgeLengths[k]);
        });
    float length = 0.0f;
    int expanded = 0;
    for (auto _ : state) {
        // RawAStar fills `expanded` on every run, and the last run's count is the one reported.
        length = RawAStar(raw, 0, side * side - 1, expanded);
        benchmark::DoNotOptimize(length);
    }
    state.counters["length"] = length;
    state.counters["expanded"] = expanded;
}
BENCHMARK(BM_RawAStarOnWaypointGrid)->Arg(32)->Arg(64)->Arg(128)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
