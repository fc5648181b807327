// Runs arbitrary text as a decal definition file through the decal system's
// reader: first read, a second name sharing the cache, and a reload over the
// fields the first read left. The material system behind the textures runs
// on a recording device whose misuse aborts.
//
// The data tree: <scratch>/tree/data/scripts/decals/fuzz.ini is the input;
// a decal texture lies beside it so that a Texture key can reach a file.
// Seeds: the demo game's decal definitions.

#include "FuzzDefinitionTree.h"

#include "render/effects/DecalSystem.h"

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    FuzzMakeTree({"data/scripts/decals", "data/textures/decals"}, {"data/textures/decals/scorch.tga"});
    FuzzWriteSeeds(*argc, *argv, {{"scorch.ini", FuzzReadFile(ENGINE_DEMO_DECALS "/scorch.ini")},
                                  {"bullet.ini", FuzzReadFile(ENGINE_DEMO_DECALS "/bullet.ini")}});
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (!FuzzWriteFile(FuzzTree() + "data/scripts/decals/fuzz.ini", data, size))
        return 0;
    FuzzWithMaterials([](MaterialSystem& materials) {
        DecalSystem decals(&materials);
        DecalType* type = decals.CachedType("fuzz");
        if (decals.CachedType("fuzz") != type)
            std::abort();
        decals.CachedType("missing");
        decals.ReloadAll();
    });
    return 0;
}
