// Physics steps of a level world with 100 missiles: every step the kit world
// steps and each missile sweeps its box along its velocity, bouncing off
// (kind 2) or sticking to (kind 0) the floor and walls of a closed room.
#include "physics/world/HavokWorld.h"
#include "physics/kit/KitBody.h"
#include "physics/kit/KitShape.h"
#include "physics/kit/KitWorld.h"
#include "physics/objects/Missile.h"
#include "physics/world/PhysicsEngine.h"
#include "physics/objects/PhysicsObject.h"
#include "physics/world/PhysicsObjectHooks.h"
#include "physics/links/PhysicsObjectLink.h"
#include "physics/world/PhysicsWorld.h"
#include "world/Entity.h"
#include "world/World.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace {

constexpr float kStep = 1.0f / 45.0f + 1e-6f;

// A level world with a room of 40 x 20 x 40: floor top at y = 0, walls and
// a ceiling around it, all fixed level geometry.
class MissileRoom {
public:
    MissileRoom()
    {
        PhysicsObjectHooks::SetInstance(PhysicsObjectLink::Get());
        physics = engine.CreateWorld(&world, 5.0f, 0.3f);
        physics->GetLevel()->SetOwnerWorld(&world);
        physics->Start(true);
        AddFixed(Vector3(0.0f, -0.5f, 0.0f), Vector3(20.0f, 0.5f, 20.0f));
        AddFixed(Vector3(0.0f, 20.5f, 0.0f), Vector3(20.0f, 0.5f, 20.0f));
        AddFixed(Vector3(-20.5f, 10.0f, 0.0f), Vector3(0.5f, 10.0f, 20.0f));
        AddFixed(Vector3(20.5f, 10.0f, 0.0f), Vector3(0.5f, 10.0f, 20.0f));
        AddFixed(Vector3(0.0f, 10.0f, -20.5f), Vector3(20.0f, 10.0f, 0.5f));
        AddFixed(Vector3(0.0f, 10.0f, 20.5f), Vector3(20.0f, 10.0f, 0.5f));
    }
    ~MissileRoom()
    {
        for (int i = 1; i < world.entities.Count(); ++i)
            if (Entity* e = world.entities[i])
                delete e->physicsObject, e->physicsObject = nullptr;
        delete physics;
        for (KitBody* b : fixed)
            delete b;
        PhysicsObjectHooks::SetInstance(nullptr);
    }

    // An object of size 0.5 flying at v as a missile of the kind.
    void Launch(const Vector3& position, const Vector3& v, int kind)
    {
        Entity* e = new Entity(ENTITY_PLAIN);
        e->position = position;
        e->rotation = Quaternion(1.0f, 0.0f, 0.0f, 0.0f);
        world.AddEntity(e);
        e->physicsObject = physics->CreatePhysicsObject(position, e->rotation, 1, e, 0.5f, -1, false);
        e->physicsObject->SetMissile(kind);
        e->physicsObject->SetVelocity(v);
    }

    PhysicsEngine engine;
    World world;
    PhysicsWorld* physics = nullptr;

private:
    void AddFixed(const Vector3& centre, const Vector3& half)
    {
        KitBodyInfo info;
        info.shape = KitShape::CreateBox(half);
        info.position = centre;
        info.motionType = KIT_MOTION_FIXED;
        info.filterInfo = 1;
        fixed.push_back(new KitBody(info));
        physics->GetLevel()->GetKitWorld()->AddBody(fixed.back());
    }
    std::vector<KitBody*> fixed;
};

// range(0) missiles of kind range(1) on a 10 x 10 grid, 2 apart, flying in
// eight directions at 15 to 25 per second.
void StepMissiles(benchmark::State& state)
{
    const int count = static_cast<int>(state.range(0));
    const int kind = static_cast<int>(state.range(1));
    MissileRoom room;
    for (int i = 0; i < count; ++i) {
        Vector3 p(static_cast<float>(i % 10) * 2.0f - 9.0f, 2.0f + static_cast<float>(i / 100) * 2.0f,
                  static_cast<float>((i / 10) % 10) * 2.0f - 9.0f);
        const float speed = 15.0f + static_cast<float>(i % 11);
        const float dx = static_cast<float>(i % 3) - 1.0f;
        const float dz = static_cast<float>((i / 3) % 3) - 1.0f;
        room.Launch(p, Vector3(dx * speed, 5.0f, dz * speed + 1.0f), kind);
    }
    for (auto _ : state)
        benchmark::DoNotOptimize(room.physics->Step(kStep));
    state.counters["missiles"] = count;
    int stuck = 0;
    for (int i = 1; i < room.world.entities.Count(); ++i)
        if (Entity* e = room.world.entities[i])
            stuck += e->physicsObject && e->physicsObject->missile &&
                     (e->physicsObject->missile->GetFlight().flags & Missile::FLAG_STUCK) != 0;
    state.counters["stuck at end"] = stuck;
    state.counters["missile steps/s"] =
        benchmark::Counter(static_cast<double>(count) * static_cast<double>(state.iterations()),
                           benchmark::Counter::kIsRate);
}

} // namespace

// Kind 2 falls and bounces for ever in the room; kind 0 flies until it
// sticks, then every step only checks its position.
BENCHMARK(StepMissiles)->Args({100, 2})->Args({100, 0})->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
