// The zone/portal pathfinder: a corner-to-corner waypoint search on the
// 100 x 100 test grid (10,000 waypoints, one zone), and across a generated
// World of 4 x 4 box zones of 25 x 25 waypoints each (625 a zone, 1 unit
// apart, neighbours joined), each zone sharing its border column or row with
// the next and joined to it by a doorway five waypoints wide: the shortest
// path from one corner of the World to the other, alone and with the path
// walked (which searches the later legs zone by zone). The zone search alone
// also runs on test grids of 1k, 4k and 16k waypoints beside a plain A* over
// the same links (RawAStar.h).

#include "nav/Pathfinder.h"
#include "world/Portal.h"
#include "world/World.h"
#include "world/Zone.h"

#include "RawAStar.h"

#include <benchmark/benchmark.h>

#include <cfloat>
#include <memory>

namespace {

constexpr int kZones = 4;
constexpr int kSide = 25;
constexpr float kStride = float(kSide - 1);

// A doorway in the plane x = at (alongX false) or z = at, over the
// waypoints 10 .. 14 of the shared border.
Portal* MakeDoor(World& world, bool alongX, float at, float offset, int zoneA, int zoneB)
{
    auto* door = new Portal();
    const Vector3 low = alongX ? Vector3(offset + 10, 0, at) : Vector3(at, 0, offset + 10);
    const Vector3 high = alongX ? Vector3(offset + 14, 2, at) : Vector3(at, 2, offset + 14);
    door->box = AABB(low, high);
    door->outline.AddVertex(low);
    door->outline.AddVertex(high);
    door->outline.AddVertex(alongX ? Vector3(offset + 14, 0, at) : Vector3(at, 0, offset + 14));
    door->planeIndex = world.planes.Push(alongX ? Plane(0, 0, 1, at) : Plane(1, 0, 0, at));
    door->zoneIndices.Push(zoneA);
    door->zoneIndices.Push(zoneB);
    world.portals.Push(door);
    return door;
}

struct ZoneGrid {
    World world;
    std::unique_ptr<Pathfinder> pathfinder;

