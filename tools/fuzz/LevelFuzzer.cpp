// Loads the input as a level file through the World's loaders: byte 0 picks
// the loader (0 the mesh list, 1 the mesh pack into a World, 2 an object
// package level into a World), the rest is the file. Seeds: a mesh pack
// written by SaveMeshList, in each of the first two modes, and a package of
// meshes saved by their own Save (the world tests' writers).

#include "FuzzFiles.h"

#include "world/World.h"
#include "world/WorldMesh.h"
#include "world/WorldTestUtil.h"

#include <cstdio>

// The level loaders reach no script library; the fuzzer leaves the Lua
// state bare.
void RegisterScriptLibraries() {}

namespace {

FuzzBytes WithMode(uint8_t mode, const FuzzBytes& file)
{
    FuzzBytes bytes{ mode };
    bytes.insert(bytes.end(), file.begin(), file.end());
    return bytes;
}

FuzzBytes MeshPackSeed()
{
    Array<WorldMesh*> meshes;
    meshes.Push(MakeQuadMesh("floor_a", 0));
    meshes.Push(MakeBoxMesh("zone_hall", 0, 0, 0, 4, 4, 4));
    meshes.Push(MakeQuadMesh("glass_pane", 1));
    meshes.Push(MakeBoxMesh("portal_door", 0, 0, 0, 1, 1, 1));
    const std::string path = FuzzScratchDir() + "seed.mpk";
    const bool saved = World::SaveMeshList(path.c_str(), meshes);
    for (int i = 0; i < meshes.Count(); i++)
        delete meshes[i];
    return saved ? FuzzReadFile(path) : FuzzBytes();
}

// Two meshes saved by their own Save, in a package as the reader expects it.
FuzzBytes PackageSeed()
{
    WorldMesh* floor = MakeQuadMesh("floor_a", 0);
    WorldMesh* wall = MakeBoxMesh("wall_b", 0, 0, 0, 2, 2, 2);
    const std::string path = FuzzScratchDir() + "seed.pkg";
    WritePackage(path, { floor, wall });
    delete floor;
    delete wall;
    return FuzzReadFile(path);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    const FuzzBytes pack = MeshPackSeed();
    const FuzzBytes package = PackageSeed();
    // Seeds that the loaders refuse would start the mutations off the road.
    const std::string packagePath = FuzzScratchDir() + "seed.pkg";
    // The pack's zone, glass and portal records go elsewhere: one plain mesh.
    World packWorld, packageWorld;
    const bool packLoaded = packWorld.LoadMeshPakFile((FuzzScratchDir() + "seed.mpk").c_str());
    const bool packageLoaded = packageWorld.LoadMeshPak(packagePath.c_str());
    if (!packLoaded || packWorld.meshes.Count() != 1 || !packageLoaded || packageWorld.meshes.Count() != 2)
        fprintf(stderr, "level_fuzzer: a seed does not load as written\n");
    FuzzWriteSeeds(*argc, *argv, { { "writer_mesh_list", WithMode(0, pack) },
                                   { "writer_mesh_pack", WithMode(1, pack) },
                                   { "writer_package", WithMode(2, package) } });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    // The package loader takes any name but one with ".mpk" for a mesh pack.
    static const std::string packPath = FuzzScratchDir() + "input.mpk";
    static const std::string packagePath = FuzzScratchDir() + "input.pkg";
    const int mode = data[0] % 3;
    const std::string& path = mode == 2 ? packagePath : packPath;
    if (!FuzzWriteFile(path, data + 1, size - 1))
        return 0;
    FuzzQuietStderr quiet;
    switch (mode) {
    case 0: {
        Array<WorldMesh*>* list = World::LoadMeshList(path.c_str());
        if (list) {
            for (int i = 0; i < list->Count(); i++)
                delete (*list)[i];
            delete list;
        }
        break;
    }
    case 1: {
        World world;
        world.LoadMeshPakFile(path.c_str());
        break;
    }
    default: {
        World world;
        world.LoadMeshPak(path.c_str());
        break;
    }
    }
    return 0;
}
