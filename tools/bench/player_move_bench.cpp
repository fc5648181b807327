// Server frames of a level's physics world with players and crates: every
// player runs one client input (45 inputs a second, 22 ms each) and the
// world makes its 1/45 s step, which updates every object; and the same
// step with 200 crates falling and settling on the floor, also timed over a
// fresh level's first two seconds.
#include "net/PlayerInput.h"
#include "physics/HavokWorld.h"
#include "physics/KitBody.h"
#include "physics/KitShape.h"
#include "physics/KitWorld.h"
#include "physics/PhysicsEngine.h"
#include "physics/PhysicsObject.h"
#include "physics/PhysicsObjectHooks.h"
#include "physics/PhysicsObjectLink.h"
#include "physics/PhysicsWorld.h"
#include "world/Entity.h"
#include "world/World.h"
#include "world/WorldMesh.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace {

constexpr float kStep = 1.0f / 45.0f + 1e-6f;

// A level world with a 200 x 200 floor of level geometry whose top is y = 0.
class BenchLevel {
public:
    BenchLevel()
    {
        PhysicsObjectHooks::SetInstance(PhysicsObjectLink::Get());
        physics = engine.CreateWorld(&world, 5.0f, 0.3f);
        physics->GetLevel()->SetOwnerWorld(&world);
        physics->Start(true);
        KitBodyInfo info;
        info.shape = KitShape::CreateBox(Vector3(100.0f, 0.5f, 100.0f));
        info.position = Vector3(0.0f, -0.5f, 0.0f);
        info.motionType = KIT_MOTION_FIXED;
        info.filterInfo = 1;
        floor = new KitBody(info);
        physics->GetLevel()->GetKitWorld()->AddBody(floor);
    }
    ~BenchLevel()
    {
        for (int i = 1; i < world.entities.Count(); ++i)
            if (Entity* e = world.entities[i])
                delete e->physicsObject, e->physicsObject = nullptr;
        delete physics;
        delete floor;
        PhysicsObjectHooks::SetInstance(nullptr);
    }

    PhysicsObject* Add(int kind, const Vector3& position)
    {
        Entity* e = new Entity(ENTITY_PLAIN);
        e->position = position;
        e->rotation = Quaternion(1.0f, 0.0f, 0.0f, 0.0f);
        world.AddEntity(e);
        e->physicsObject = physics->CreatePhysicsObject(position, e->rotation, kind, e, 1.0f, -1, false);
        return e->physicsObject;
    }

    PhysicsEngine engine;
    World world;
    PhysicsWorld* physics = nullptr;
    KitBody* floor = nullptr;
};

// Players on a grid, each running in a circle (forward, turning).
void MovePlayers(benchmark::State& state)
{
    const int count = static_cast<int>(state.range(0));
    BenchLevel level;
    std::vector<PhysicsObject*> players;
    for (int i = 0; i < count; ++i) {
        Vector3 feet(static_cast<float>(i % 8) * 12.0f - 42.0f, 0.0f, static_cast<float>(i / 8) * 12.0f - 42.0f);
        PhysicsObject* p = level.Add(100, feet);
        p->SetPawnHeadPos(feet + Vector3(0.0f, 2.0f, 0.0f));
        players.push_back(p);
    }
    PlayerInput input;
    input.milliseconds = 22;
    long frame = 0;
    for (auto _ : state) {
        input.actions = frame % 90 < 80 ? 2u : 34u;
        input.yaw = static_cast<uint16_t>(frame * 400);
        for (PhysicsObject* p : players)
            p->RunNetPlayerInput(&input, true, true);
        benchmark::DoNotOptimize(level.physics->Step(kStep));
        ++frame;
    }
    state.counters["players"] = count;
    state.counters["inputs/s"] = benchmark::Counter(static_cast<double>(count) * static_cast<double>(frame),
                                                    benchmark::Counter::kIsRate);
}

// A level's movable crate: a 1 x 1 x 1 box mesh marked physical, its
// corners in world space as the level file has them.
WorldMesh* MakeCrate(World& world, const Vector3& lo)
{
    WorldMesh* m = new WorldMesh();
    m->name = String("crate_phys");
    m->flags |= MESH_FLAG_PHYSICAL;
    for (int i = 0; i < 8; ++i) {
        MeshVertex v{};
        v.x = lo.x + (i & 1 ? 1.0f : 0.0f);
        v.y = lo.y + (i & 2 ? 1.0f : 0.0f);
        v.z = lo.z + (i & 4 ? 1.0f : 0.0f);
        m->vertices.Push(v);
    }
    const uint16_t faces[36] = {0, 1, 3, 0, 3, 2, 4, 6, 7, 4, 7, 5, 0, 4, 5, 0, 5, 1,
                                2, 3, 7, 2, 7, 6, 0, 2, 6, 0, 6, 4, 1, 5, 7, 1, 7, 3};
    for (uint16_t f : faces)
        m->indices.Push(f);
    m->ComputeBounds();
    world.AddEntity(m);
    world.RegisterMesh(m);
    return m;
}

// Crates of the level in layers of 100 above the floor.
void AddCrates(BenchLevel& level, int count)
{
    for (int i = 0; i < count; ++i) {
        Vector3 lo(static_cast<float>(i % 10) * 2.0f - 10.0f, 1.0f + static_cast<float>(i / 100) * 2.0f,
                   static_cast<float>((i / 10) % 10) * 2.0f - 10.0f);
        level.physics->AddLevelMesh(MakeCrate(level.world, lo), 0.5f, 0.5f);
    }
}

// 200 crates of the level dropped in layers onto the floor; every step
// updates their objects.
void UpdateCrates(benchmark::State& state)
{
    const int count = static_cast<int>(state.range(0));
    BenchLevel level;
    AddCrates(level, count);
    state.counters["objects"] = static_cast<double>(level.physics->GetLevel()->activeObjects.Count());
    for (auto _ : state)
        benchmark::DoNotOptimize(level.physics->Step(kStep));
    state.counters["crates"] = count;
}

// The first two seconds (90 steps) of a fresh level's crates: they fall,
// land and come to rest. Each iteration is a new level.
void SettleCrates(benchmark::State& state)
{
    const int count = static_cast<int>(state.range(0));
    const int steps = 90;
    for (auto _ : state) {
        state.PauseTiming();
        {
            BenchLevel level;
            AddCrates(level, count);
            state.ResumeTiming();
            for (int i = 0; i < steps; ++i)
                benchmark::DoNotOptimize(level.physics->Step(kStep));
            state.PauseTiming();
        }
        state.ResumeTiming();
    }
    state.counters["crates"] = count;
    state.counters["steps"] = steps;
}

} // namespace

BENCHMARK(MovePlayers)->Arg(16)->Arg(64)->Unit(benchmark::kMicrosecond);
BENCHMARK(UpdateCrates)->Arg(200)->Unit(benchmark::kMicrosecond);
BENCHMARK(SettleCrates)->Arg(200)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
