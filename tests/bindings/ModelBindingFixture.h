#pragma once

// Real Models for the MDL entries: the demo's player model and its run
// written into a game tree, loaded by the World's entity factory.
#include "bindings/BindingFixture.h"

#include "ModelFileWriter.h"
#include "models/AnimatedMesh.h"
#include "models/Model.h"
#include "models/ModelLink.h"

#include <climits>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

// A game tree under /tmp with the working directory in its bin/, so that
// "../Data/Models/" reaches its data/models/; removed at the end.
class ModelFileTree {
public:
    ModelFileTree()
    {
        static int serial = 0;
        root = "/tmp/mdl_binding_tests_" + std::to_string(getpid()) + "_" + std::to_string(serial++);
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
    ~ModelFileTree()
    {
        if (!previous.empty())
            (void)!chdir(previous.c_str());
        std::error_code ignored;
        std::filesystem::remove_all(root, ignored);
    }
    void Write(const std::string& file, const Bytes& bytes) const
    {
        ASSERT_TRUE(WriteFileBytes(root + "/data/models/" + file, bytes));
    }
    void Remove(const std::string& file) const { unlink((root + "/data/models/" + file).c_str()); }

    std::string root;
    std::string previous;
};

class ModelBindingFixture : public BindingFixture {
protected:
    void SetUp() override
    {
        BindingFixture::SetUp();
        InstallModelHooks();
        AnimatedMesh mesh;
        BuildPlayerMesh(mesh);
        tree.Write("player.dhmdl", ModelFileBytes(mesh));
        tree.Write("player.run.ani", AnimationFileBytes(RunLength(), RunTracks()));
    }

    static float RunLength()
    {
        float length = 0.0f;
        BuildRunAnimation(length);
        return length;
    }
    static std::vector<AnimationFileTrack> RunTracks()
    {
        float length = 0.0f;
        return BuildRunAnimation(length);
    }

    // A Model of the file, added to the World, its index in the script global
    // of that name.
    Model* NewModel(const char* file, const char* global)
    {
        Entity* e = world.CreateEntity(ENTITY_MODEL, file, "", 1.0f, false);
        EXPECT_NE(e, nullptr) << file;
        if (!e)
            return nullptr;
        world.AddEntity(e);
        gScript.DoString("%s = %d", global, e->index);
        return static_cast<Model*>(e);
    }

    ModelFileTree tree;
};
