// Importing scene files: a fixed body over a 20,000-triangle mesh written
// in the binary encoding (reading, the tree compile and the body), the same
// file in ASCII, and the demo player's ragdoll scene (five boxes and four
// joints) as the game data holds it.
#include "SceneFixtures.h"
#include "SceneJoints.h"
#include "physics/kit/KitInputStream.h"
#include "physics/kit/KitWorld.h"
#include "physics/import/HkeErrorContext.h"
#include "physics/import/HkeTokenizer.h"
#include "physics/import/HkeWorld.h"

#include <benchmark/benchmark.h>

namespace {

void ImportScene(benchmark::State& state, const std::vector<uint8_t>& bytes, int bodies)
{
    KitWorld kit{KitWorldInfo()};
    for (auto _ : state) {
        HkeWorld world(&kit);
        HkeErrorContext context;
        KitInputStream stream(bytes.data(), bytes.size());
        HkeTokenizer tokenizer(stream);
        world.Import(tokenizer, context);
        if (world.GetRigidBodyCount() != bodies)
            state.SkipWithError("the scene did not import");
        benchmark::DoNotOptimize(world.GetRigidBody(0));
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes.size()));
}

void BinaryMeshScene(benchmark::State& state)
{
    static const std::vector<uint8_t> bytes = BigMeshScene(true, 20000);
    ImportScene(state, bytes, 1);
}
BENCHMARK(BinaryMeshScene)->Unit(benchmark::kMillisecond);

void AsciiMeshScene(benchmark::State& state)
{
    static const std::vector<uint8_t> bytes = BigMeshScene(false, 20000);
    ImportScene(state, bytes, 1);
}
BENCHMARK(AsciiMeshScene)->Unit(benchmark::kMillisecond);

void PlayerRagdollScene(benchmark::State& state)
{
    static const std::vector<uint8_t> bytes = PlayerScene(false);
    ImportScene(state, bytes, 5);
}
BENCHMARK(PlayerRagdollScene)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
