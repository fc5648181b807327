#pragma once

#include "fs/FsTestUtil.h"
#include "render/materials/MaterialSystem.h"
#include "render/materials/MaterialWorldHooks.h"
#include "RecordingDevice.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>

// A game tree in a temporary directory, entered at its "bin" folder so that
// the data paths "../data/..." reach it, with a recording device whose
// misuses fail the test.
class MaterialTestTree : public ::testing::Test {
protected:
    MaterialTestTree() : cwd((std::filesystem::create_directories(tree / "bin"), tree / "bin"))
    {
        device.hwClass = 6;
        device.SetErrorHandler([](const std::string& e) { ADD_FAILURE() << "device: " << e; });
    }

    // A file below the tree's data folder, e.g. Data("textures/a.tga").
    void Data(const std::string& relative, const std::string& bytes = "texels")
    {
        WriteBytes(tree / ("data/" + relative), bytes);
    }

    MaterialSystem& System()
    {
        if (!system)
            system = std::make_unique<MaterialSystem>(&device);
        return *system;
    }

    MaterialSystem& Started()
    {
        EXPECT_TRUE(System().Init());
        device.Log().Clear();
        return *system;
    }

    TempDir tree;
    WorkingDirectory cwd;
    RecordingDevice device;
    std::unique_ptr<MaterialSystem> system;
};

// A World for the materials: a level name and frame-buffer textures.
class TestWorldHooks : public MaterialWorldHooks {
public:
    TestWorldHooks() : previous(gMaterialWorldHooks) { gMaterialWorldHooks = this; }
    ~TestWorldHooks() override { gMaterialWorldHooks = previous; }

    String GetLevelName() override { return String(level.c_str()); }
    Texture* GetFrameBufferTexture(int which) override
    {
        asked[which]++;
        return frameBuffers[which];
    }

    std::string level;
    Texture* frameBuffers[3] = {};
    std::map<int, int> asked;

private:
    MaterialWorldHooks* previous;
};
