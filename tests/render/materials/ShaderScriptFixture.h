#pragma once

#include "RecordingDevice.h"
#include "core/String.h"
#include "render/materials/Material.h"
#include "render/materials/MaterialSystem.h"
#include "render/materials/ShaderScriptParser.h"
#include "render/materials/Tokenizer.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <unistd.h>

// A game tree under /tmp with bin/ as the working directory, so that the
// material system's "../Data/..." paths reach data/; a recording device of
// hardware class 6 and a material system made on it. Tests write their data
// files first, then call Start.
class ShaderScriptTest : public ::testing::Test {
protected:
    ShaderScriptTest()
    {
        static int serial = 0;
        root = "/tmp/shader_tests_" + std::to_string(getpid()) + "_" + std::to_string(serial++);
        std::filesystem::remove_all(root);
        std::filesystem::create_directories(root + "/bin");
        std::filesystem::create_directories(root + "/data/shaders/scripts");
        std::filesystem::create_directories(root + "/data/textures");
        previous = std::filesystem::current_path();
        std::filesystem::current_path(root + "/bin");
        device.hwClass = 6;
        device.SetErrorHandler([](const std::string& error) { ADD_FAILURE() << error; });
    }

    ~ShaderScriptTest() override
    {
        system.reset();
        std::filesystem::current_path(previous);
        std::filesystem::remove_all(root);
    }

    // A file under data/.
    void Write(const std::string& path, const std::string& bytes)
    {
        const std::string full = root + "/data/" + path;
        std::filesystem::create_directories(std::filesystem::path(full).parent_path());
        std::ofstream(full, std::ios::binary) << bytes;
    }

    // The material system, initialised over the data written so far.
    MaterialSystem& Start()
    {
        if (!system) {
            system = std::make_unique<MaterialSystem>(&device);
            system->Init();
        }
        return *system;
    }

    // Parses script text with the started material system as the owner.
    bool Parse(const std::string& text)
    {
        Tokenizer tokenizer(&Start());
        tokenizer.SetText(text.data(), static_cast<int>(text.size()));
        return ShaderScriptParser::ParseAll(tokenizer);
    }

    // The registered material of the name, without adding a reference.
    Material* Find(const char* name)
    {
        Material** found = Start().GetMaterials().Find(String(name));
        return found ? *found : nullptr;
    }

    // Pass 0 of a material that must exist.
    MaterialPass& Pass0(const char* name)
    {
        Material* material = Find(name);
        EXPECT_NE(material, nullptr) << name;
        static MaterialPass missing;
        return material ? material->passes[0] : missing;
    }

    std::string root;
    std::filesystem::path previous;
    RecordingDevice device;
    std::unique_ptr<MaterialSystem> system;
};
