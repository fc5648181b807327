// Start-up cost of one fixed level-mesh body over 80,000 triangles, beside
// raw Bullet building the same shape in the same run:
//  - WarmMeshBody: the server's road with its tree cache file present
//    (read and check the cached tree, make the shape and the body, add it).
//  - RawBulletWarm: Bullet alone restoring its own serialised tree from a
//    file (deSerializeInPlace), then shape, body and world insertion.
//  - ColdMeshBody / RawBulletCold: the same with the tree compiled anew
//    (the server also writes its cache file).
#include "BenchTerrain.h"
#include "physics/world/HavokWorld.h"
#include "physics/kit/KitBody.h"
#include "physics/kit/KitWorld.h"
#include "physics/world/PhysicsEngine.h"
#include "physics/world/PhysicsWorld.h"
#include "world/World.h"
#include "world/WorldMesh.h"

#include <benchmark/benchmark.h>
#include <btBulletDynamicsCommon.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

const int kCells = 200; // 200 x 200 cells, two triangles each: 80,000 triangles.

// A temporary folder with bin/ as the working directory, so that the cache
// folder "../Data/Maps/MOPPCode/" lands inside it.
class BenchDir {
public:
    BenchDir()
    {
        root = "/tmp/mesh_body_bench_" + std::to_string(getpid());
        char buffer[4096];
        old = getcwd(buffer, sizeof(buffer)) ? buffer : "/";
        std::error_code error;
        std::filesystem::create_directories(root + "/bin", error);
        if (!error)
            std::filesystem::create_directories(root + "/data/maps/moppcode", error);
        ok = !error && chdir((root + "/bin").c_str()) == 0;
        if (FILE* f = fopen((root + "/data/maps/bench.mpk").c_str(), "wb")) {
            fputs("map", f);
            fclose(f);
        }
    }
    ~BenchDir()
    {
        std::error_code ignored;
        if (chdir(old.c_str()) == 0)
            std::filesystem::remove_all(root, ignored);
    }
    std::string root;
    std::string old;
    bool ok = false;
};

// The level mesh registered in a World as coming from the pack "bench.mpk".
struct Level {
    Level()
    {
        world.meshPackNames.Push(String("bench.mpk"));
        mesh = MakeBenchTerrain(kCells);
        mesh->packIndex = 0;
        world.AddEntity(mesh);
        world.RegisterMesh(mesh);
        physics = engine.CreateWorld(&world, 5.0f, 0.3f);
    }
    ~Level() { delete physics; }

    // Makes the body (the timed work) and takes it out again (untimed).
    void MakeBody(benchmark::State& state)
    {
        KitBody* body = physics->GetLevel()->CreateMeshBody(mesh, 0.5f, 0.5f, -1);
        state.PauseTiming();
        if (!body)
            state.SkipWithError("no body");
        else
            RemoveBody(body);
        state.ResumeTiming();
    }
    void RemoveBody(KitBody* body)
    {
        physics->GetLevel()->GetKitWorld()->RemoveBody(body);
        physics->GetLevel()->levelBodies.PopBack();
        delete body;
    }

    PhysicsEngine engine;
    World world;
    WorldMesh* mesh = nullptr;
    PhysicsWorld* physics = nullptr;
};

void WarmMeshBody(benchmark::State& state)
{
    BenchDir dir;
    Level level;
    level.RemoveBody(level.physics->GetLevel()->CreateMeshBody(level.mesh, 0.5f, 0.5f, -1)); // writes the cache
    for (auto _ : state)
        level.MakeBody(state);
    state.counters["triangles"] = level.mesh->indices.Count() / 3;
}

void ColdMeshBody(benchmark::State& state)
{
    BenchDir dir;
    Level level;
    const std::string cache = dir.root + "/data/maps/moppcode/bench.mpk/terrain" +
                              std::to_string(level.mesh->vertices.Count()) + ".mopp";
    for (auto _ : state) {
        state.PauseTiming();
        std::remove(cache.c_str());
        state.ResumeTiming();
        level.MakeBody(state);
    }
}

