// Server frames of a level's physics world with players and crates: every
// player runs one client input (45 inputs a second, 22 ms each) and the
// world makes its 1/45 s step, which updates every object; and 200 crates
// falling and settling on the floor over spans of a fresh level's steps,
// each beside the same scene built directly on the physics library, so the
// ratio is read from one run.
#include "net/channel/PlayerInput.h"
#include "physics/world/HavokWorld.h"
#include "physics/kit/KitBody.h"
#include "physics/kit/KitShape.h"
#include "physics/kit/KitWorld.h"
#include "physics/world/PhysicsEngine.h"
#include "physics/objects/PhysicsObject.h"
#include "physics/world/PhysicsObjectHooks.h"
#include "physics/links/PhysicsObjectLink.h"
#include "physics/world/PhysicsWorld.h"
#include "world/Entity.h"
#include "world/World.h"
#include "world/WorldMesh.h"

#include <benchmark/benchmark.h>
#include <btBulletDynamicsCommon.h>

#include <memory>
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
// corners in world space as the level file has them, and from that file's
// mesh pack (so its hull is built for it alone, as a level's are).
WorldMesh* MakeCrate(World& world, const Vector3& lo)
{
    WorldMesh* m = new WorldMesh();
    m->name = String("crate_phys");
    m->flags |= MESH_FLAG_PHYSICAL;
    m->packIndex = world.meshPackNames.PushUnique(String("crates.mpk"));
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

// The low corner of crate i: layers of 100 (10 x 10, 1 apart) above the floor.
Vector3 CrateCorner(int i)
{
    return Vector3(static_cast<float>(i % 10) * 2.0f - 10.0f, 1.0f + static_cast<float>(i / 100) * 2.0f,
                   static_cast<float>((i / 10) % 10) * 2.0f - 10.0f);
}

void AddCrates(BenchLevel& level, int count)
{
    for (int i = 0; i < count; ++i)
        level.physics->AddLevelMesh(MakeCrate(level.world, CrateCorner(i)), 0.5f, 0.5f);
}

int AwakeBodies(BenchLevel& level)
{
    int awake = 0;
    for (const KitBody* b : level.physics->GetLevel()->GetKitWorld()->GetBodies())
        awake += !b->IsFixed() && b->IsActive() ? 1 : 0;
    return awake;
}

// The same crates built directly on the library, as a plain program would:
// the floor box (friction 0.5, restitution 0.4, as our fixed bodies), and
// per crate a hull of its eight corners about its centre (the library's
// default margin), mass 100 (its volume x 100, as ours), the level's
// friction and restitution 0.5, linear damping 0.05; the same world (4
// solver iterations, gravity 19.62) and the same fixed step.
class RawLevel {
public:
    RawLevel()
        : dispatcher(&configuration), world(&dispatcher, &broadphase, &solver, &configuration),
          floorShape(btVector3(100.0f, 0.5f, 100.0f)),
          floor(btRigidBody::btRigidBodyConstructionInfo(0.0f, nullptr, &floorShape))
    {
        world.getSolverInfo().m_numIterations = 4;
        world.setGravity(btVector3(0.0f, -19.62f, 0.0f));
        floor.setWorldTransform(btTransform(btQuaternion::getIdentity(), btVector3(0.0f, -0.5f, 0.0f)));
        floor.setFriction(0.5f);
        floor.setRestitution(0.4f);
        world.addRigidBody(&floor);
        for (int i = 0; i < 8; ++i)
            hull.addPoint(btVector3(i & 1 ? 0.5f : -0.5f, i & 2 ? 0.5f : -0.5f, i & 4 ? 0.5f : -0.5f), false);
        hull.recalcLocalAabb();
    }
    ~RawLevel()
    {
        for (auto& b : crates)
            world.removeRigidBody(b.get());
        world.removeRigidBody(&floor);
    }
    void AddCrates(int count)
    {
        const float mass = 100.0f;
        btVector3 inertia;
        hull.calculateLocalInertia(mass, inertia);
        for (int i = 0; i < count; ++i) {
            btRigidBody::btRigidBodyConstructionInfo ci(mass, nullptr, &hull, inertia);
            const Vector3 c = CrateCorner(i) + Vector3(0.5f, 0.5f, 0.5f);
            ci.m_startWorldTransform = btTransform(btQuaternion::getIdentity(), btVector3(c.x, c.y, c.z));
            ci.m_linearDamping = 0.05f;
            ci.m_friction = 0.5f;
            ci.m_restitution = 0.5f;
            crates.push_back(std::make_unique<btRigidBody>(ci));
            world.addRigidBody(crates.back().get());
        }
    }
    void Step() { world.stepSimulation(kStep, 0, kStep); }
    int AwakeBodies() const
    {
        int awake = 0;
        for (const auto& b : crates)
            awake += b->isActive() ? 1 : 0;
        return awake;
    }
    int Manifolds() { return dispatcher.getNumManifolds(); }

    btDefaultCollisionConfiguration configuration;
    btCollisionDispatcher dispatcher;
    btDbvtBroadphase broadphase;
    btSequentialImpulseConstraintSolver solver;
    btDiscreteDynamicsWorld world;
    btBoxShape floorShape;
    btRigidBody floor;
    btConvexHullShape hull;
    std::vector<std::unique_ptr<btRigidBody>> crates;
};

// Steps [from, to) of a fresh level with the crates (range 0), timed; the
// steps before `from` run untimed. Each iteration is a new level.
template <class Level>
void CrateSpan(benchmark::State& state)
{
    const int count = static_cast<int>(state.range(0));
    const int from = static_cast<int>(state.range(1));
    const int to = static_cast<int>(state.range(2));
    int awake = 0;
    for (auto _ : state) {
        state.PauseTiming();
        {
            Level level;
            level.AddCrates(count);
            for (int i = 0; i < from; ++i)
                level.Step();
            state.ResumeTiming();
            for (int i = from; i < to; ++i)
                level.Step();
            state.PauseTiming();
            awake = level.AwakeBodies();
        }
        state.ResumeTiming();
    }
    state.counters["crates"] = count;
    state.counters["steps"] = to - from;
    state.counters["awake_at_end"] = awake;
    state.counters["ms_per_step"] =
        benchmark::Counter(static_cast<double>(to - from) * static_cast<double>(state.iterations()),
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// Our level: crates as level meshes through the physics world.
class OurLevel {
public:
    void AddCrates(int count) { ::AddCrates(level, count); }
    void Step() { benchmark::DoNotOptimize(level.physics->Step(kStep)); }
    int AwakeBodies() { return ::AwakeBodies(level); }
    BenchLevel level;
};

void Crates(benchmark::State& state) { CrateSpan<OurLevel>(state); }
void RawBulletCrates(benchmark::State& state) { CrateSpan<RawLevel>(state); }

} // namespace

BENCHMARK(MovePlayers)->Arg(16)->Arg(64)->Unit(benchmark::kMicrosecond);
// The first step, the first two seconds (90 steps, falling and landing) and
// the next eight (steps 90 to 450, coming to rest), ours beside the library.
#define CRATE_SPANS(name)                                                                                         \
    BENCHMARK(name)->Args({200, 0, 1})->Args({200, 0, 90})->Args({200, 90, 450})->Unit(benchmark::kMillisecond)
CRATE_SPANS(Crates);
CRATE_SPANS(RawBulletCrates);

BENCHMARK_MAIN();
