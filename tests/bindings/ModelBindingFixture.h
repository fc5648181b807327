#pragma once

// Real Models for the MDL entries: the demo's player model and its run
// written into a game tree, loaded by the World's entity factory.
#include "bindings/BindingFixture.h"
#include "models/ModelTestUtil.h"

#include "models/ModelLink.h"

#include <string>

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

    GameTree tree;
};
