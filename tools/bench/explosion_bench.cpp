// One Explosion2 in a level of 200 physics objects, 20 glass panes and 20
// destructible mesh groups, with the scripts hearing every message.
//  - Steady: every object is pushed and reported; the panes sit inside the
//    centre gate but out of reach (each gets its nearest-vertex search); the
//    groups are out of reach (distance tests and no chain). Nothing changes
//    for the next blast.
//  - Destroying: the same objects; every pane breaks and every group is set
//    off (the chain runs). Panes and groups are made again between
//    iterations, outside the timing.
#include "physics/links/GlassPhysicsLink.h"
#include "physics/world/HavokWorld.h"
#include "physics/links/LevelPhysicsHooks.h"
#include "physics/links/PhysicsEngineLink.h"
#include "physics/objects/PhysicsObject.h"
#include "physics/world/PhysicsObjectHooks.h"
#include "physics/links/PhysicsObjectLink.h"
#include "physics/world/PhysicsWorld.h"
#include "script/Script.h"
#include "world/Entity.h"
#include "world/Glass.h"
#include "world/GlassHooks.h"
#include "world/GlassLink.h"
#include "world/World.h"
#include "world/WorldHost.h"
#include "world/WorldMesh.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

namespace {

constexpr int kObjects = 200;
constexpr int kPanes = 20;
constexpr int kGroups = 20;
constexpr float kRadius = 20.0f;

class Host : public WorldHost {
public:
    World* GetWorld() override { return world; }
    World* world = nullptr;
};

// A 2 x 2 pane of 8 triangles standing upright at (x, 0, z).
WorldMesh* MakePane(World& world, float x, float z)
{
    WorldMesh* m = new WorldMesh();
    m->name = String("glass_bench");
    m->flags |= MESH_FLAG_NTU;
    m->groups.Resize(1);
    for (int r = 0; r <= 2; ++r)
        for (int c = 0; c <= 2; ++c)
            m->vertices.Push(MeshVertex{x + c - 1.0f, static_cast<float>(r), z,
                                        {0.0f, 0.0f, 1.0f, c * 0.5f, r * 0.5f}});
    for (int r = 0; r < 2; ++r)
        for (int c = 0; c < 2; ++c) {
            const int a = r * 3 + c, b = a + 1, d = a + 3, e = d + 1;
            for (int i : {a, d, e, a, e, b})
                m->indices.Push(static_cast<uint16_t>(i));
        }
    m->groups[0].primitiveCount = static_cast<uint32_t>(m->indices.Count() / 3);
    m->ComputeBounds();
    world.AddEntity(m);
    world.RegisterMesh(m);
    return m;
}

// The level: a script host that hears the messages, the glass and object
// roads the server installs, and a World with its physics world.
class BlastLevel {
public:
    BlastLevel()
    {
        gScript.Init();
        gScript.DoString("function Game_GetMsg(name, ...) end");
        engine = PhysicsEngineLink::Get()->CreatePhysicsEngine();
        gPhysicsHooks = LevelPhysicsHooks::Get();
        PhysicsObjectHooks::SetInstance(PhysicsObjectLink::Get());
        InstallGlassPhysicsLink();
        InstallGlassHooks();
        host.world = &world;
        gWorldHost = &host;
        world.physicsWorld = gPhysicsHooks->CreatePhysicsWorld(&world, 5.0f, 0.3f);
        gPhysicsHooks->BuildLevelPhysics(world.physicsWorld);
        gPhysicsHooks->StartPhysicsWorld(world.physicsWorld, false);
        level = world.physicsWorld->GetLevel();
        // Balls on a ring of rings inside the radius, apart from each other.
        for (int i = 0; i < kObjects; ++i) {
            const float angle = 0.61803f * 6.2831853f * static_cast<float>(i);
            const float d = 3.0f + 12.0f * static_cast<float>(i) / kObjects;
            Entity* e = new Entity(ENTITY_PLAIN);
            e->position = Vector3(d * std::cos(angle), 1.0f + static_cast<float>(i % 7) * 1.5f, d * std::sin(angle));
            e->rotation = Quaternion(1.0f, 0.0f, 0.0f, 0.0f);
            world.AddEntity(e);
            e->physicsObject = world.physicsWorld->CreatePhysicsObject(e->position, e->rotation, 1, e, 0.5f, -1, false);
        }
    }
    ~BlastLevel()
    {
        ClearPanes();
        ClearGroups();
        for (int i = 1; i < world.entities.Count(); ++i)
            if (Entity* e = world.entities[i])
                delete e->physicsObject, e->physicsObject = nullptr;
        world.Release();
        gWorldHost = nullptr;
        PhysicsEngineLink::Get()->DeletePhysicsEngine(engine);
        gScript.Close();
    }

