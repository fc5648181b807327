#pragma once

#include "RecordingDevice.h"

#include "core/LogObserver.h"
#include "fs/FsTestUtil.h"
#include "fs/MemFile.h"
#include "render/Renderer.h"
#include "render/RendererSystem.h"
#include "render/effects/DecalSystem.h"
#include "render/effects/DynamicVertexBuffer.h"
#include "world/Camera.h"
#include "world/World.h"
#include "world/WorldHost.h"
#include "world/RenderingWorldHost.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

// Everything gLog receives while the capture lives.
class LogCapture {
public:
    LogCapture()
    {
        Lines().clear();
        SetLogObserver([](const LogFile&, const char* text) { Lines().push_back(text); });
    }
    ~LogCapture() { SetLogObserver(nullptr); }
    static std::vector<std::string>& Lines()
    {
        static std::vector<std::string> lines;
        return lines;
    }
};

// A save stream in memory: written, then rewound to be read back.
class SaveBuffer {
public:
    explicit SaveBuffer(int capacity = 4096) : buffer(capacity, 0) { file.Attach(buffer.data(), 0, false, capacity); }
    void Rewind()
    {
        const int n = file.Tell();
        file.Attach(buffer.data(), n, false, n);
    }
    std::vector<uint8_t> buffer;
    MemFile file;
};

using EffectsWorldHost = RenderingWorldHost;

// A World whose host has a started Renderer on a recording device, with the
// camera at the origin looking down +z and the decal system, whose vertex
// ring billboards draw through.
class EffectsRendererTest : public testing::Test {
protected:
    void SetUp() override
    {
        std::filesystem::create_directories(tree / "bin");
        cwd = std::make_unique<WorkingDirectory>(tree / "bin");
        factory.SetErrorHandler([](const std::string& e) { ADD_FAILURE() << "device: " << e; });
        gRendererSystemMakers[RendererSystem::kDecals] = [] { return static_cast<RendererSystem*>(new DecalSystem); };
        renderer = std::make_unique<Renderer>();
        ASSERT_TRUE(renderer->CreateDevice(1, 0, 0, 0, 0));
        ASSERT_TRUE(renderer->Init(0, 0, 0, 0));
        renderer->secondOption = 1;
        camera.Update();
        renderer->SetCamera(&camera);
        host.world = &world;
        host.renderer = renderer.get();
        gWorldHost = &host;
    }
    void TearDown() override
    {
        world.Release();
        gWorldHost = nullptr;
        renderer.reset();
        gRendererSystemMakers[RendererSystem::kDecals] = nullptr;
    }
    RecordingDevice& Device() { return *factory.Latest(); }

    TempDir tree;
    std::unique_ptr<WorkingDirectory> cwd;
    RecordingDeviceFactory factory;
    World world;
    EffectsWorldHost host;
    Camera camera;
    std::unique_ptr<Renderer> renderer;
};
