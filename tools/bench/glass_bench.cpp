// Level-start cost of one glass pane of 200 triangles (10 x 10 quads):
// PrecreateFragments cuts it ten times with a fixed seed, builds the
// fragment meshes and gives each its body outside the physics world. The
// fragments are released between iterations, outside the timing.
#include "physics/links/GlassPhysicsLink.h"
#include "physics/links/LevelPhysicsHooks.h"
#include "physics/links/PhysicsEngineLink.h"
#include "physics/world/PhysicsObjectHooks.h"
#include "physics/links/PhysicsObjectLink.h"
#include "world/Glass.h"
#include "world/GlassLink.h"
#include "world/World.h"
#include "world/WorldHost.h"
#include "world/WorldMesh.h"

#include <benchmark/benchmark.h>

#include <cstdlib>

namespace {

// Code that fetches the World through gWorldHost gets the `world` pointer stored here, so `world`
// must be set before gWorldHost points at this host.
class Host : public WorldHost {
public:
    World* GetWorld() override { return world; }
    World* world = nullptr;
};

// Builds a flat pane of (cells+1)² vertices and 2·cells² triangles, without adding it to any
// World. For cells = 10 that is 121 vertices and 200 triangles, with x from -2 to 2, y stretched
// threefold to -6…6, z = 0 and texture coordinates from 0 to 4. Indices are 16-bit, so (cells+1)²
// must stay within 65,536.
WorldMesh* MakePane(int cells)
{
    WorldMesh* m = new WorldMesh();
    m->name = String("glass_bench");
    m->flags |= MESH_FLAG_NTU;
    m->groups.Resize(1);
    const float step = 4.0f / static_cast<float>(cells);
    for (int r = 0; r <= cells; ++r)
        for (int c = 0; c <= cells; ++c)
            m->vertices.Push(MeshVertex{c * step - 2.0f, 3.0f * (r * step - 2.0f), 0.0f,
                                        {0.0f, 0.0f, 1.0f, c * step, r * step}});
    for (int r = 0; r < cells; ++r)
        for (int c = 0; c < cells; ++c) {
            // a is the quad's lower-left vertex, b the one to its right, d the one above a and e
            // the diagonal; the quad becomes triangles (a, d, e) and (a, e, b).
            const int a = r * (cells + 1) + c, b = a + 1, d = a + cells + 1, e = d + 1;
            for (int i : {a, d, e, a, e, b})
                m->indices.Push(static_cast<uint16_t>(i));
        }
    // 600 indices give 200 triangles for the 10 x 10 pane.
    m->groups[0].primitiveCount = static_cast<uint32_t>(m->indices.Count() / 3);
    m->ComputeBounds();
    return m;
}

void BM_PrecreateFragments200(benchmark::State& state)
{
    // The engine and the physics, object and glass hooks are installed before any glass or physics
    // world is made, because the later calls go through them.
    PhysicsEngine* engine = PhysicsEngineLink::Get()->CreatePhysicsEngine();
    gPhysicsHooks = LevelPhysicsHooks::Get();
    PhysicsObjectHooks::SetInstance(PhysicsObjectLink::Get());
    InstallGlassPhysicsLink();
    InstallGlassHooks();
    Host host;
    {
        World world;
        host.world = &world;
        gWorldHost = &host;
        WorldMesh* mesh = MakePane(10);
        world.AddEntity(mesh);
        world.RegisterMesh(mesh);
        Glass* pane = gGlassHooks->CreateGlass(world, mesh);
        world.glasses.Push(pane);
        world.physicsWorld = gPhysicsHooks->CreatePhysicsWorld(&world, 5.0f, 0.3f);
        gPhysicsHooks->BuildLevelPhysics(world.physicsWorld);
        gPhysicsHooks->StartPhysicsWorld(world.physicsWorld, false);
        int fragments = 0;
        for (auto _ : state) {
            // Reseeding on every iteration makes each PrecreateFragments cut the pane the same
            // way, so every timed run does the same work.
            std::srand(1);
            pane->PrecreateFragments();
            state.PauseTiming();
            fragments = pane->fragments.Count();
            // Counting the fragments and releasing them happen with timing paused, so only the
            // precreation is measured.
            pane->ReleaseFragments();
            state.ResumeTiming();
        }
        state.counters["fragments"] = fragments;
        world.Release();
    }
    // Cleared after the inner block because `host` still pointed at the World that has just been
    // destroyed.
    gWorldHost = nullptr;
    PhysicsEngineLink::Get()->DeletePhysicsEngine(engine);
}
BENCHMARK(BM_PrecreateFragments200)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
