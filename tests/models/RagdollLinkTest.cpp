/*
 * Checks how a Model gets, drives, saves and drops its physics ragdoll through the global
 * RagdollHooks table, with a recording fake installed in place of the physics side. The fixture
 * writes the chain model and its walk animation into a temporary game tree, points the global
 * hooks at the fake, and gives the World to the Models through a host scope. Each test creates
 * Models through the World. It then checks the arguments the fake received, the joint boxes, the
 * enable and disable calls, the marks the fake writes into save records, and whether the player
 * factory keeps or drops the ragdoll.
 */
#include "ModelTestUtil.h"

#include "engine/EngineWorldLink.h"
#include "models/Model.h"
#include "models/ModelLink.h"
#include "models/RagdollHooks.h"

#include <string>

namespace {

// Stands in for the physics ragdoll, which is not part of this unit: it
// records the calls and gives the hip bone a body.
class FakeRagdolls : public RagdollHooks {
public:
    // Records the path, scale and argument on every call, including one that then fails, so they
    // can still be checked after a null return.
    RagdollHolder* Create(Model*, Array<RagdollJoint>& joints, const char* path, float scale, int argument) override
    {
        lastPath = path;
        lastScale = scale;
        lastArgument = argument;
        // With no template the fake returns no holder, and the Model must cope; the first test
        // uses this to show that recreating can leave a Model without one.
        if (!templatePresent)
            return nullptr;
        // Only joint 1, the hip in the chain model, gets a body, so the root's box stays empty
        // while the hip's box is measured.
        if (joints.Count() > 1)
            joints[1].hasBody = 1;
        live++;
        // The holder is an opaque handle; a heap int gives each holder its own address, and live
        // counts them so TearDown can catch leaks.
        return reinterpret_cast<RagdollHolder*>(new int(0));
    }
    void Delete(RagdollHolder* holder) override
    {
        live--;
        delete reinterpret_cast<int*>(holder);
    }
    void SetPoseFromJoints(RagdollHolder*, const Array<Matrix4>&) override { poses++; }
    void EnableRagdoll(RagdollHolder*, const Array<Matrix4>&, int argument) override { enabledWith = argument; }
    void DisableRagdoll(RagdollHolder*) override { disabled++; }
    bool SaveRagdoll(RagdollHolder*, Stream& stream) override { return WriteMark(stream, 0xAB); }
    bool LoadRagdoll(RagdollHolder*, Stream& stream) override { return ReadMark(stream, 0xAB); }
    bool SaveRagdollCollisionGroups(RagdollHolder*, Stream& stream) override { return WriteMark(stream, 0xCD); }
    bool LoadRagdollCollisionGroups(RagdollHolder*, Stream& stream) override { return ReadMark(stream, 0xCD); }

    // Each save section is one known byte, so a test can find a section at the end of a record,
    // and a load fails when its byte is not the expected mark.
    static bool WriteMark(Stream& stream, uint8_t mark) { return stream.Write(&mark, 1) > 0; }
    static bool ReadMark(Stream& stream, uint8_t mark)
    {
        uint8_t b = 0;
        return stream.Read(&b, 1) == 1 && b == mark;
    }

    bool templatePresent = true;
    // enabledWith starts at -99 so a call with any argument used here shows up.
    int live = 0, poses = 0, disabled = 0, enabledWith = -99, lastArgument = 0;
    float lastScale = 0.0f;
    std::string lastPath;
};

class RagdollLinkTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Hooks are installed and the fake is set before any Model exists, because creating a
        // Model asks the hooks for a ragdoll.
        InstallModelHooks();
        gRagdollHooks = &ragdolls;
        tree.Write("walker.dhmdl", ChainModelFile());
        tree.Write("walker.walk.ani", AnimationFileBytes(0.3f, ThreeKeyTracks()));
    }
    void TearDown() override
    {
        // Releasing the World first destroys its Models and deletes their holders before the live
        // count is checked; the hooks pointer is cleared last so nothing reaches this fixture's
        // fake afterwards.
        world.Release();
        EXPECT_EQ(ragdolls.live, 0);
        gRagdollHooks = nullptr;
    }
    Model* Create()
    {
        return static_cast<Model*>(world.CreateEntity(ENTITY_MODEL, "walker", "", 2.0f, false));
    }
    FakeRagdolls ragdolls;
    GameTree tree;
    World world;
    HostScope host{&world};
};