    ZoneGrid()
    {
        for (int zz = 0; zz < kZones; zz++) {
            for (int zx = 0; zx < kZones; zx++) {
                auto* zone = new Zone();
                zone->box = AABB(Vector3(kStride * float(zx), -1, kStride * float(zz)),
                    Vector3(kStride * float(zx + 1), 10, kStride * float(zz + 1)));
                zone->index = world.zones.Push(zone);
            }
        }
        for (int zz = 0; zz < kZones; zz++) {
            for (int zx = 0; zx < kZones; zx++) {
                const int i = zz * kZones + zx;
                if (zx + 1 < kZones)
                    MakeDoor(world, false, kStride * float(zx + 1), kStride * float(zz), i, i + 1);
                if (zz + 1 < kZones)
                    MakeDoor(world, true, kStride * float(zz + 1), kStride * float(zx), i, i + kZones);
            }
        }
        pathfinder = std::make_unique<Pathfinder>(world);
        pathfinder->Build(0.5f);
        for (int i = 0; i < kZones * kZones; i++) {
            PathfinderZone& zone = pathfinder->zones[i];
            zone.BuildTestGrid(kSide);
            zone.SelectAll(true);
            zone.MoveSelected(Vector3(kStride * float(i % kZones), -1, kStride * float(i / kZones)));
            zone.SelectAll(false);
        }
        pathfinder->Build(0.5f);
    }
    ~ZoneGrid()
    {
        pathfinder.reset();
        world.Release();
    }
};

ZoneGrid& SharedZoneGrid()
{
    static ZoneGrid grid;
    return grid;
}

void BM_FindPathOnTestGrid(benchmark::State& state)
{
    World world;
    Pathfinder pathfinder(world);
    pathfinder.BuildTestGrid(100);
    PathfinderZone& zone = pathfinder.defaultZone;
    const int goal[1] = {zone.GetWaypointCount() - 1};
    for (auto _ : state) {
        PointList points;
        const float length = zone.FindPath(0, goal, 1, PathfinderHeuristic, points, false, nullptr, FLT_MAX);
        benchmark::DoNotOptimize(length);
        if (points.Count() == 0)
            state.SkipWithError("no path on the grid");
    }
    world.Release();
}
BENCHMARK(BM_FindPathOnTestGrid)->Unit(benchmark::kMicrosecond);

const Vector3 kFrom(0.2f, 0.0f, 0.3f);
const Vector3 kTo(kStride * kZones - 0.2f, 0.0f, kStride * kZones - 0.3f);

void BM_FindShortestPathAcrossZones(benchmark::State& state)
{
    ZoneGrid& grid = SharedZoneGrid();
    PathfinderPath path;
    path.Init(grid.pathfinder.get(), PathfinderHeuristic, false);
    for (auto _ : state) {
        const float length = grid.pathfinder->FindShortestPath(kFrom, kTo, PathfinderHeuristic, path, false);
        benchmark::DoNotOptimize(length);
        if (!(path.length < FLT_MAX))
            state.SkipWithError("no path across the zones");
    }
}
BENCHMARK(BM_FindShortestPathAcrossZones)->Unit(benchmark::kMicrosecond);

void BM_FindAndWalkAcrossZones(benchmark::State& state)
{
    ZoneGrid& grid = SharedZoneGrid();
    PathfinderPath path;
    path.Init(grid.pathfinder.get(), PathfinderHeuristic, false);
    int64_t points = 0;
    for (auto _ : state) {
        grid.pathfinder->FindShortestPath(kFrom, kTo, PathfinderHeuristic, path, false);
        Vector3 p, direction;
        while (!path.IsFinished()) {
            path.GetNextPoint(p, direction);
            points++;
        }
        benchmark::DoNotOptimize(p);
    }
    state.counters["points"] = benchmark::Counter(double(points), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_FindAndWalkAcrossZones)->Unit(benchmark::kMicrosecond);

// A Pathfinder whose default zone is a side x side test grid, built once per
// size.
struct TestGrid {
    World world;
    std::unique_ptr<Pathfinder> pathfinder;

    explicit TestGrid(int side) : pathfinder(std::make_unique<Pathfinder>(world)) { pathfinder->BuildTestGrid(side); }
    ~TestGrid()
    {
        pathfinder.reset();
        world.Release();
    }
    PathfinderZone& Zone() { return pathfinder->defaultZone; }
};

TestGrid& SharedTestGrid(int side)
{
    static std::unique_ptr<TestGrid> grids[3];
    std::unique_ptr<TestGrid>& grid = grids[side == 32 ? 0 : side == 64 ? 1 : 2];
    if (!grid)
        grid = std::make_unique<TestGrid>(side);
    return *grid;
}

void BM_ZoneSearch(benchmark::State& state)
{
    PathfinderZone& zone = SharedTestGrid(int(state.range(0))).Zone();
    const int goal[1] = {zone.GetWaypointCount() - 1};
    float length = 0.0f;
    for (auto _ : state) {
        PointList points;
        length = zone.FindPath(0, goal, 1, PathfinderHeuristic, points, false, nullptr, FLT_MAX);
        benchmark::DoNotOptimize(length);
    }
    state.counters["length"] = length;
}
BENCHMARK(BM_ZoneSearch)->Arg(32)->Arg(64)->Arg(128)->Unit(benchmark::kMicrosecond);

void BM_RawAStarOnZoneGrid(benchmark::State& state)
{
    PathfinderZone& zone = SharedTestGrid(int(state.range(0))).Zone();
    const RawGraph raw = MakeRawGraph(
        zone.GetWaypointCount(), [&](int i) { return zone.waypoints[i]; },
        [&](int i, auto&& visit) {
            int cursor = 0;
            float value;
            for (int t = zone.NextNeighbourIndex(i, cursor, value); t >= 0; t = zone.NextNeighbourIndex(i, cursor, value))
                visit(t, zone.LinkLength(i, t));
        });
    float length = 0.0f;
    int expanded = 0;
    for (auto _ : state) {
        length = RawAStar(raw, 0, zone.GetWaypointCount() - 1, expanded);
        benchmark::DoNotOptimize(length);
    }
    state.counters["length"] = length;
    state.counters["expanded"] = expanded;
}
BENCHMARK(BM_RawAStarOnZoneGrid)->Arg(32)->Arg(64)->Arg(128)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
