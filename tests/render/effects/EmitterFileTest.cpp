/*
 * Tests how ParticleSystem reads and writes emitter text files. Each test writes the file text
 * into a fresh temporary directory, reads it into an EmitterDefinition and checks single fields.
 * The cases cover the defaults from an empty file, a missing file, per-key parsing rules, a
 * write-then-read round trip, and a write that fails.
 */
#include "render/effects/ParticleSystem.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <functional>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>

namespace {

// A lower-case directory: saved files land under lower-cased paths.
class EmitterDir {
public:
    EmitterDir()
    {
        // The process id plus this counter gives each directory a distinct name, both within one
        // run and across test processes running at the same time.
        static int serial = 0;
        path = "/tmp/emitter-file-test-" + std::to_string(getpid()) + "-" + std::to_string(serial++);
        std::filesystem::create_directories(path);
    }
    // remove_all also deletes any writer output placed in the directory, so everything read back
    // must happen while the EmitterDir is still in scope.
    ~EmitterDir() { std::filesystem::remove_all(path); }
    std::string Write(const std::string& name, const std::string& text) const
    {
        // The temporary stream is flushed and closed at the end of this statement, so the file is
        // complete before its path is returned.
        std::ofstream(path + "/" + name) << text;
        return path + "/" + name;
    }
    std::string path;
};

std::string ReadText(const std::string& path)
{
    std::ifstream in(path);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

bool Read(EmitterDefinition& record, const std::string& text)
{
    EmitterDir dir;
    // The path string lives until the end of this full expression, and dir is destroyed only after
    // ReadEmitter has returned.
    return ParticleSystem::ReadEmitter(record, dir.Write("e", text).c_str());
}

}  // namespace

TEST(EmitterFile, EmptyFileGivesTheDefaultsWithTheReadersOwnValues)
{
    // rotationSpeed is preset to nonzero values so the test shows that reading an empty file
    // replaces them with its own zeros instead of keeping the caller's values.
    EmitterDefinition e;
    e.rotationSpeed = {3.0f, 4.0f};
    ASSERT_TRUE(Read(e, ""));
    EXPECT_EQ(e.type, 1);
    EXPECT_EQ(e.blendMode, 1);
    EXPECT_EQ(e.maxParticles, 128);
    EXPECT_FLOAT_EQ(e.spawnInterval, 0.01f);
    EXPECT_FLOAT_EQ(e.textureAnimationRate, 10.0f);
    EXPECT_EQ(e.killDistanceSquared, 0.0f);
    EXPECT_EQ(e.flags, EmitterDefinition::kActive | EmitterDefinition::kEvolve | EmitterDefinition::kColorOverLife |
                           EmitterDefinition::kDepthTest);
    EXPECT_EQ(e.alphaMiddle, 0.0f);
    EXPECT_EQ(e.fadeTimes.min, 100.0f);
    EXPECT_EQ(e.fadeTimes.max, 100.0f);
    EXPECT_EQ(e.velocityBlend.min, 100.0f);
    EXPECT_EQ(e.velocityBlend.max, 100.0f);
    EXPECT_EQ(e.rotationSpeed.min, 0.0f);
    EXPECT_EQ(e.rotationSpeed.max, 0.0f);
    EXPECT_EQ(e.endVelocity.min.x, -80.0f);
}

TEST(EmitterFile, MissingFileLeavesTheRecordAndAnUnreadRecordMatchesAnEmptyFile)
{
    EmitterDefinition e;
    e.maxParticles = 7;
    // A missing file returns false and leaves maxParticles unchanged. An unread record has
    // rotationSpeed.min of -1, while an empty file gives 0.
    EXPECT_FALSE(ParticleSystem::ReadEmitter(e, "/tmp/no-such-emitter-file"));
    EXPECT_EQ(e.maxParticles, 7);
    EXPECT_EQ(e.rotationSpeed.min, -1.0f);
    // Never unset: the values an empty file gives.
    EXPECT_EQ(e.alphaMiddle, 0.0f);
    EXPECT_EQ(e.fadeTimes.min, 100.0f);
    EXPECT_EQ(e.velocityBlend.max, 100.0f);
}

TEST(EmitterFile, KeyRules)
{
    struct Case {
        const char* text;
        std::function<void(const EmitterDefinition&)> check;
    };
    // Flag keys treat 2 as off and 3 as on, so they are not a plain nonzero test. TexAnimFPS is
    // truncated (12.9 gives 12), KillDist is stored squared (10 gives 100), and SpawnRate is
    // inverted into an interval (50 gives 0.02). A non-numeric rate gives an infinite interval.
    const Case cases[] = {
        {"[General]\nBlendMode = 3\n", [](auto& e) { EXPECT_EQ(e.blendMode, 3); }},
        {"[General]\nBlendMode = 128\n", [](auto& e) { EXPECT_EQ(e.blendMode, 2); }},
        {"[General]\nBlendMode = 64\n", [](auto& e) { EXPECT_EQ(e.blendMode, 4); }},
        {"[General]\nBlendMode = 256\n", [](auto& e) { EXPECT_EQ(e.blendMode, 5); }},
        {"[General]\nWarp = 2\nEvolve = 2\n",
         [](auto& e) {
             EXPECT_FALSE(e.HasFlag(EmitterDefinition::kWarp));
             EXPECT_FALSE(e.HasFlag(EmitterDefinition::kEvolve));
         }},
        {"[General]\nWarp = 3\n", [](auto& e) { EXPECT_TRUE(e.HasFlag(EmitterDefinition::kWarp)); }},
        {"[General]\nTexAnimFPS = 12.9\n", [](auto& e) { EXPECT_EQ(e.textureAnimationRate, 12.0f); }},
        {"[General]\nKillDist = 10\n", [](auto& e) { EXPECT_EQ(e.killDistanceSquared, 100.0f); }},
        {"[General]\nSpawnRate = 50\n", [](auto& e) { EXPECT_FLOAT_EQ(e.spawnInterval, 0.02f); }},
        {"[General]\nSpawnRate = fast\n", [](auto& e) { EXPECT_TRUE(std::isinf(e.spawnInterval)); }},
        {"[General]\nMaxParticles = nan\n[SizeLife]\nLifeTimeMin = nan\nLifeTimeMax = inf\n",
         [](auto& e) {
             // NaN and infinite counts and lifetimes are all expected to come out as zero.
             EXPECT_EQ(e.maxParticles, 0);
             EXPECT_EQ(e.lifetime.min, 0.0f);
             EXPECT_EQ(e.lifetime.max, 0.0f);
         }},
        {"[Velocity]\nMin.X = 5\n",
         [](auto& e) {
             // Setting Min.X changes only that component. The other velocity bounds keep their
             // defaults.
             EXPECT_EQ(e.endVelocity.min.x, 5.0f);
             EXPECT_EQ(e.endVelocity.min.y, -6.0f);
             EXPECT_EQ(e.endVelocity.max.x, -64.0f);
         }},
        {"[Velocity]\nAcceleration.Y = 3\nAccelMax.Y = 4\nAcceleration.X = 2\n",
         [](auto& e) {
             // Acceleration.<axis> sets both bounds, and AccelMax.<axis> replaces only the max,
             // which is why max.x equals 2.
             EXPECT_EQ(e.acceleration.min.y, 3.0f);
             EXPECT_EQ(e.acceleration.max.y, 4.0f);
             EXPECT_EQ(e.acceleration.min.x, 2.0f);
             EXPECT_EQ(e.acceleration.max.x, 2.0f);
         }},
        {"[Color]\nAlphaMax = 0.25\n", [](auto& e) { EXPECT_EQ(e.alphaMiddle, 0.25f); }},
        {"[General]\nMaterial = particle_warp\n", [](auto& e) { EXPECT_STREQ(e.warpTextureName.Text(), "warp"); }},
        {"[General]\nMaterial = Particle_Warp\nWarpTex = ripple\n",
         [](auto& e) { EXPECT_STREQ(e.warpTextureName.Text(), "ripple"); }},
    };
    // Each case reads into a fresh record, and SCOPED_TRACE reports the file text of any case that
    // fails.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EmitterDefinition e;
        ASSERT_TRUE(Read(e, c.text));
        c.check(e);
    }
}

