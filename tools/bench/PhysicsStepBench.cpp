// Time of one 1/45 s step of a level world: a level mesh of about 10,000
// triangles and 0, 50 or 200 dynamic boxes dropped onto it.
#include "physics/HavokWorld.h"
#include "physics/KitBody.h"
#include "physics/KitShape.h"
#include "physics/KitWorld.h"
#include "physics/PhysicsEngine.h"
#include "physics/PhysicsWorld.h"
#include "world/World.h"
#include "world/WorldMesh.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

namespace {

// A rolling terrain grid of 71 x 71 cells (10,082 triangles), 140 units wide.
WorldMesh* MakeTerrain()
{
    const int cells = 71;
    const float size = 2.0f;
    WorldMesh* m = new WorldMesh();
    m->name = String("terrain");
    for (int z = 0; z <= cells; ++z) {
        for (int x = 0; x <= cells; ++x) {
            MeshVertex v{};
            v.x = (static_cast<float>(x) - cells * 0.5f) * size;
            v.z = (static_cast<float>(z) - cells * 0.5f) * size;
            v.y = std::sin(v.x * 0.2f) * std::cos(v.z * 0.15f) * 2.0f;
            m->vertices.Push(v);
        }
    }
    for (int z = 0; z < cells; ++z) {
        for (int x = 0; x < cells; ++x) {
            uint16_t a = static_cast<uint16_t>(z * (cells + 1) + x);
            uint16_t b = static_cast<uint16_t>(a + 1);
            uint16_t c = static_cast<uint16_t>(a + cells + 1);
            uint16_t d = static_cast<uint16_t>(c + 1);
            for (uint16_t i : {a, c, b, b, c, d})
                m->indices.Push(i);
        }
    }
    return m;
}

void StepLevelWorld(benchmark::State& state)
{
    const int boxes = static_cast<int>(state.range(0));
    PhysicsEngine engine;
    World world;
    WorldMesh* terrain = MakeTerrain();
    world.AddEntity(terrain);
    world.RegisterMesh(terrain);
    PhysicsWorld* pw = engine.CreateWorld(&world, 5.0f, 0.3f);
    // Built without the cache folder: the tree is compiled in memory.
    pw->AddLevelMesh(terrain, 0.5f, 0.5f);
    pw->Start(true);
    std::vector<KitBody*> bodies;
    for (int i = 0; i < boxes; ++i) {
        KitBodyInfo info;
        info.shape = KitShape::CreateBox(Vector3(0.5f, 0.5f, 0.5f));
        info.position = Vector3(static_cast<float>(i % 15) * 4.0f - 28.0f, 5.0f + static_cast<float>(i / 15) * 1.5f,
                                static_cast<float>((i * 7) % 15) * 4.0f - 28.0f);
        info.mass = 10.0f;
        info.filterInfo = 4;
        KitBody* b = new KitBody(info);
        b->SetNeverDeactivate();
        pw->GetLevel()->GetKitWorld()->AddBody(b);
        bodies.push_back(b);
    }
    for (auto _ : state)
        benchmark::DoNotOptimize(pw->Step(1.0f / 45.0f));
    state.counters["triangles"] = static_cast<double>(terrain->indices.Count() / 3);
    for (KitBody* b : bodies)
        delete b;
    delete pw;
}

} // namespace

BENCHMARK(StepLevelWorld)->Arg(0)->Arg(50)->Arg(200)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
