// Runs arbitrary text through the emitter definition reader, writes the
// record back and reads that copy, then lets an instance of it emit and
// evolve for a few ticks on the shared pool: whatever the file holds, the
// counts, the pool and the frame numbers must stay in range.

#include "FuzzFiles.h"

#include "render/effects/ParticleSystem.h"

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

namespace {

FuzzBytes Text(const char* text)
{
    return FuzzBytes(text, text + strlen(text));
}

const char kEveryKey[] =
    "[General]\nTexture = smoke\nMaterial = particle_warp\nTexAnimFPS = 12\nType = 2\nBlendMode = 128\n"
    "UseColorRange = 0\nUseRandomNormal = 1\nDepthTest = 1\nEvolve = 1\nWarp = 1\nMaxParticles = 300\n"
    "SpawnRate = 200\nKillDist = 40\n[EditorPosition]\nPos.X = 1\n[PosRange]\nMin.X = -2\nMax.Y = 3\n"
    "[Velocity]\nMin.X = -5\nMax.Z = 4\nAcceleration.Y = -9.8\nAccelMax.Y = -3\n[VelocityEnd]\nMin.Y = 1\n"
    "[Color]\nMin.X = 0.1\nAlphaMin = 1\nAlphaMax = 0\nAlphaMid = 0.5\nFadeTimeMin = 10\nFadeTimeMax = 80\n"
    "VelBlendMin = 20\nVelBlendMax = 60\nRotationMin = -2\nRotationMax = 2\n"
    "[SizeLife]\nStartSizeMin = 1\nEndSizeMax = 9\nLifeTimeMin = 0.2\nLifeTimeMax = 0.4\nImmortal = 1\n"
    "[SparkEmitter]\nThicknessMin = 0.1\nLengthMax = 2\n";

ParticlePool& Pool()
{
    static std::unique_ptr<ParticlePool> pool = std::make_unique<ParticlePool>();
    return *pool;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    FuzzWriteSeeds(*argc, *argv, {{"every_key.emt", Text(kEveryKey)}, {"empty.emt", Text("")}});
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string input = FuzzScratchDir() + "emitter.emt";
    const std::string copy = FuzzScratchDir() + "copy.emt";
    if (!FuzzWriteFile(input, data, size))
        return 0;
    EmitterDefinition definition;
    if (!ParticleSystem::ReadEmitter(definition, String(input.c_str())))
        return 0;
    if (ParticleSystem::WriteEmitter(definition, String(copy.c_str()))) {
        EmitterDefinition again;
        if (!ParticleSystem::ReadEmitter(again, String(copy.c_str())))
            abort();
    }

    ParticlePool& pool = Pool();
    EmitterDefinition instance;
    instance.CopyFrom(definition);
    instance.definition = &definition;
    instance.pool = &pool;
    instance.SetScale(2.0f);
    for (int tick = 0; tick < 4; tick++) {
        instance.Update(0.05f);
        if (instance.liveCount < 0 || pool.liveCount < 0 || pool.liveCount > ParticlePool::kCapacity)
            abort();
    }
    instance.Restart();
    if (pool.liveCount != 0)
        abort();
    return 0;
}
