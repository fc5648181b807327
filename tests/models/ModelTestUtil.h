#pragma once

#include "ModelFileWriter.h"
#include "fs/MemFile.h"
#include "models/AnimatedMesh.h"
#include "models/Model.h"
#include "world/RecordReader.h"
#include "world/World.h"
#include "world/WorldHost.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

// A game tree under /tmp (bin/ and data/models/) with the working directory
// in bin/, so that "../Data/Models/..." reaches data/models/ through the path
// space; everything goes at the end.
class GameTree {
public:
    GameTree()
    {
        static int serial = 0;
        root = "/tmp/models_tests_" + std::to_string(getpid()) + "_" + std::to_string(serial++);
        for (const char* folder : {"/bin", "/data/models"}) {
            std::error_code error;
            std::filesystem::create_directories(root + folder, error);
            EXPECT_FALSE(error) << root << folder << ": " << error.message();
        }
        char cwd[PATH_MAX];
        if (getcwd(cwd, sizeof(cwd)))
            previous = cwd;
        EXPECT_EQ(chdir((root + "/bin").c_str()), 0);
    }
    ~GameTree()
    {
        if (!previous.empty())
            (void)!chdir(previous.c_str());
        std::error_code ignored;
        std::filesystem::remove_all(root, ignored);
    }
    std::string ModelPath(const std::string& file) const { return root + "/data/models/" + file; }
    void Write(const std::string& file, const Bytes& bytes) const { ASSERT_TRUE(WriteFileBytes(ModelPath(file), bytes)); }
    void Remove(const std::string& file) const { unlink(ModelPath(file).c_str()); }

    std::string root;
    std::string previous;
};

// The World the Models see as the Engine's.
class TestHost : public WorldHost {
public:
    World* GetWorld() override { return world; }
    World* world = nullptr;
};

class HostScope {
public:
    explicit HostScope(World* w)
    {
        host.world = w;
        saved = gWorldHost;
        gWorldHost = &host;
    }
    ~HostScope() { gWorldHost = saved; }
    TestHost host;
    WorldHost* saved;
};

inline Matrix4 Translation(float x, float y, float z)
{
    return Matrix4::MakeTranslation(x, y, z);
}

inline Bone MakeBone(const char* name, int children, const Matrix4& local)
{
    Bone b;
    b.name = String(name);
    b.childCount = static_cast<int8_t>(children);
    b.local = local;
    return b;
}

// A chain root -> hip -> foot, plus one sub-mesh of two vertices skinned
// to hip and foot; the mesh is called "walker".
inline void BuildChainMesh(AnimatedMesh& mesh)
{
    mesh.name = String("walker");
    mesh.skeleton.rootCount = 1;
    mesh.skeleton.bones.Push(MakeBone("root", 1, Translation(0, 0, 0)));
    mesh.skeleton.bones.Push(MakeBone("hip", 1, Translation(0, 2, 0)));
    mesh.skeleton.bones.Push(MakeBone("foot", 0, Translation(0, -1, 1)));
    SkinnedSubMesh sub;
    sub.name = String("legs");
    for (int i = 0; i < 3; i++) {
        MeshVertex v = {};
        v.x = static_cast<float>(i);
        v.y = 1.0f + i;
        v.z = 2.0f;
        v.rest[0] = 0.0f;
        v.rest[1] = 1.0f;
        sub.vertices.Push(v);
        Array<BoneInfluence> list;
        list.Push(BoneInfluence{static_cast<uint16_t>(1 + (i % 2)), 1.0f});
        sub.influences.Push(list);
    }
    sub.indices.Push(0);
    sub.indices.Push(1);
    sub.indices.Push(2);
    MaterialGroup group;
    group.textureName = String("legs");
    group.primitiveCount = 1;
    sub.groups.Push(group);
    mesh.subMeshes.Push(sub);
}

inline Bytes ChainModelFile()
{
    AnimatedMesh mesh;
    BuildChainMesh(mesh);
    return ModelFileBytes(mesh);
}

// The three-key animation of the chain: keys at 2.0, 2.1 and 2.2, the hip
// moving along x by 1 per key.
inline std::vector<AnimationFileTrack> ThreeKeyTracks()
{
    std::vector<AnimationFileTrack> tracks(2);
    tracks[0].name = "root";
    tracks[1].name = "hip";
    for (int k = 0; k < 3; k++) {
        const float t = 2.0f + 0.1f * k;
        tracks[0].keys.push_back({t, Translation(0, 0, 0)});
        tracks[1].keys.push_back({t, Translation(static_cast<float>(k), 2, 0)});
    }
    return tracks;
}

// A memory stream for save records.
class BufferStream {
public:
    explicit BufferStream(int capacity = 1 << 16) : buffer(static_cast<size_t>(capacity), 0)
    {
        file.Attach(buffer.data(), 0, false, capacity);
    }
    void Rewind()
    {
        const int n = file.Tell();
        file.Attach(buffer.data(), n, false, n);
    }
    int Written() { return file.Tell(); }
    std::vector<uint8_t> buffer;
    MemFile file;
};

// A Model made the way the World's saved-entity loader makes one: outside the
// entity table, which LoadEntity then fills at the saved index.
inline Model* CreateForLoading(World& w, const char* file, float scale = 1.0f)
{
    w.loadingSavedEntities = 1;
    Entity* e = w.CreateEntity(ENTITY_MODEL, file, "", scale, false);
    w.loadingSavedEntities = 0;
    return static_cast<Model*>(e);
}

// Reads the spawn header the World's loader consumes before LoadEntity.
inline void SkipSpawnHeader(Stream& stream)
{
    RecordReader in(stream);
    EXPECT_EQ(in.U32(), static_cast<uint32_t>(ENTITY_MODEL));
    String file, entityName;
    in.Str(file);
    in.Str(entityName);
    in.F32();
    in.U8();
    EXPECT_TRUE(in.Ok());
}
