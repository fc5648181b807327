/*
 * Builds a gtest fixture with a physics world inside an Engine, a five-bone skeleton, and helpers
 * that write ragdoll scene files and make Models. SetUp installs the scene reader, ragdoll hooks
 * and physics-object hooks as globals, saving the ones it replaces. TearDown restores them after
 * deleting the models and the world. DollScene turns DollBody descriptions into scene bytes
 * through the SceneWriter, and a test must write the .hke file before ModelWithRagdoll, which
 * reads it during Create.
 */
#pragma once

// A level with a physics world inside an Engine, a skeleton of named bones
// for the Models, and ragdoll scene files written by the scene writer into
// the game tree's data/models/ (read as "../Data/Models/<name>.hke").

#include "engine/Engine.h"
#include "models/AnimatedMesh.h"
#include "models/Model.h"
#include "models/RagdollHooks.h"
#include "physics/ragdolls/HavokRagdoll.h"
#include "physics/world/HavokWorld.h"
#include "physics/kit/KitBody.h"
#include "physics/kit/KitWorld.h"
#include "physics/world/PhysicsEngine.h"
#include "physics/links/PhysicsObjectLink.h"
#include "physics/world/PhysicsWorld.h"
#include "physics/links/RagdollHooksLink.h"
#include "physics/ragdolls/RagdollSceneReader.h"
#include "physics/ragdolls/RagdollTemplate.h"
#include "physics/scene/RagdollSceneImport.h"
#include "world/World.h"

#include "SceneBlocks.h"
#include "SceneJoints.h"
#include "physics/PhysicsTestUtil.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <string>
#include <vector>

// One box body of the scene: its name (a bone's, or not), centre and mass
// (0: fixed).
struct DollBody {
    std::string name;
    SceneVec at;
    float mass = 5.0f;
    // Half the box's edge, or the sphere's radius when sphere is set.
    float half = 0.2f;
    bool sphere = false; // a sphere primitive: no vertices
};

// Gives each body one primitive. A box's primitive refers to geometry "<name>_box", the name
// DollScene writes, so the two must stay in step.
inline SceneBody DollSceneBody(const DollBody& d)
{
    SceneBody b;
    b.name = d.name;
    b.translation = d.at;
    ScenePrimitive p;
    p.name = d.name + "_shape";
    p.mass = d.mass;
    if (d.sphere) {
        p.type = "SphericalPrimitive";
        p.radius = d.half;
    } else {
        p.type = "GeometricPrimitive";
        p.geometry = d.name + "_box";
        p.convex = true;
    }
    b.primitives.push_back(p);
    return b;
}

// The scene: the bodies, their joints in one solver, and springs.
inline std::vector<uint8_t> DollScene(const std::vector<DollBody>& bodies, const std::vector<SceneJoint>& joints,
                                      const std::vector<SceneSpring>& springs = {})
{
    SceneWriter w(false, 1370);
    WriteWorldBegin(w, "doll");
    // Geometry is written ahead of the subspace, one box per non-sphere body; sphere bodies get
    // none.
    for (const DollBody& d : bodies)
        if (!d.sphere)
            WriteGeometry(w, BoxGeometry(d.name + "_box", {-d.half, -d.half, -d.half}, {d.half, d.half, d.half}));
    WriteSubspaceBegin(w, SceneSubspace());
    SceneCollection c;
    c.name = "bodies"; // the collection springs name
    for (const DollBody& d : bodies)
        c.bodies.push_back(DollSceneBody(d));
    WriteCollection(w, c);
    for (const SceneSpring& s : springs)
        WriteSpring(w, s);
    // A solver block is written only when there are joints, so an empty list leaves the scene
    // without one.
    if (!joints.empty()) {
        WriteSolverBegin(w, "solver");
        for (const SceneJoint& j : joints)
            WriteJoint(w, j);
        WriteSolverEnd(w);
    }
    WriteSubspaceEnd(w);
    WriteWorldEnd(w);
    return w.Bytes();
}

inline SceneJoint BallJoint(const std::string& a, const std::string& b, SceneVec pointA, SceneVec pointB)
{
    SceneJoint j;
    j.type = "PointToPoint";
    // The joint is named after its bodies, for example "pelvis_chest".
    j.name = a + "_" + b;
    j.bodyA = a;
    j.bodyB = b;
    j.pointA = pointA;
    j.pointB = pointB;
    return j;
}

// pelvis (a fixed-named body when asked), a chest above it, a head above
// that: a ball joint between each pair.
inline std::vector<DollBody> ThreeBodies()
{
    // Bodies sit at z 1.0, 1.5 and 2.0, each 0.5 above its bone (pelvis, chest and head bones are
    // at 0.5, 1.0 and 1.5).
    return {{"pelvis", {0, 0, 1.0f}, 5.0f}, {"chest", {0, 0, 1.5f}, 4.0f}, {"head", {0, 0, 2.0f}, 2.0f}};
}

