// Runs arbitrary text as a decal definition file through the decal system's
// reader: first read, a second name sharing the cache, and a reload over the
// fields the first read left. The material system behind the textures runs
// on a recording device whose misuse aborts.
//
// The data tree: <scratch>/tree/data/scripts/decals/fuzz.ini is the input;
// a decal texture lies beside it so that a Texture key can reach a file.
// Seeds: the demo game's decal definitions.

#include "FuzzFiles.h"

#include "RecordingDevice.h"
#include "render/effects/DecalSystem.h"
#include "render/materials/MaterialSystem.h"

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

namespace {

std::string& Tree()
{
    static std::string tree = FuzzScratchDir() + "tree/";
    return tree;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    std::error_code error;
    for (const char* dir : {"bin", "data/scripts/decals", "data/textures/decals", "data/textures/special"})
        std::filesystem::create_directories(Tree() + dir, error);
    const auto put = [&](const char* path, const char* text) {
        FuzzWriteFile(Tree() + path, reinterpret_cast<const uint8_t*>(text), strlen(text));
    };
    put("data/textures/decals/scorch.tga", "scorch");
    put("data/textures/special/notex.tga", "notex");
    FuzzWriteSeeds(*argc, *argv, {{"scorch.ini", FuzzReadFile(ENGINE_DEMO_DECALS "/scorch.ini")},
                                  {"bullet.ini", FuzzReadFile(ENGINE_DEMO_DECALS "/bullet.ini")}});
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (!FuzzWriteFile(Tree() + "data/scripts/decals/fuzz.ini", data, size))
        return 0;
    const std::filesystem::path previous = std::filesystem::current_path();
    std::filesystem::current_path(Tree() + "bin");
    {
        RecordingDevice device;
        device.hwClass = 6;
        device.SetErrorHandler([](const std::string&) { std::abort(); });
        MaterialSystem materials(&device);
        materials.Init();
        DecalSystem decals(&materials);
        DecalType* type = decals.CachedType("fuzz");
        if (decals.CachedType("fuzz") != type)
            std::abort();
        decals.CachedType("missing");
        decals.ReloadAll();
    }
    std::filesystem::current_path(previous);
    return 0;
}
