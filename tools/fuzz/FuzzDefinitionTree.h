#pragma once

// The data tree of a definition fuzzer: <scratch>/tree/ with bin/ (the working
// folder while engine code runs, as the server's is), the definitions' folder
// and small texture files that a Texture key can reach. The material system
// behind the textures runs on a recording device whose misuse aborts.

#include "FuzzFiles.h"

#include "RecordingDevice.h"
#include "render/materials/MaterialSystem.h"

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <initializer_list>
#include <string>

inline const std::string& FuzzTree()
{
    static const std::string tree = FuzzScratchDir() + "tree/";
    return tree;
}

// Makes bin/, the folders and "data/textures/special/notex.tga"; each texture
// path gets a file holding a few bytes.
inline void FuzzMakeTree(std::initializer_list<const char*> folders, std::initializer_list<const char*> textures)
{
    std::error_code error;
    for (const char* dir : {"bin", "data/textures/special"})
        std::filesystem::create_directories(FuzzTree() + dir, error);
    for (const char* dir : folders)
        std::filesystem::create_directories(FuzzTree() + dir, error);
    static const char kBytes[] = "texture";
    FuzzWriteFile(FuzzTree() + "data/textures/special/notex.tga", reinterpret_cast<const uint8_t*>(kBytes),
                  strlen(kBytes));
    for (const char* path : textures)
        FuzzWriteFile(FuzzTree() + path, reinterpret_cast<const uint8_t*>(kBytes), strlen(kBytes));
}

// Runs body(materials) inside bin/ with a started material system.
template <class Body>
void FuzzWithMaterials(Body body)
{
    const std::filesystem::path previous = std::filesystem::current_path();
    std::filesystem::current_path(FuzzTree() + "bin");
    {
        RecordingDevice device;
        device.hwClass = 6;
        device.SetErrorHandler([](const std::string&) { std::abort(); });
        MaterialSystem materials(&device);
        materials.Init();
        body(materials);
    }
    std::filesystem::current_path(previous);
}
