// One visibility update on the demo level (two halls joined by a doorway,
// a pillar anti-portal in the first) with 1,000 entity boxes spread over
// both halls on a 1.0 grid, seen from (2, 3, 8.5) looking along +x: the
// portal walk with anti-portals (its occluder planes cached, the eye at
// rest), the same with the eye moving every update (planes rebuilt), and the
// flat walk over the active list.

#include "render/visibility/PortalVisibility.h"
#include "world/Camera.h"
#include "world/Entity.h"
#include "world/PerspectiveFixture.h"
#include "world/World.h"
#include "world/WorldHost.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>

namespace {

constexpr int kEntities = 1000;

// A client's host: entities are linked into the zones they touch.
class ClientHost : public WorldHost {
public:
    World* GetWorld() override { return world; }
    bool IsDedicatedServer() override { return false; }
    World* world = nullptr;
};

struct DemoScene {
    DemoScene()
    {
        host.world = &world;
        gWorldHost = &host;
        if (!world.LoadMeshPakFile(DEMO_LEVEL_FILE)) {
            std::fprintf(stderr, "cannot load %s\n", DEMO_LEVEL_FILE);
            std::exit(1);
        }
        world.Init(1.0f);
        // 40 x 25 boxes over x 0.5..31.5 (two halls), z 0.5..15.5.
        for (int i = 0; i < kEntities; i++) {
            Entity* e = world.CreateEntity(0, nullptr, "box", 1.0f, false);
            const Vector3 c(0.5f + 0.8f * float(i % 40), 1.0f, 0.5f + 0.6f * float(i / 40));
            e->worldBox = AABB(c - Vector3(0.2f, 0.2f, 0.2f), c + Vector3(0.2f, 0.2f, 0.2f));
            world.AddEntity(e);
        }
        camera.projection = TestPerspective(1.5707964f, 4.0f / 3.0f, 0.1f, 200.0f);
        camera.position = Vector3(2, 3, 8.5f);
        camera.angles = Vector3(90, 0, 0);
        camera.Update();
    }
    ~DemoScene()
    {
        world.Release();
        gWorldHost = nullptr;
    }

    World world;
    ClientHost host;
    Camera camera;
};

// Argument 1: the portal walk; 0: the flat walk.
void BM_Update(benchmark::State& state)
{
    DemoScene scene;
    PortalVisibility vis(scene.camera, &scene.world);
    const bool usePortals = state.range(0) != 0;
    for (auto _ : state) {
        vis.Update(usePortals, false);
        benchmark::DoNotOptimize(vis.Visible().Count());
    }
    state.counters["listed"] = vis.Visible().Count();
}
BENCHMARK(BM_Update)->Arg(1)->Arg(0);

void BM_PortalWalkMovingEye(benchmark::State& state)
{
    DemoScene scene;
    PortalVisibility vis(scene.camera, &scene.world);
    float step = 0.0f;
    for (auto _ : state) {
        step = step > 1.0f ? 0.0f : step + 0.001f;
        scene.camera.position = Vector3(2, 3, 8.5f + step);
        scene.camera.Update();
        vis.Update(true, false);
        benchmark::DoNotOptimize(vis.Visible().Count());
    }
    state.counters["listed"] = vis.Visible().Count();
}
BENCHMARK(BM_PortalWalkMovingEye);

} // namespace

BENCHMARK_MAIN();