TEST(EmitterFile, WriterSavesWhatTheReaderReadsBack)
{
    EmitterDir dir;
    EmitterDefinition original;
    // Several stored values differ from their file form: BlendMode 128 is stored as 2, KillDist 10
    // as 100 and SpawnRate 50 as a 0.02 interval.
    ASSERT_TRUE(ParticleSystem::ReadEmitter(
        original, dir.Write("in", "[General]\nTexture = smoke\nBlendMode = 128\nKillDist = 10\nSpawnRate = 50\n"
                                  "Warp = 1\n[Color]\nAlphaMid = 0.5\nFadeTimeMin = 20\n")
                      .c_str()));
    const std::string out = dir.path + "/out";
    ASSERT_TRUE(ParticleSystem::WriteEmitter(original, out.c_str()));
    const std::string text = ReadText(out);
    // The writer emits keys it was never given, such as TexAnimFPS and Type, in a fixed order. It
    // writes the stored blend mode, not the 128 that was read.
    EXPECT_NE(text.find("[General]\nTexture = smoke\nTexAnimFPS = 10\nType = 1\nBlendMode = 2\n"), std::string::npos)
        << text;
    // Squared distance and interval are converted back into file units and written with two
    // decimals.
    EXPECT_NE(text.find("SpawnRate = 50.00\nKillDist = 10.00\n"), std::string::npos) << text;

    EmitterDefinition copy;
    ASSERT_TRUE(ParticleSystem::ReadEmitter(copy, out.c_str()));
    EXPECT_EQ(copy.blendMode, 2);
    EXPECT_EQ(copy.killDistanceSquared, 100.0f);
    EXPECT_FLOAT_EQ(copy.spawnInterval, 0.02f);
    EXPECT_EQ(copy.flags, original.flags);
    EXPECT_EQ(copy.alphaMiddle, 0.5f);
    EXPECT_EQ(copy.fadeTimes.min, 20.0f);
    EXPECT_EQ(copy.rotationSpeed.min, 0.0f);
}

TEST(EmitterFile, WriterFailsQuietlyOnAnUnwritablePath)
{
    EmitterDefinition e;
    // The parent directories do not exist, so the call is expected to return false without failing
    // the test.
    EXPECT_FALSE(ParticleSystem::WriteEmitter(e, "/tmp/no-such-dir-for-emitters/sub/out"));
}
