// Time of one 1/45 s physics step of a level world with 10 or 40 enabled
// ragdolls (five bodies, two ball joints, two dashpots and a spring each)
// falling onto a level mesh of about 10,000 triangles. The step includes the
// ragdolls' own work: previous positions before the step and the joints
// interpolated after it. Every 90 steps (two seconds) the ragdolls are put
// back in the air, outside the timing, so that they never fall asleep.
//
// Posing: 64 switched-off ragdolls (320 keyframed bodies) put on the joint
// matrices of an animation, two poses in turn so that every call moves every
// body, beside raw Bullet moving the same number of kinematic boxes in a
// world of their own (world and interpolation transforms set and the
// broadphase box refreshed, the least that moving a body in a world takes).
#include "BenchTerrain.h"
#include "physics/world/PhysicsEngine.h"
#include "physics/world/PhysicsObjectHooks.h"
#include "physics/links/PhysicsObjectLink.h"
#include "physics/world/PhysicsWorld.h"
#include "world/WorldMesh.h"

#include "RagdollTestUtil.h"

#include <benchmark/benchmark.h>
#include <btBulletDynamicsCommon.h>

#include <memory>

#include <cmath>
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

// The bench terrain in a started physics world; the ragdolls' models go in
// world.
struct BenchLevel {
    PhysicsEngine engine;
    World world;
    PhysicsWorld* physics = nullptr;

    BenchLevel()
    {
        PhysicsObjectHooks::SetInstance(PhysicsObjectLink::Get());
        WorldMesh* terrain = MakeBenchTerrain(71);
        world.AddEntity(terrain);
        world.RegisterMesh(terrain);
        physics = engine.CreateWorld(&world, 5.0f, 0.3f);
        physics->GetLevel()->SetOwnerWorld(&world);
        physics->AddLevelMesh(terrain, 0.5f, 0.5f);
        physics->Start(true);
    }
    ~BenchLevel()
    {
        delete physics;
        PhysicsObjectHooks::SetInstance(nullptr);
    }
    BenchLevel(const BenchLevel&) = delete;
    BenchLevel& operator=(const BenchLevel&) = delete;
};

void StepRagdolls(benchmark::State& state)
{
    const int count = static_cast<int>(state.range(0));
    BenchLevel level;
    World& world = level.world;
    PhysicsWorld* pw = level.physics;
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
}

constexpr int kPosedRagdolls = 64;

// Joint matrices of pose 0 or 1 of ragdoll i: the body row turned about y and
// lifted a little, so that both rotation and translation change.
Array<Matrix4> PoseMatrices(int i, int pose)
{
    Array<Matrix4> matrices;
    const float angle = pose == 0 ? 0.1f : 0.35f;
    const Quaternion turn(std::cos(angle * 0.5f), 0.0f, std::sin(angle * 0.5f), 0.0f);
    for (int j = 0; j < kTestRagdollJoints; ++j) {
        Matrix4 m(turn);
        m.SetTranslation(DropPoint(i) + Vector3(0.6f * static_cast<float>(j / 2), 0.05f * static_cast<float>(pose), 0.0f));
        matrices.Push(m);
    }
    return matrices;
}

void PoseRagdolls(benchmark::State& state)
{
    BenchLevel level;
    World& world = level.world;
    PhysicsWorld* pw = level.physics;
    std::vector<Model*> models;
    std::vector<Array<Matrix4>> poses[2];
    for (int i = 0; i < kPosedRagdolls; ++i) {
        models.push_back(BuildTestRagdoll(*pw->GetLevel(), world, DropPoint(i)));
        poses[0].push_back(PoseMatrices(i, 0));
        poses[1].push_back(PoseMatrices(i, 1));
    }
    int pose = 0;
    for (auto _ : state) {
        pose ^= 1;
        for (int i = 0; i < kPosedRagdolls; ++i)
            RagdollOf(models[static_cast<size_t>(i)])->SetPoseFromJoints(poses[pose][static_cast<size_t>(i)]);
    }
    state.counters["bodies"] = static_cast<double>(kPosedRagdolls * kTestRagdollBodies);
    for (Model* m : models)
        DeleteTestRagdoll(world, m);
}

void RawBulletPose(benchmark::State& state)
{
    btDefaultCollisionConfiguration configuration;
    btCollisionDispatcher dispatcher(&configuration);
    btDbvtBroadphase broadphase;
    btSequentialImpulseConstraintSolver solver;
    btDiscreteDynamicsWorld world(&dispatcher, &broadphase, &solver, &configuration);
    btBoxShape box(btVector3(0.25f, 0.25f, 0.25f));
    const int count = kPosedRagdolls * kTestRagdollBodies;
    std::vector<std::unique_ptr<btRigidBody>> bodies;
    std::vector<btTransform> poses[2];
    for (int b = 0; b < count; ++b) {
        const Vector3 at = DropPoint(b / kTestRagdollBodies) + Vector3(0.6f * static_cast<float>(b % kTestRagdollBodies), 0.0f, 0.0f);
        for (int pose = 0; pose < 2; ++pose) {
            const float angle = pose == 0 ? 0.1f : 0.35f;
            poses[pose].emplace_back(btQuaternion(btVector3(0, 1, 0), angle),
                                     btVector3(at.x, at.y + 0.05f * static_cast<float>(pose), at.z));
        }
        bodies.push_back(std::make_unique<btRigidBody>(0.0f, nullptr, &box));
        bodies.back()->setCollisionFlags(bodies.back()->getCollisionFlags() | btCollisionObject::CF_KINEMATIC_OBJECT);
        bodies.back()->setWorldTransform(poses[0].back());
        world.addRigidBody(bodies.back().get());
    }
    int pose = 0;
    for (auto _ : state) {
        pose ^= 1;
        for (int b = 0; b < count; ++b) {
            btRigidBody* body = bodies[static_cast<size_t>(b)].get();
            body->setWorldTransform(poses[pose][static_cast<size_t>(b)]);
            body->setInterpolationWorldTransform(poses[pose][static_cast<size_t>(b)]);
            world.updateSingleAabb(body);
        }
    }
    state.counters["bodies"] = static_cast<double>(count);
    for (auto& body : bodies)
        world.removeRigidBody(body.get());
}

} // namespace

BENCHMARK(StepRagdolls)->Arg(10)->Arg(40)->Unit(benchmark::kMicrosecond);
BENCHMARK(PoseRagdolls)->Unit(benchmark::kMicrosecond);
BENCHMARK(RawBulletPose)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
