// Gibs made from a model by the World, through the program's model and
// ragdoll links, on a hand-built ragdoll in a real level world.
#include "models/AnimatedMesh.h"
#include "models/ModelLink.h"
#include "physics/links/RagdollHooksLink.h"

#include "physics/LinkedWorldFixture.h"
#include "physics/RagdollTestUtil.h"

#include <string>

namespace {

// The program's model link, except that the gib files are made here: "rag"
// is a Model holding the test ragdoll, "plain" one without a ragdoll; any
// other file cannot load.
class GibModels : public ModelLink {
public:
    // Every requested scale is recorded before the file name is checked, so a file that fails to
    // load still leaves an entry. A null fileName compares as an empty string and loads nothing.
    Entity* CreateModel(World& world, const char* fileName, float scale) override
    {
        (void)world;
        scales.push_back(scale);
        const std::string file = fileName ? fileName : "";
        if (file == "plain")
            return new Model();
        if (file != "rag")
            return nullptr;
        // Built in a scratch World, then taken out of it: the World under
        // test adds the gib itself.
        Model* model = BuildTestRagdoll(*level, scratch, Vector3(0.0f, 5.0f, 0.0f));
        // The ragdoll's slot in scratch is cleared by hand and its index reset to 0, so the model
        // keeps nothing from scratch when the tested World adds it.
        scratch.RemoveEntity(model);
        scratch.entities[model->index] = nullptr;
        model->index = 0;
        return model;
    }

    // The level that BuildTestRagdoll builds bodies into. SetUp sets it before any gib is made,
    // and it is null until then.
    HavokWorld* level = nullptr;
    // A World that exists only to hold each ragdoll while BuildTestRagdoll makes it.
    World scratch;
    // Scales in call order. The first test expects exactly one, the source mesh's 0.5.
    std::vector<float> scales;
};

class WorldGib : public LinkedWorldTest {
protected:
    // The base SetUp runs first so Level() exists before the hooks and the ragdoll builder use it.
    // The hooks are globals, which is how MakeGib reaches GibModels and the ragdoll link.
    void SetUp() override
    {
        LinkedWorldTest::SetUp();
        models.level = &Level();
        gModelHooks = &models;
        gRagdollHooks = RagdollHooksLink::Get();
        source = new Model();
        source->position = Vector3(2.0f, 3.0f, 4.0f);
        source->rotation = Quaternion(1.0f, 0.0f, 0.0f, 0.0f);
        source->mesh = &sourceMesh;
        // This 0.5 is the scale the first test expects CreateModel to receive.
        sourceMesh.scale = 0.5f;
        world.AddEntity(source);
    }
    // The mesh pointer is cleared before Release because sourceMesh is a fixture member, not owned
    // by the model. The globals are cleared only after Release, in the reverse order of SetUp.
    void TearDown() override
    {
        source->mesh = nullptr;
        world.Release();
        gRagdollHooks = nullptr;
        gModelHooks = nullptr;
        LinkedWorldTest::TearDown();
    }