TEST_F(RagdollLinkTest, AModelTakesItsRagdollFromTheTemplateAndBoundsTheSkinOfItsBodies)
{
    Model* m = Create();
    ASSERT_NE(m, nullptr);
    ASSERT_NE(m->ragdollHolder, nullptr);
    EXPECT_EQ(ragdolls.lastPath, "../Data/Models/walker.hke");
    EXPECT_FLOAT_EQ(ragdolls.lastScale, 2.0f);
    EXPECT_EQ(ragdolls.lastArgument, -1);
    // The hip carries a body: its box holds the hip's and the foot's skin,
    // in the hip's bind space (hip at (0, 4, 0) at scale 2).
    const AABB& box = m->ragdollJoints[1].box;
    // At scale 2 the three skin vertices are (0,2,4), (2,4,4) and (4,6,4); minus the hip's (0,4,0)
    // they become (0,-2,4), (2,0,4) and (4,2,4), whose extremes are these corners.
    EXPECT_EQ(box.min, Vector3(0, -2, 4));
    EXPECT_EQ(box.max, Vector3(4, 2, 4));
    EXPECT_TRUE(m->ragdollJoints[0].box.IsEmpty());

    ragdolls.templatePresent = false;
    m->RemoveRagdoll();
    m->RecreateRagdollIfNone();
    EXPECT_EQ(m->ragdollHolder, nullptr);
}

TEST_F(RagdollLinkTest, SwitchingTheRagdollHandsThePoseOverAndBack)
{
    Model* m = Create();
    ASSERT_NE(m, nullptr);
    m->EnableRagdoll(1, 7);
    EXPECT_EQ(ragdolls.enabledWith, 7);
    EXPECT_GE(ragdolls.poses, 1);
    EXPECT_FALSE(m->localBox.IsEmpty());
    m->EnableRagdoll(0, 0);
    EXPECT_EQ(ragdolls.disabled, 1);
    EXPECT_EQ(m->localBox.min, m->mesh->bounds.min);

    // A ticking Model hands its joints over once per World frame.
    m->SetAnim(m->LoadAnim("walk", 1, -1), 1, 1.0f, 0.0f, 0);
    // Both ticks run at the same frameCounter; the first hands the pose over and the second does
    // not, so the count rises by exactly one.
    const int before = ragdolls.poses;
    world.frameCounter = 10;
    m->Tick(0.01f);
    m->Tick(0.01f);
    EXPECT_EQ(ragdolls.poses, before + 1);
}

TEST_F(RagdollLinkTest, SaveRecordsCarryTheRagdollSections)
{
    Model* a = Create();
    ASSERT_NE(a, nullptr);
    BufferStream s;
    ASSERT_TRUE(a->SaveEntity(s.file));
    const int written = s.Written();
    // With no enabled ragdoll the record ends with the collision-group section, the fake's 0xCD
    // mark.
    EXPECT_EQ(s.buffer[static_cast<size_t>(written) - 1], 0xCD);   // collision groups
    s.Rewind();
    SkipSpawnHeader(s.file);
    Model* b = CreateForLoading(world, "walker", 2.0f);
    ASSERT_TRUE(b->LoadEntity(s.file));
    EXPECT_NE(b->ragdollHolder, nullptr);

    // No holder in the record: the loading Model drops its own.
    s.buffer[static_cast<size_t>(written) - 2] = 0;
    // The byte just before the collision-group mark is now zero; the same record is read again
    // from its start into a Model that already holds a holder.
    s.file.Seek(0, 0);
    SkipSpawnHeader(s.file);
    ASSERT_TRUE(b->LoadEntity(s.file));
    EXPECT_EQ(b->ragdollHolder, nullptr);

    // Once the ragdoll is enabled, the record ends with the fake's 0xAB ragdoll mark, and a Model
    // loaded from it comes up as a ragdoll.
    a->EnableRagdoll(1, 0);
    BufferStream r;
    ASSERT_TRUE(a->SaveEntity(r.file));
    EXPECT_EQ(r.buffer[static_cast<size_t>(r.Written()) - 1], 0xAB);
    r.Rewind();
    SkipSpawnHeader(r.file);
    Model* c = CreateForLoading(world, "walker", 2.0f);
    ASSERT_TRUE(c->LoadEntity(r.file));
    EXPECT_TRUE(c->IsRagdoll());
    EXPECT_EQ(c->mixer[0].animation, c->mesh->GetAnim(0));
}

TEST_F(RagdollLinkTest, ThePlayerKeepsItsRagdollOnlyWhenAskedTo)
{
    EngineWorldLink link;
    // Without keeping, the player comes back as a Model with no holder, and no live holder is left
    // behind.
    Entity* dropped = link.CreatePlayer(&world, "walker", false);
    ASSERT_NE(dropped, nullptr);
    ASSERT_EQ(dropped->type, ENTITY_MODEL);
    EXPECT_EQ(static_cast<Model*>(dropped)->ragdollHolder, nullptr);
    EXPECT_EQ(ragdolls.live, 0);

    Entity* kept = link.CreatePlayer(&world, "walker", true);
    ASSERT_NE(kept, nullptr);
    EXPECT_NE(static_cast<Model*>(kept)->ragdollHolder, nullptr);
    EXPECT_EQ(ragdolls.live, 1);
    // The kept player starts at (0, 100, 0) and belongs to the World it was made in.
    EXPECT_EQ(kept->GetPosition(), Vector3(0, 100, 0));
    EXPECT_EQ(kept->world, &world);
}

} // namespace
