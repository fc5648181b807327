// Time of one 1/45 s physics step of a level world with 10 or 40 enabled
// ragdolls (five bodies, two ball joints, two dashpots and a spring each)
// falling onto a level mesh of about 10,000 triangles. The step includes the
// ragdolls' own work: previous positions before the step and the joints
// interpolated after it. Every 90 steps (two seconds) the ragdolls are put
// back in the air, outside the timing, so that they never fall asleep.
#include "BenchTerrain.h"
#include "physics/world/PhysicsEngine.h"
#include "physics/world/PhysicsObjectHooks.h"
#include "physics/links/PhysicsObjectLink.h"
#include "physics/world/PhysicsWorld.h"
#include "world/WorldMesh.h"

#include "RagdollTestUtil.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace {

Vector3 DropPoint(int i)
{
    return Vector3(static_cast<float>(i % 8) * 8.0f - 28.0f, 6.0f + static_cast<float>(i / 8) * 0.5f,
                   static_cast<float>(i / 8) * 8.0f - 20.0f);
}

// Back in the air at the drop point, switched on again, at rest.
void Drop(HavokRagdoll* r, int i)
{
    r->DisableRagdoll();
    for (int b = 0; b < r->bodies.Count(); ++b) {
        r->bodies[b].body->SetPosition(DropPoint(i) + Vector3(0.6f * static_cast<float>(b), 0.0f, 0.0f));
        r->bodies[b].body->SetRotation(Quaternion(1.0f, 0.0f, 0.0f, 0.0f));
    }
    EnableTestRagdoll(r);
    r->ApplyVelocitiesToAllJoints(Vector3(0.0f, 0.0f, 0.0f), Vector3(0.0f, 0.0f, 0.0f));
}

void StepRagdolls(benchmark::State& state)
{
    const int count = static_cast<int>(state.range(0));
    PhysicsObjectHooks::SetInstance(PhysicsObjectLink::Get());
    PhysicsEngine engine;
    World world;
    WorldMesh* terrain = MakeBenchTerrain(71);
    world.AddEntity(terrain);
    world.RegisterMesh(terrain);
    PhysicsWorld* pw = engine.CreateWorld(&world, 5.0f, 0.3f);
    pw->GetLevel()->SetOwnerWorld(&world);
    pw->AddLevelMesh(terrain, 0.5f, 0.5f);
    pw->Start(true);
    std::vector<Model*> models;
    for (int i = 0; i < count; ++i) {
        models.push_back(BuildTestRagdoll(*pw->GetLevel(), world, DropPoint(i)));
        Drop(RagdollOf(models.back()), i);
    }
    int steps = 0;
    for (auto _ : state) {
        if (++steps % 90 == 0) {
            state.PauseTiming();
            for (int i = 0; i < count; ++i)
                Drop(RagdollOf(models[static_cast<size_t>(i)]), i);
            state.ResumeTiming();
        }
        benchmark::DoNotOptimize(pw->Step(1.0f / 45.0f));
    }
    state.counters["bodies"] = static_cast<double>(count * kTestRagdollBodies);
    for (Model* m : models)
        DeleteTestRagdoll(world, m);
    delete pw;
    PhysicsObjectHooks::SetInstance(nullptr);
}

} // namespace

BENCHMARK(StepRagdolls)->Arg(10)->Arg(40)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
