/*
 * Checks the particle system against a recording device and a scratch game folder. Init must build
 * a dynamic vertex buffer and a 16-bit index buffer holding two triangles per quad, and Release
 * must free both. A refused vertex buffer must be logged and must leave no index buffer.
 * GetEmitter must cache each definition by name and hand stopped instances out again. LogCapture
 * routes engine log text into gLogged for one test, and GameFolder builds a fresh tree and moves
 * the working directory into its bin folder so relative script paths land inside it.
 */
#include "RecordingDevice.h"
#include "core/LogObserver.h"
#include "render/effects/ParticleSystem.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

namespace {

// Every captured log line is appended here; LogCapture clears it, so a test sees only text logged
// after it made one.
std::string gLogged;

void Capture(const LogFile&, const char* text)
{
    gLogged += text;
}

class LogCapture {
public:
    LogCapture()
    {
        gLogged.clear();
        SetLogObserver(Capture);
    }
    // Removing the observer keeps later tests from appending into a string another test may check.
    ~LogCapture() { SetLogObserver(nullptr); }
};

// A game folder two levels down, so "../Data/Scripts/Emitters/" resolves
// into this fixture's own directory.
class GameFolder {
public:
    GameFolder()
    {
        // The process id keeps parallel test processes apart, and the serial keeps two fixtures in
        // one process apart.
        static int serial = 0;
        root = "/tmp/particle-system-test-" + std::to_string(getpid()) + "-" + std::to_string(serial++);
        std::filesystem::create_directories(root + "/bin");
        std::filesystem::create_directories(root + "/data/scripts/emitters");
        previous = std::filesystem::current_path();
        std::filesystem::current_path(root + "/bin");
    }
    ~GameFolder()
    {
        // The working directory goes back first, so the process never sits inside the tree being
        // removed.
        std::filesystem::current_path(previous);
        std::filesystem::remove_all(root);
    }
    void WriteEmitter(const std::string& name, const std::string& text)
    {
        std::ofstream(root + "/data/scripts/emitters/" + name) << text;
    }

private:
    std::string root;
    std::filesystem::path previous;
};

}  // namespace

TEST(ParticleSystem, InitMakesTheQuadIndexPatternAndReleaseFreesBothBuffers)
{
    RecordingDevice device;
    ParticleSystem system;
    ASSERT_TRUE(system.Init(&device, nullptr));
    ASSERT_TRUE(device.IsLiveBuffer(system.GetVertexBuffer()));
    const std::vector<uint8_t>* indices = device.BufferBytes(system.GetIndexBuffer());
    ASSERT_NE(indices, nullptr);
    // 60000 bytes are 30000 two-byte indices at six per quad, which makes 5000 quads.
    ASSERT_EQ(indices->size(), 60000u);
    // Each index is read as a little-endian 16-bit value from two bytes.
    auto index = [&](int i) { return (*indices)[2 * i] | ((*indices)[2 * i + 1] << 8); };
    const int expected[6] = {0, 1, 2, 0, 2, 3};
    // These are the first, second and last quads; quad 4999 must hold 19996, 19997, 19998, 19996,
    // 19998, 19999.
    for (int quad : {0, 1, 4999})
        for (int k = 0; k < 6; k++)
            EXPECT_EQ(index(6 * quad + k), 4 * quad + expected[k]) << quad;
    const std::string vertexArgs = device.Log().Args("CreateDynamicVertexBuffer").front();
    // 20000 vertices are four per quad for the same 5000 quads.
    EXPECT_NE(vertexArgs.find("106 20000 24"), std::string::npos) << vertexArgs;

    system.Release();
    EXPECT_EQ(device.LiveBufferCount(), 0);
}

TEST(ParticleSystem, InitReportsAVertexBufferTheDeviceRefuses)
{
    RecordingDevice device;
    ParticleSystem system;
    LogCapture log;
    device.FailNext("CreateDynamicVertexBuffer");
    EXPECT_FALSE(system.Init(&device, nullptr));
    EXPECT_EQ(gLogged, "ParticleSystem: Failed to create vertex buffer\n");
    // The index buffer is never made once the vertex buffer fails, so it keeps the empty handle.
    EXPECT_EQ(system.GetIndexBuffer(), ParticleSystem::kNoBuffer);
}

TEST(ParticleSystem, GetEmitterReadsOnceAndReusesFreeInstances)
{
    GameFolder game;
    game.WriteEmitter("sparks", "[General]\nMaxParticles = 9\n");
    ParticleSystem system;

    EmitterDefinition* first = system.GetEmitter("sparks", false);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->maxParticles, 9);
    EXPECT_EQ(first->definition, system.FindDefinition("sparks"));
    EXPECT_EQ(first->pool, &system.GetPool());

    // The cached definition is kept: a changed file is read only on reload.
    game.WriteEmitter("sparks", "[General]\nMaxParticles = 11\n");
    EmitterDefinition* second = system.GetEmitter("sparks", false);
    EXPECT_NE(second, first);  // the first is still active
    EXPECT_EQ(second->maxParticles, 9);

    // A finished, ownerless instance is handed out again.
    first->Stop(true);
    // Passing true rereads the file, so the reused instance now carries 11 from the rewritten
    // script.
    EXPECT_EQ(system.GetEmitter("sparks", true), first);
    EXPECT_EQ(first->maxParticles, 11);
    EXPECT_TRUE(first->HasFlag(EmitterDefinition::kActive));

    // The instance list holds every instance, newest first.
    EXPECT_EQ(system.GetInstanceList(), second);
    EXPECT_EQ(second->nextInstance, first);
    EXPECT_EQ(first->nextInstance, nullptr);

    // A missing file caches the defaults.
    EmitterDefinition* missing = system.GetEmitter("nothing", false);
    // Both values are the defaults a definition keeps when no file is found.
    EXPECT_EQ(missing->maxParticles, 128);
    EXPECT_EQ(missing->fadeTimes.min, 100.0f);
}