// Raw Bullet over its own copies of the same triangles.
struct RawMesh {
    explicit RawMesh(const WorldMesh& m)
    {
        for (int i = 0; i < m.vertices.Count(); ++i) {
            positions.push_back(m.vertices[i].x);
            positions.push_back(m.vertices[i].y);
            positions.push_back(m.vertices[i].z);
        }
        indices.assign(m.indices.Data(), m.indices.Data() + m.indices.Count());
        btIndexedMesh part;
        part.m_numTriangles = static_cast<int>(indices.size() / 3);
        part.m_triangleIndexBase = reinterpret_cast<const unsigned char*>(indices.data());
        part.m_triangleIndexStride = 3 * sizeof(uint16_t);
        part.m_numVertices = m.vertices.Count();
        part.m_vertexBase = reinterpret_cast<const unsigned char*>(positions.data());
        part.m_vertexStride = 3 * sizeof(float);
        part.m_indexType = PHY_SHORT;
        part.m_vertexType = PHY_FLOAT;
        array.addIndexedMesh(part, PHY_SHORT);
    }
    std::vector<float> positions;
    std::vector<uint16_t> indices;
    btTriangleIndexVertexArray array;
};

struct RawWorld {
    RawWorld() : dispatcher(&configuration), world(&dispatcher, &broadphase, &solver, &configuration) {}
    // Body over the shape, added and taken out again (the removal untimed).
    void AddAndRemove(benchmark::State& state, btCollisionShape* shape)
    {
        btRigidBody body(0.0f, nullptr, shape);
        world.addRigidBody(&body);
        state.PauseTiming();
        world.removeRigidBody(&body);
        state.ResumeTiming();
    }
    btDefaultCollisionConfiguration configuration;
    btCollisionDispatcher dispatcher;
    btDbvtBroadphase broadphase;
    btSequentialImpulseConstraintSolver solver;
    btDiscreteDynamicsWorld world;
};

void RawBulletWarm(benchmark::State& state)
{
    BenchDir dir;
    std::unique_ptr<WorldMesh> mesh(MakeBenchTerrain(kCells));
    const std::string path = dir.root + "/data/raw.bvh";
    {
        RawMesh raw(*mesh);
        btBvhTriangleMeshShape built(&raw.array, true, true);
        btOptimizedBvh* bvh = built.getOptimizedBvh();
        std::vector<unsigned char> bytes(bvh->calculateSerializeBufferSize());
        bvh->serializeInPlace(bytes.data(), static_cast<unsigned>(bytes.size()), false);
        FILE* f = fopen(path.c_str(), "wb");
        fwrite(bytes.data(), 1, bytes.size(), f);
        fclose(f);
    }
    RawWorld world;
    for (auto _ : state) {
        RawMesh raw(*mesh);
        FILE* f = fopen(path.c_str(), "rb");
        fseek(f, 0, SEEK_END);
        long size = ftell(f);
        fseek(f, 0, SEEK_SET);
        void* buffer = btAlignedAlloc(static_cast<size_t>(size), 16);
        size_t got = fread(buffer, 1, static_cast<size_t>(size), f);
        fclose(f);
        btOptimizedBvh* bvh = btOptimizedBvh::deSerializeInPlace(buffer, static_cast<unsigned>(got), false);
        btBvhTriangleMeshShape shape(&raw.array, true, false);
        shape.setOptimizedBvh(bvh);
        shape.setMargin(0.05f);
        world.AddAndRemove(state, &shape);
        benchmark::DoNotOptimize(shape.getLocalAabbMax());
        state.PauseTiming();
        bvh->~btOptimizedBvh();
        btAlignedFree(buffer);
        state.ResumeTiming();
    }
}

void RawBulletCold(benchmark::State& state)
{
    std::unique_ptr<WorldMesh> mesh(MakeBenchTerrain(kCells));
    RawWorld world;
    for (auto _ : state) {
        RawMesh raw(*mesh);
        btBvhTriangleMeshShape shape(&raw.array, true, true);
        shape.setMargin(0.05f);
        world.AddAndRemove(state, &shape);
    }
}

} // namespace

BENCHMARK(WarmMeshBody)->Unit(benchmark::kMillisecond);
BENCHMARK(RawBulletWarm)->Unit(benchmark::kMillisecond);
BENCHMARK(ColdMeshBody)->Unit(benchmark::kMillisecond);
BENCHMARK(RawBulletCold)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
