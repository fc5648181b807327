// Time of one 1/45 s step of a level world: a level mesh of about 10,000
// triangles and 0, 50 or 200 dynamic boxes dropped onto it.
#include "BenchTerrain.h"
#include "physics/world/HavokWorld.h"
#include "physics/kit/KitBody.h"
#include "physics/kit/KitShape.h"
#include "physics/kit/KitWorld.h"
#include "physics/world/PhysicsEngine.h"
#include "physics/world/PhysicsWorld.h"
#include "world/World.h"
#include "world/WorldMesh.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace {

void StepLevelWorld(benchmark::State& state)
{
    const int boxes = static_cast<int>(state.range(0));
    PhysicsEngine engine;
    World world;
    WorldMesh* terrain = MakeBenchTerrain(71); // 10,082 triangles, 142 units wide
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