inline std::vector<SceneJoint> ThreeJoints()
{
    // Bodies are 0.5 apart, so offsets of +0.25 and −0.25 put both pivot points of each joint at
    // the same spot, z 1.25 and z 1.75.
    return {BallJoint("pelvis", "chest", {0, 0, 0.25f}, {0, 0, -0.25f}),
            BallJoint("chest", "head", {0, 0, 0.25f}, {0, 0, -0.25f})};
}

class RagdollTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The scene and .rde writers open files inside this directory, so it has to exist first.
        ASSERT_NO_THROW(std::filesystem::create_directories(dir.Path("data/models")));
        RagdollSceneReader::Set(RagdollSceneImport::Get());
        // Saved here and put back in TearDown, so other tests see the previous hooks.
        savedHooks = gRagdollHooks;
        gRagdollHooks = RagdollHooksLink::Get();
        pw = physics.CreateWorld(&world, 5.0f, 0.3f);
        world.physicsWorld = pw;
        level = pw->GetLevel();
        engine.world = &world;
        gEngine = &engine;
        // Saved for TearDown, then set to 0 so every test starts the group rotation from a known
        // turn.
        savedGroup = gNextRagdollGroup;
        PhysicsObjectHooks::SetInstance(PhysicsObjectLink::Get());
        gNextRagdollGroup = 0;

        mesh.meshName = String("doll");
        mesh.scale = 1.0f;
        const char* names[] = {"root", "pelvis", "chest", "head", "arm"};
        for (int i = 0; i < 5; ++i) {
            Bone b;
            b.name = String(names[i]);
            // Bone i sits at z = 0.5·i: root 0, pelvis 0.5, chest 1.0, head 1.5, arm 2.0.
            b.absolute = Matrix4::MakeTranslation(0.0f, 0.0f, 0.5f * static_cast<float>(i));
            mesh.skeleton.bones.Push(b);
        }
    }
    void TearDown() override
    {
        // Models are deleted while the world they were made in still exists.
        for (Model* m : models)
            delete m;
        models.clear();
        gEngine = nullptr;
        engine.world = nullptr;
        world.physicsWorld = nullptr;
        // A test that deleted the world already left pw null, and deleting null does nothing.
        delete pw;
        gRagdollHooks = savedHooks;
        RagdollSceneReader::Set(nullptr);
        PhysicsObjectHooks::SetInstance(nullptr);
        gNextRagdollGroup = savedGroup;
    }

    void WriteModelFile(const std::string& file, const std::vector<uint8_t>& bytes)
    {
        // Binary mode writes the scene bytes unchanged.
        std::ofstream out(dir.Path("data/models/" + file), std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
    void WriteText(const std::string& file, const std::string& text)
    {
        std::ofstream out(dir.Path("data/models/" + file));
        out << text;
    }

    // A Model of the doll skeleton (not in any World), its joints at the
    // bind pose.
    Model* NewModel(const char* fileName = "doll.dhmdl")
    {
        Model* m = new Model();
        m->fileName = String(fileName);
        m->mesh = &mesh;
        // Both arrays get one entry per bone, each starting at the bone's absolute bind matrix.
        m->ragdollJoints.Resize(mesh.BoneCount());
        m->jointMatrices.Resize(mesh.BoneCount());
        for (int i = 0; i < mesh.BoneCount(); ++i) {
            m->ragdollJoints[i].matrix = mesh.GetBone(i).absolute;
            m->jointMatrices[i] = mesh.GetBone(i).absolute;
        }
        // Recorded so TearDown deletes it; Forget takes it off this list first.
        models.push_back(m);
        return m;
    }
    // A Model with a holder made through the hooks, as the Model makes it.
    Model* ModelWithRagdoll(const char* path = "../Data/Models/doll.hke", float scale = 1.0f, int group = -1)
    {
        Model* m = NewModel();
        // Create may give null when the scene is refused; the result becomes the model's holder
        // either way.
        m->ragdollHolder = gRagdollHooks->Create(m, m->ragdollJoints, path, scale, group);
        return m;
    }
    // Gives null if the model or its holder is missing.
    static HavokRagdoll* RagdollOf(Model* m) { return m && m->ragdollHolder ? m->ragdollHolder->ragdoll : nullptr; }
    void Forget(Model* m)
    {
        // The model is removed from the list before it is deleted, so TearDown does not delete it
        // a second time.
        models.erase(std::remove(models.begin(), models.end(), m), models.end());
        delete m;
    }
    KitWorld& Kit() { return *level->GetKitWorld(); }

    // Members are destroyed in reverse order, so the directory outlives the engine, physics and
    // world declared after it.
    TempWorkDir dir;
    Engine engine;
    PhysicsEngine physics;
    World world;
    PhysicsWorld* pw = nullptr;
    HavokWorld* level = nullptr;
    AnimatedMesh mesh;
    std::vector<Model*> models;
    RagdollHooks* savedHooks = nullptr;
    int savedGroup = 0;
};