    // Panes on a circle at the given distance from the blast.
    void AddPanes(float distance)
    {
        for (int i = 0; i < kPanes; ++i) {
            const float angle = 6.2831853f * static_cast<float>(i) / kPanes;
            WorldMesh* mesh = MakePane(world, distance * std::cos(angle), distance * std::sin(angle));
            world.glasses.Push(gGlassHooks->CreateGlass(world, mesh));
        }
    }
    void ClearPanes()
    {
        for (int i = 0; i < world.glasses.Count(); ++i) {
            WorldMesh* mesh = world.glasses[i]->GetMesh();
            gGlassHooks->DeleteGlass(world.glasses[i]);
            world.DestroyEntity(mesh);
        }
        world.glasses.Reset(0);
    }

    // "statdest" groups of 2 x 2 x 2 in a row along z from the start, each
    // touching the next.
    void AddGroups(const Vector3& start)
    {
        for (int i = 0; i < kGroups; ++i) {
            WorldMesh* mesh = new WorldMesh();
            mesh->name = String("wall_statdest");
            mesh->meshGroup = static_cast<uint8_t>(i);
            const Vector3 lo = start + Vector3(0.0f, 0.0f, 2.0f * static_cast<float>(i));
            mesh->worldBox = AABB(lo, lo + Vector3(2.0f, 2.0f, 2.0f));
            world.AddEntity(mesh);
            groupMeshes.push_back(mesh);
            ActiveMeshGroup* g = new ActiveMeshGroup();
            g->Mesh = mesh;
            g->Center = mesh->worldBox.GetCenter();
            g->Radius = std::sqrt(12.0f) / 4.0f;
            level->meshGroups.Push(g);
        }
    }
    void ClearGroups()
    {
        for (int i = 0; i < level->meshGroups.Count(); ++i)
            delete level->meshGroups[i];
        level->meshGroups.Reset(0);
        for (WorldMesh* m : groupMeshes)
            world.DestroyEntity(m);
        groupMeshes.clear();
    }

    World world;
    Host host;
    PhysicsEngine* engine = nullptr;
    HavokWorld* level = nullptr;
    std::vector<WorldMesh*> groupMeshes;
};

const Vector3 kCentre(0.0f, 0.0f, 0.0f);

void BM_Explosion2Steady(benchmark::State& state)
{
    BlastLevel blast;
    // k = 0.6: reach 12, centre gate 36; the panes stand 20 off.
    blast.AddPanes(20.0f);
    blast.AddGroups(Vector3(40.0f, 0.0f, 0.0f));
    for (auto _ : state)
        blast.level->Explosion2(kCentre, 100.0f, kRadius, -1, 0, 10.0f);
    state.counters["groups_left"] = blast.level->meshGroups.Count();
}
BENCHMARK(BM_Explosion2Steady)->Unit(benchmark::kMicrosecond);

void BM_Explosion2Destroying(benchmark::State& state)
{
    BlastLevel blast;
    for (auto _ : state) {
        state.PauseTiming();
        blast.ClearPanes();
        blast.ClearGroups();
        blast.AddPanes(8.0f);
        // The first group is in reach, the others follow along the chain.
        blast.AddGroups(Vector3(5.0f, 0.0f, 0.0f));
        state.ResumeTiming();
        blast.level->Explosion2(kCentre, 100.0f, kRadius, -1, 0, 10.0f);
    }
    state.counters["groups_left"] = blast.level->meshGroups.Count();
}
BENCHMARK(BM_Explosion2Destroying)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
