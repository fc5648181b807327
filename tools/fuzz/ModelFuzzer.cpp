// Reads the input as a model file or as an animation file, the other one
// being the demo player's as our own model writer makes it, through the mesh
// cache and LoadAnim, then poses the skeleton along the animation.
//
// Input: byte 0 bit 0 picks what the rest is (0 the model file, 1 the
// animation file), bit 1 the loop flag, bit 2 a scale of 0.5 instead of 1.
// Seeds: the writer's player model and run animation in both roles.

#include "FuzzFiles.h"

#include "ModelFileWriter.h"
#include "core/DataFile.h"
#include "fs/MemFile.h"
#include "models/AnimatedMesh.h"
#include "models/Animation.h"
#include "models/MeshManager.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

// The model readers reach no script library; the fuzzer leaves the Lua
// state bare.
void RegisterScriptLibraries() {}

namespace {

FuzzBytes gModel;       // the model file the opener serves
FuzzBytes gAnimation;   // the animation file it serves

// Serves the two files from memory; any other path is missing.
Stream* OpenFuzzFile(const char* path, const char* /*mode*/)
{
    const FuzzBytes* bytes = nullptr;
    if (strcmp(path, "../Data/Models/fz.dhmdl") == 0)
        bytes = &gModel;
    else if (strcmp(path, "../Data/Models/fz.run.ani") == 0)
        bytes = &gAnimation;
    if (!bytes)
        return nullptr;
    MemFile* file = new MemFile();
    uint8_t* copy = static_cast<uint8_t*>(malloc(bytes->size() + 1));
    if (!bytes->empty())
        memcpy(copy, bytes->data(), bytes->size());
    file->Attach(copy, int(bytes->size()), true, int(bytes->size()));
    return file;
}

FuzzBytes gSeedModel;
FuzzBytes gSeedAnimation;

FuzzBytes WithMode(uint8_t mode, const FuzzBytes& file)
{
    FuzzBytes bytes{ mode };
    bytes.insert(bytes.end(), file.begin(), file.end());
    return bytes;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    AnimatedMesh mesh;
    BuildPlayerMesh(mesh);
    float length = 0.0f;
    const std::vector<AnimationFileTrack> run = BuildRunAnimation(length);
    gSeedModel = ModelFileBytes(mesh);
    gSeedAnimation = AnimationFileBytes(length, run);
    SetDataFileOpener(OpenFuzzFile);
    // Seeds that the readers refuse would start the mutations off the road.
    gModel = gSeedModel;
    gAnimation = gSeedAnimation;
    {
        MeshManager manager;
        AnimatedMesh* loaded = manager.GetMesh("fz", 1.0f);
        if (!loaded || loaded->LoadAnim(String("run"), 1, 1) != 1)
            fprintf(stderr, "model_fuzzer: a seed does not load as written\n");
    }
    FuzzWriteSeeds(*argc, *argv, { { "writer_model", WithMode(2, gSeedModel) },
                                   { "writer_animation", WithMode(3, gSeedAnimation) } });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    const uint8_t mode = data[0];
    const FuzzBytes file(data + 1, data + size);
    gModel = (mode & 1) ? gSeedModel : file;
    gAnimation = (mode & 1) ? file : gSeedAnimation;
    const uint8_t loop = (mode >> 1) & 1;
    const float scale = (mode & 4) ? 0.5f : 1.0f;

    FuzzQuietStderr quiet;
    MeshManager manager;
    AnimatedMesh* mesh = manager.GetMesh("fz", scale);
    if (!mesh)
        return 0;
    // Twice into one slot: the second replaces the first.
    for (int pass = 0; pass < 2; ++pass) {
        const int index = mesh->LoadAnim(String("run"), loop, 1);
        if (index < 0 || index >= mesh->animations.Count() || !mesh->animations[index])
            return 0;
    }
    Animation* animation = mesh->animations[1];
    Array<Matrix4> pose;
    for (float t : { 0.0f, 0.05f, 0.15f, 0.5f, 1.9f, 7.3f, -1.0f }) {
        animation->ComputePose(pose, t, nullptr, Matrix4::Identity());
        animation->GetMovement(t);
        animation->GetMovementRotation(t);
    }
    animation->SetMovementCurve(String("root"), 7);
    for (float t : { 0.0f, 0.25f, 0.5f })
        animation->GetMovement(t);
    return 0;
}
