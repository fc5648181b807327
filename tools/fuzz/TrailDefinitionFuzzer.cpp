// Runs arbitrary text as a trail definition file through the trail system's
// reader: first read, the cached second lookup, a fresh read and a reload.
// The material system behind the textures runs on a recording device whose
// misuse aborts.
//
// The data tree: <scratch>/tree/data/scripts/trails/fuzz.ini is the input;
// a particle texture lies beside it so that a Texture key can reach a file.
// Seeds: the demo game's trail definitions.

#include "FuzzDefinitionTree.h"

#include "render/effects/TrailSystem.h"

#include <memory>

// The script host is linked for its file reading only; no state opens.
void RegisterScriptLibraries() {}

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    FuzzMakeTree({"data/scripts/trails", "data/textures/particles"}, {"data/textures/particles/smoke.tga"});
    FuzzWriteSeeds(*argc, *argv, {{"sword.ini", FuzzReadFile(ENGINE_DEMO_TRAILS "/sword.ini")},
                                  {"smoke.ini", FuzzReadFile(ENGINE_DEMO_TRAILS "/smoke.ini")}});
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (!FuzzWriteFile(FuzzTree() + "data/scripts/trails/fuzz.ini", data, size))
        return 0;
    FuzzWithMaterials([](MaterialSystem& materials) {
        TrailSystem trails(&materials);
        TrailType* type = trails.FindOrLoadType(String("fuzz"));
        if (trails.FindOrLoadType(String("fuzz")) != type || !type->texture)
            std::abort();
        std::unique_ptr<TrailType> fresh(trails.GetType(String("fuzz")));
        trails.FindOrLoadType(String("missing"));
        trails.ReloadAll();
    });
    return 0;
}
