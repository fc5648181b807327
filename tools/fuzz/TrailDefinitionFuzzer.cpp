// Runs arbitrary text as a trail definition file through the trail system's
// reader: first read, the cached second lookup, a fresh read and a reload.
// The material system behind the textures runs on a recording device whose
// misuse aborts.
//
// The data tree: <scratch>/tree/data/scripts/trails/fuzz.ini is the input;
// a particle texture lies beside it so that a Texture key can reach a file.
// Seeds: the demo game's trail definitions.

#include "FuzzFiles.h"

#include "RecordingDevice.h"
#include "render/effects/TrailSystem.h"
#include "render/materials/MaterialSystem.h"

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>

// The script host is linked for its file reading only; no state opens.
void RegisterScriptLibraries() {}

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
    for (const char* dir : {"bin", "data/scripts/trails", "data/textures/particles", "data/textures/special"})
        std::filesystem::create_directories(Tree() + dir, error);
    const auto put = [&](const char* path, const char* text) {
        FuzzWriteFile(Tree() + path, reinterpret_cast<const uint8_t*>(text), strlen(text));
    };
    put("data/textures/particles/smoke.tga", "smoke");
    put("data/textures/special/notex.tga", "notex");
    FuzzWriteSeeds(*argc, *argv, {{"sword.ini", FuzzReadFile(ENGINE_DEMO_TRAILS "/sword.ini")},
                                  {"smoke.ini", FuzzReadFile(ENGINE_DEMO_TRAILS "/smoke.ini")}});
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (!FuzzWriteFile(Tree() + "data/scripts/trails/fuzz.ini", data, size))
        return 0;
    const std::filesystem::path previous = std::filesystem::current_path();
    std::filesystem::current_path(Tree() + "bin");
    {
        RecordingDevice device;
        device.hwClass = 6;
        device.SetErrorHandler([](const std::string&) { std::abort(); });
        MaterialSystem materials(&device);
        materials.Init();
        TrailSystem trails(&materials);
        TrailType* type = trails.FindOrLoadType(String("fuzz"));
        if (trails.FindOrLoadType(String("fuzz")) != type || !type->texture)
            std::abort();
        std::unique_ptr<TrailType> fresh(trails.GetType(String("fuzz")));
        trails.FindOrLoadType(String("missing"));
        trails.ReloadAll();
    }
    std::filesystem::current_path(previous);
    return 0;
}
