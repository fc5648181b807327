// Imports the input as a physics scene file (its first byte picks the
// encoding, 'A' or 'B') into a fresh kit world, then steps that world once:
// whatever the reader builds must be something the physics library can run.
// Seeds: scenegen's fixtures in both encodings.

#include "FuzzFiles.h"

#include "SceneFixtures.h"
#include "physics/kit/KitInputStream.h"
#include "physics/kit/KitWorld.h"
#include "physics/import/HkeErrorContext.h"
#include "physics/import/HkeTokenizer.h"
#include "physics/import/HkeWorld.h"

#include "physics/import/QuietStdout.h"

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    std::vector<std::pair<std::string, FuzzBytes>> seeds;
    for (const SceneFile& file : AllSceneFiles())
        seeds.push_back({file.name, file.bytes});
    FuzzWriteSeeds(*argc, *argv, seeds);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    QuietStdout quiet;
    // One kit world for every input: making one costs far more than an
    // import, and each import's world takes its objects out again.
    static KitWorld kit{KitWorldInfo()};
    kit.SetGravity(Vector3(0.0f, 0.0f, -9.8f));
    HkeWorld world(&kit);
    HkeErrorContext context;
    KitInputStream stream(data, size);
    HkeTokenizer tokenizer(stream);
    world.Import(tokenizer, context);
    kit.Step(1.0f / 45.0f);
    return 0;
}