    GibModels models;
    AnimatedMesh sourceMesh;
    Model* source = nullptr;
};

TEST_F(WorldGib, GibWithARagdollTakesThePlaceAndTheMotion)
{
    // Gives the source an object of its own. Its upward velocity of 4 is what every ragdoll body
    // of the gib should carry.
    source->CreatePhysicsObject(1, 1.0f, -1, 0);
    ASSERT_TRUE(source->physicsObject);
    source->physicsObject->SetVelocity(Vector3(0.0f, 4.0f, 0.0f));

    Entity* made = world.MakeGib(source, "rag", RAGDOLL_GROUP_DEFAULT, "");
    ASSERT_TRUE(made);
    Model* gib = made->AsModel();
    ASSERT_TRUE(gib);
    EXPECT_EQ(models.scales, std::vector<float>{0.5f}) << "the scale of the model's mesh";
    EXPECT_EQ(gib->world, &world);
    EXPECT_EQ(world.GetEntityByIndex(gib->index), gib);
    EXPECT_EQ(gib->position.x, 2.0f);
    EXPECT_EQ(gib->position.z, 4.0f);
    EXPECT_TRUE(gib->IsRagdoll());
    EXPECT_EQ(gib->localBox.min.x, -42.0f);
    EXPECT_EQ(gib->localBox.max.y, 42.0f);
    HavokRagdoll* ragdoll = RagdollOf(gib);
    ASSERT_TRUE(ragdoll);
    EXPECT_TRUE(ragdoll->flags & RAGDOLL_ENABLED);
    for (int i = 0; i < ragdoll->bodies.Count(); ++i)
        EXPECT_NEAR(ragdoll->bodies[i].body->GetLinearVelocity().y, 4.0f, 1e-3f) << "body " << i;
    EXPECT_FALSE(source->physicsObject->IsEnabled()) << "the model's own object leaves the world";
    // A gib that has a ragdoll is kept; compare the last test, where a Model without one is
    // queued.
    EXPECT_EQ(world.pendingDeletions.Count(), 0);
}

TEST_F(WorldGib, WithoutAnObjectOrJointTheGibStartsAtRest)
{
    Entity* made = world.MakeGib(source, "rag", RAGDOLL_GROUP_DEFAULT, "");
    ASSERT_TRUE(made);
    HavokRagdoll* ragdoll = RagdollOf(made->AsModel());
    ASSERT_TRUE(ragdoll);
    for (int i = 0; i < ragdoll->bodies.Count(); ++i)
        EXPECT_EQ(ragdoll->bodies[i].body->GetLinearVelocity().LengthSquared(), 0.0f);
}

// Without an object of its own the model's active ragdoll gives the motion,
// taken from the body of the named joint.
TEST_F(WorldGib, WithoutAnObjectTheNamedJointsBodyGivesTheMotion)
{
    // A second ragdoll lying in the world is the source here. Its bones are named j0, j1, … so
    // that joint 5 can be named as "j5".
    Model* lying = BuildTestRagdoll(Level(), world, Vector3(0.0f, 8.0f, 0.0f));
    AnimatedMesh skeleton;
    for (int j = 0; j < kTestRagdollJoints; ++j) {
        Bone bone;
        bone.name = String(("j" + std::to_string(j)).c_str());
        skeleton.skeleton.bones.Push(bone);
    }
    lying->mesh = &skeleton;
    // This local shadows the fixture's `source`; it is the lying model's ragdoll.
    HavokRagdoll* source = RagdollOf(lying);
    EnableTestRagdoll(source);
    // Only body 2 moves, at 6 along z, and it belongs to joint 5. So the "j5" gib takes 6 on z,
    // while "nojoint" matches no bone and stays at rest.
    source->bodies[2].body->SetLinearVelocity(Vector3(0.0f, 0.0f, 6.0f));
    ASSERT_EQ(source->bodies[2].joint, 5);

    Entity* made = world.MakeGib(lying, "rag", RAGDOLL_GROUP_DEFAULT, "j5");
    Entity* unnamed = world.MakeGib(lying, "rag", RAGDOLL_GROUP_DEFAULT, "nojoint");
    // Cleared because `skeleton` is a local that dies at the end of the test, before the world is
    // released.
    lying->mesh = nullptr;
    ASSERT_TRUE(made && unnamed);
    HavokRagdoll* gib = RagdollOf(made->AsModel());
    for (int i = 0; i < gib->bodies.Count(); ++i)
        EXPECT_NEAR(gib->bodies[i].body->GetLinearVelocity().z, 6.0f, 1e-3f) << "body " << i;
    HavokRagdoll* still = RagdollOf(unnamed->AsModel());
    for (int i = 0; i < still->bodies.Count(); ++i)
        EXPECT_EQ(still->bodies[i].body->GetLinearVelocity().LengthSquared(), 0.0f) << "body " << i;
}

TEST_F(WorldGib, GibWithoutARagdollIsDroppedAndMissingFilesGiveNone)
{
    // The "plain" Model takes a slot that stays counted after it is deleted; "missing" makes
    // nothing. Hence the expected slots + 1.
    const int slots = world.entities.Count();
    EXPECT_EQ(world.MakeGib(source, "plain", RAGDOLL_GROUP_DEFAULT, ""), nullptr);
    ASSERT_EQ(world.pendingDeletions.Count(), 1);
    Entity* dropped = world.pendingDeletions[0];
    EXPECT_EQ(dropped->type, ENTITY_MODEL);
    EXPECT_EQ(dropped->world, &world) << "added, then queued for deletion";
    // Empties the queue, so the later check of 0 covers the second call alone.
    world.DeleteDelayedEntities();

    EXPECT_EQ(world.MakeGib(source, "missing", RAGDOLL_GROUP_DEFAULT, ""), nullptr);
    EXPECT_EQ(world.pendingDeletions.Count(), 0);
    EXPECT_EQ(world.entities.Count(), slots + 1);
    EXPECT_EQ(source->world, &world) << "the model itself stays";
}

} // namespace
