// The player's box swept against level geometry, as a walking player's move
// makes it: 64 boxes of a player's size resting on a rolling terrain of
// about 10,000 triangles, each swept one 1/45 s step forward and a little
// down. Ours (KitCastBox) beside the library's own cast of the same box
// against the same mesh, so the ratio is read from one run.
#include "BenchTerrain.h"
#include "physics/kit/KitBody.h"
#include "physics/kit/KitCast.h"
#include "physics/kit/KitShape.h"

#include <benchmark/benchmark.h>
#include <btBulletDynamicsCommon.h>

#include <memory>
#include <vector>

namespace {

const Vector3 kHalfExtents(0.4f, 1.1f, 0.4f);
constexpr int kBoxes = 64;

struct Terrain {
    Terrain()
    {
        std::unique_ptr<WorldMesh> mesh(MakeBenchTerrain(71));
        std::vector<Vector3> positions;
        for (int i = 0; i < mesh->vertices.Count(); ++i)
            positions.push_back(mesh->VertexPosition(i));
        KitShape* shape = KitShape::CreateTriangleMesh(positions.data(), static_cast<int>(positions.size()),
                                                       mesh->indices.Data(), mesh->indices.Count(), 0.05f);
        shape->AttachMoppCode(shape->CompileMoppCode());
        KitBodyInfo info;
        info.shape = shape;
        info.motionType = KIT_MOTION_FIXED;
        info.filterInfo = 1;
        body = std::make_unique<KitBody>(info);
        // Each box rests where a sweep down from above stops, as a player stands.
        for (int i = 0; i < kBoxes; ++i) {
            Vector3 top(static_cast<float>(i % 8) * 9.0f - 31.0f, 10.0f, static_cast<float>(i / 8) * 9.0f - 31.0f);
            Vector3 bottom = top - Vector3(0.0f, 20.0f, 0.0f);
            KitCastHit hit;
            KitCastBox(kHalfExtents, top, bottom, *body, hit);
            Vector3 rest = top + (bottom - top) * (hit.fraction - 0.002f / 20.0f);
            // A step of a running player (about 14 units a second) with gravity's pull.
            Vector3 step(static_cast<float>(i % 3) * 0.15f - 0.15f, -0.015f, 0.3f);
            paths.push_back({rest, rest + step});
        }
    }
    std::unique_ptr<KitBody> body;
    std::vector<std::pair<Vector3, Vector3>> paths;
};

Terrain& SharedTerrain()
{
    static Terrain terrain;
    return terrain;
}

void SweepPlayerBoxes(benchmark::State& state)
{
    Terrain& t = SharedTerrain();
    int hits = 0;
    for (auto _ : state) {
        hits = 0;
        for (const auto& p : t.paths) {
            KitCastHit hit;
            hits += KitCastBox(kHalfExtents, p.first, p.second, *t.body, hit) ? 1 : 0;
            benchmark::DoNotOptimize(hit);
        }
    }
    state.counters["hits"] = hits;
    state.counters["sweeps/s"] =
        benchmark::Counter(static_cast<double>(kBoxes) * static_cast<double>(state.iterations()),
                           benchmark::Counter::kIsRate);
}

// The library's cast of the same box (its default margin) against the same
// mesh body, as a plain program would make it.
void RawBulletSweepPlayerBoxes(benchmark::State& state)
{
    Terrain& t = SharedTerrain();
    btBoxShape box(btVector3(kHalfExtents.x, kHalfExtents.y, kHalfExtents.z));
    const btCollisionObject* target = t.body->GetNative();
    int hits = 0;
    for (auto _ : state) {
        hits = 0;
        for (const auto& p : t.paths) {
            const btVector3 a(p.first.x, p.first.y, p.first.z);
            const btVector3 b(p.second.x, p.second.y, p.second.z);
            btCollisionWorld::ClosestConvexResultCallback result(a, b);
            btCollisionWorld::objectQuerySingle(&box, btTransform(btQuaternion::getIdentity(), a),
                                                btTransform(btQuaternion::getIdentity(), b),
                                                const_cast<btCollisionObject*>(target), target->getCollisionShape(),
                                                target->getWorldTransform(), result, 0.0f);
            hits += result.hasHit() ? 1 : 0;
            benchmark::DoNotOptimize(result.m_closestHitFraction);
        }
    }
    state.counters["hits"] = hits;
    state.counters["sweeps/s"] =
        benchmark::Counter(static_cast<double>(kBoxes) * static_cast<double>(state.iterations()),
                           benchmark::Counter::kIsRate);
}

} // namespace

BENCHMARK(SweepPlayerBoxes)->Unit(benchmark::kMicrosecond);
BENCHMARK(RawBulletSweepPlayerBoxes)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
