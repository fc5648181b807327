/*
 * Checks Model entities created through the world's entity factory on the chain model, together
 * with its "walk" animation file. It covers mesh sharing, warp slots, joint queries that are
 * cached per world frame, ticking, the animation mixer, joint rotation overrides, ragdoll
 * switching and pose, pose copying, presentation state, the entity, state and spawn records, and
 * whole-world entity loading. Slot 0 of every mesh's animation list holds the ragdoll animation,
 * so the first file loaded with slot -1 lands at index 1. The last test feeds altered model and
 * animation bytes through the loaders.
 */
#include "ModelTestUtil.h"

#include "core/SaveToken.h"
#include "models/KeyframeAnimation.h"
#include "models/MeshManager.h"
#include "models/Model.h"
#include "models/ModelLink.h"
#include "models/RagdollAnimation.h"
#include "world/RecordReader.h"

#include <cmath>

namespace {

class ModelTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The model hooks are installed before any file is written or any Model is created.
        InstallModelHooks();
        tree.Write("walker.dhmdl", ChainModelFile());
        tree.Write("walker.walk.ani", AnimationFileBytes(0.3f, ThreeKeyTracks()));
    }
    Model* Create(const char* file, float scale = 1.0f)
    {
        // The arguments are the entity type, the file name, an empty second string, the scale and
        // false. The factory returns null when the model file is missing.
        return static_cast<Model*>(world.CreateEntity(ENTITY_MODEL, file, "", scale, false));
    }
    // The Model's entity record, with the stream left where LoadEntity starts.
    static void SaveForLoading(Model* m, BufferStream& s)
    {
        // Because this helper returns void, a failing ASSERT here only leaves the helper, and the
        // calling test goes on.
        ASSERT_TRUE(m->SaveEntity(s.file));
        s.Rewind();
        // This moves the stream past the spawn header that SaveEntity writes first.
        SkipSpawnHeader(s.file);
    }
    GameTree tree;
    World world;
    HostScope host{&world};
};

TEST_F(ModelTest, TheFactoryMakesModelsThatShareTheirMeshAndReportsMissingOnes)
{
    testing::internal::CaptureStderr();
    EXPECT_EQ(Create("nosuch"), nullptr);
    // The missing model is reported on stderr with exactly this text, and no model is added.
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Missing model: nosuch\n");
    EXPECT_EQ(world.models.Count(), 0);
    EXPECT_EQ(world.entities.Count(), 1);   // only the empty slot 0

    Model* a = Create("walker");
    Model* b = Create("walker");
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(a->type, ENTITY_MODEL);
    EXPECT_EQ(a->fileName, String("walker"));
    EXPECT_EQ(a->mesh, b->mesh);
    EXPECT_EQ(world.models.Count(), 2);
    EXPECT_EQ(a->lightingMode, 1);
    EXPECT_EQ(a->rootJoint, 0);
    EXPECT_EQ(a->ragdollJoints.Count(), 3);
    EXPECT_EQ(a->subMeshStates.Count(), 1);
    EXPECT_EQ(a->subMeshStates[0].textureSlots.Count(), 1);
    EXPECT_EQ(a->GetJointName(2), String("foot"));
    EXPECT_EQ(a->GetJointName(3), String("<none>"));
    EXPECT_EQ(a->GetJointName(-1), String("<none>"));
}

TEST_F(ModelTest, WarpSubMeshesTakeTheSlotNamedByTheirFifthCharacter)
{
    AnimatedMesh source;
    BuildChainMesh(source);
    source.subMeshes[0].name = String("warp1_skin");
    SkinnedSubMesh body = source.subMeshes[0];
    body.name = String("body");
    source.subMeshes.Push(body);
    body.name = String("xwarp");
    source.subMeshes.Push(body);
    // No bone is named "root" here.
    source.skeleton.bones[0].name = String("base");
    tree.Write("warper.dhmdl", ModelFileBytes(source));

    Model* m = Create("warper");
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->customMaterial, 1u);
    // Only warp slot 1 records a submesh, submesh 0. Submeshes 0 and 2 are marked as warp and
    // "body" is not, and the model reports customMaterial 1.
    EXPECT_EQ(m->mesh->warpSlots[1], 0);
    EXPECT_EQ(m->mesh->warpSlots[0], -1);
    EXPECT_EQ(m->mesh->warpSlots[2], -1);
    EXPECT_EQ(m->mesh->warpSlots[3], -1);
    EXPECT_EQ(m->mesh->GetSubMesh(0).warp, 1);
    EXPECT_EQ(m->mesh->GetSubMesh(1).warp, 0);
    EXPECT_EQ(m->mesh->GetSubMesh(2).warp, 1);

    EXPECT_EQ(m->rootJoint, -1);
    m->SetPosition(Vector3(5, 0, 0));
    // With no "root" bone, rootJoint is -1 and GetCenter falls back to the centre of the world
    // box.
    EXPECT_EQ(m->GetCenter(), m->worldBox.GetCenter());
}

TEST_F(ModelTest, JointQueriesRecomputeTheSkeletonOncePerWorldFrame)
{
    Model* m = Create("walker");
    ASSERT_NE(m, nullptr);
    m->SetPosition(Vector3(10, 0, 0));
    const int walk = m->LoadAnim("walk", 0, -1);
    // Index 1 is the first free slot after the ragdoll animation.
    ASSERT_EQ(walk, 1);
    EXPECT_EQ(m->SetAnim(walk, 0, 1.0f, 0.0f, 0), walk);

    world.frameCounter = 7;
    // The first query in frame 7 poses the skeleton at time 0, where the hip sits at the model's x
    // of 10.
    EXPECT_NEAR(m->GetJointMatrix(1).GetTranslation().x, 10.0f, 1e-4f);
    m->SetAnimTime(walk, 0.15f);
    EXPECT_FLOAT_EQ(m->GetAnimTime(walk), 0.15f);
    // The time has changed, but the frame counter has not, so the cached joints come back.
    EXPECT_NEAR(m->GetJointMatrix(1).GetTranslation().x, 10.0f, 1e-4f);   // same frame
    world.frameCounter++;
    // A new frame recomputes the joints at 0.15 s, giving 10 + 1.5.
    EXPECT_NEAR(m->GetJointMatrix(1).GetTranslation().x, 11.5f, 1e-4f);
    EXPECT_EQ(m->GetCenter(), m->GetJointMatrix(0).GetTranslation());
    // An out-of-range joint index returns the identity matrix.
    const Matrix4 outside = m->GetJointMatrix(99);
    for (int i = 0; i < 16; i++)
        EXPECT_EQ(outside.Data()[i], Matrix4::Identity().Data()[i]);
}

TEST_F(ModelTest, ATickAdvancesPlayingAnimationsAndTheirJoints)
{
    Model* m = Create("walker");
    ASSERT_NE(m, nullptr);
    const int walk = m->LoadAnim("walk", 1, -1);
    m->SetAnim(walk, 1, 1.0f, 0.2f, 0);
    world.frameCounter = 1;
    // A tick advances the channel by dt, recomputes the joints and records the current world frame
    // in skeletonFrame.
    m->Tick(0.15f);
    EXPECT_FLOAT_EQ(m->GetAnimTime(walk), 0.15f);
    EXPECT_NEAR(m->jointMatrices[1].GetTranslation().x, 1.5f, 1e-4f);
    EXPECT_EQ(m->skeletonFrame, 1);

    // Without channels a tick leaves the joints alone.
    Model* idle = Create("walker");
    idle->jointMatrices[1] = Translation(42, 0, 0);
    world.frameCounter = 2;
    idle->Tick(0.1f);
    EXPECT_FLOAT_EQ(idle->jointMatrices[1].GetTranslation().x, 42.0f);
}

TEST_F(ModelTest, SetAnimPlaysTheRagdollWithoutBlendAndStopsOnABadIndex)
{
    Model* m = Create("walker");
    ASSERT_NE(m, nullptr);
    const int walk = m->LoadAnim("walk", 1, -1);
    m->SetAnim(walk, 1, 1.0f, 0.3f, 0);
    // Starting the ragdoll animation while walk plays adds a second channel, and its blend time is
    // 0 even though 0.5 was requested.
    EXPECT_EQ(m->SetAnim(0, 0, 1.0f, 0.5f, 0), 0);
    ASSERT_EQ(m->mixer.Count(), 2);
    EXPECT_FLOAT_EQ(m->mixer[0].blendTime, 0.0f);
    // An index past the end of the list returns -1 and stops every channel.
    EXPECT_EQ(m->SetAnim(m->mesh->AnimCount(), 0, 1.0f, 0.5f, 0), -1);
    EXPECT_FALSE(m->mixer.IsPlaying());
    // Queries with a bad index return defaults: time 0, time scale 1, false and a zero vector.
    EXPECT_FLOAT_EQ(m->GetAnimTime(9), 0.0f);
    EXPECT_FLOAT_EQ(m->GetAnimTimeScale(-1), 1.0f);
    // Walk was loaded looping, so its length is the file's 0.3.
    EXPECT_FLOAT_EQ(m->GetAnimLength(walk), 0.3f);
    EXPECT_FALSE(m->SetAnimMovementCurve(9, String("root"), 1));
    EXPECT_EQ(m->GetAnimMovement(9, 0.1f), Vector3(0, 0, 0));
}

TEST_F(ModelTest, JointRotationOverridesAreSetReplacedAndRemoved)
{
    Model* m = Create("walker");
    ASSERT_NE(m, nullptr);
    // A zero rotation on a bone with no override adds nothing.
    m->ApplyJointRotation(1, 0, 0, 0);
    EXPECT_EQ(m->jointOverrides.Count(), 0);
    m->ApplyJointRotation(1, 0.5f, 0, 0);
    // A second nonzero rotation on bone 1 replaces the first rather than adding another entry.
    m->ApplyJointRotation(1, 0, 0.5f, 0);
    ASSERT_EQ(m->jointOverrides.Count(), 1);
    m->ApplyJointRotation(2, 0, 0, 0.5f);
    // A zero rotation on bone 1 removes its override and leaves bone 2's in place.
    m->ApplyJointRotation(1, 0, 0, 0);
    ASSERT_EQ(m->jointOverrides.Count(), 1);
    EXPECT_EQ(m->jointOverrides[0].bone, 2);

    // A full turn is the identity rotation: the pose does not change.
    const int walk = m->LoadAnim("walk", 0, -1);
    m->SetAnim(walk, 0, 1.0f, 0.0f, 0);
    world.frameCounter = 3;
    const Matrix4 before = m->GetJointMatrix(2);
    // A new frame number is needed before GetJointMatrix reflects the override.
    m->ApplyJointRotation(2, 2.0f * 3.14159265f, 0, 0);
    world.frameCounter = 4;
    const Matrix4 after = m->GetJointMatrix(2);
    for (int i = 0; i < 16; i++)
        EXPECT_NEAR(before.Data()[i], after.Data()[i], 1e-4f);
}

TEST_F(ModelTest, RagdollSwitchingToggledOnceAndFallsBackToTheFirstAnimation)
{
    Model* m = Create("walker");
    ASSERT_NE(m, nullptr);
    const int walk = m->LoadAnim("walk", 1, -1);
    // Enabling the ragdoll replaces the mixer's channels with a single channel on slot 0.
    m->EnableRagdoll(1, 0);
    EXPECT_TRUE(m->IsRagdoll());
    ASSERT_EQ(m->mixer.Count(), 1);
    EXPECT_EQ(m->mixer[0].animation, m->mesh->GetAnim(0));
    m->EnableRagdoll(1, 0);
    EXPECT_EQ(m->mixer.Count(), 1);
    // Disabling the ragdoll goes back to slot 1, the first loaded animation, with a 0.5 blend.
    m->EnableRagdoll(0, 0);
    EXPECT_FALSE(m->IsRagdoll());
    EXPECT_EQ(m->mixer[0].animation, m->mesh->GetAnim(walk));
    EXPECT_FLOAT_EQ(m->mixer[0].blendTime, 0.5f);
}

TEST_F(ModelTest, TheRagdollPoseTakesBodiesAsTheyAreAndTheRestFromTheirParents)
{
    Model* m = Create("walker");
    ASSERT_NE(m, nullptr);
    m->ragdollJoints[1].hasBody = 1;
    m->ragdollJoints[1].matrix = Translation(7, 8, 9);
    Array<Matrix4> pose;
    // The ragdoll animation builds its pose from the Model passed in. The root has no body, so it
    // takes the base transform. Bone 1 has a body and uses its matrix unchanged. The foot is
    // placed from its parent with the bind offset (0, -1, 1), which turns (7, 8, 9) into (7, 7,
    // 10).
    m->mesh->GetAnim(0)->ComputePose(pose, 3.0f, m, Translation(100, 0, 0));
    ASSERT_EQ(pose.Count(), 3);
    EXPECT_EQ(pose[0].GetTranslation(), Vector3(100, 0, 0));
    EXPECT_EQ(pose[1].GetTranslation(), Vector3(7, 8, 9));
    EXPECT_EQ(pose[2].GetTranslation(), Vector3(7, 7, 10));
}

TEST_F(ModelTest, CopyPoseToFillsOnlyEquallyNamedBones)
{
    AnimatedMesh other;
    BuildChainMesh(other);
    // Renaming bone 1 to "thigh" leaves it with no equally named bone in the source model.
    other.skeleton.bones[1].name = String("thigh");
    tree.Write("other.dhmdl", ModelFileBytes(other));
    Model* from = Create("walker");
    Model* to = Create("other");
    ASSERT_NE(from, nullptr);
    ASSERT_NE(to, nullptr);
    from->SetPosition(Vector3(3, 0, 0));
    world.frameCounter = 5;
    from->CopyPoseTo(to);
    EXPECT_EQ(to->jointMatrices[0].GetTranslation(), Vector3(3, 0, 0));
    // Bone 1 keeps its own value, while the root and foot take the source pose that was moved to x
    // = 3.
    EXPECT_EQ(to->jointMatrices[1].GetTranslation(), Vector3(0, 2, 0));
    EXPECT_EQ(to->jointMatrices[2].GetTranslation(), Vector3(3, 1, 1));
}

TEST_F(ModelTest, PresentationStateIsKeptPerModelOrPerSharedMesh)
{
    AnimatedMesh source;
    BuildChainMesh(source);
    SkinnedSubMesh second = source.subMeshes[0];
    second.name = String("arms");
    source.subMeshes.Push(second);
    tree.Write("pair.dhmdl", ModelFileBytes(source));
    Model* m = Create("pair");
    Model* n = Create("pair");
    ASSERT_NE(m, nullptr);

    m->SetMeshVisibility(String("arms"), 0);
    // "-invert-" flips every submesh: "body" goes from shown to hidden and "arms" goes back to
    // shown.
    m->SetMeshVisibility(String("-invert-"), 1);
    EXPECT_EQ(m->subMeshStates[0].visible, 0);
    EXPECT_EQ(m->subMeshStates[1].visible, 1);
    m->SetMeshVisibility(String("-all-"), 0);
    EXPECT_EQ(m->subMeshStates[1].visible, 0);
    // Visibility is kept per Model, so n is unaffected.
    EXPECT_EQ(n->subMeshStates[1].visible, 1);

    m->SetMeshLighting(String("nothing"), 0, Vector3(1, 0, 0));
    // The colour is stored even when no submesh matches the name.
    EXPECT_EQ(m->lightColour, Vector3(1, 0, 0));
    EXPECT_EQ(m->mesh->GetSubMesh(0).lit, 1);
    m->SetMeshLighting(String("*"), 0, Vector3(0, 1, 0));
    // The lit flag lives on the shared mesh, so n sees the change m made.
    EXPECT_EQ(n->mesh->GetSubMesh(1).lit, 0);

    m->SetMaterialSpecular(String("arms"), Vector3(1, 2, 3), 40.0f);
    m->SetMaterialRefractFresnel(String("arms"), 2.0f, 3.0f, Vector3(4, 4, 4), Vector3(5, 5, 5));
    const SkinnedSubMesh& arms = n->mesh->GetSubMesh(1);
    EXPECT_FLOAT_EQ(arms.materialColour[2], 3.0f);
    EXPECT_FLOAT_EQ(arms.materialParams[0], 40.0f);
    EXPECT_FLOAT_EQ(arms.materialParams[2], 3.0f);
    EXPECT_FLOAT_EQ(arms.materialColour3[0], 4.0f);
    EXPECT_FLOAT_EQ(arms.materialColour2[0], 5.0f);
    // The material setters write into the shared mesh, so resetting through n restores the values
    // both models see.
    n->ResetMaterialSpecular();
    EXPECT_FLOAT_EQ(arms.materialColour[2], 0.5f);
    EXPECT_FLOAT_EQ(arms.materialParams[0], 20.0f);
    EXPECT_FLOAT_EQ(arms.materialParams[1], 1.1f);
    EXPECT_FLOAT_EQ(arms.materialColour3[0], 1.0f);

    m->waterImpacts[2].elapsed = 3.0f;
    m->SetWaterImpact(4, Vector3(1, 1, 1), 1, 2, 3, 4);
    // Impact indices 4 and -1 are out of range and are ignored, so slot 3 keeps the position it
    // already had.
    m->SetWaterImpact(-1, Vector3(1, 1, 1), 1, 2, 3, 4);
    EXPECT_EQ(m->waterImpacts[3].position, Vector3(10, 60, 10));
    m->SetWaterImpact(2, Vector3(1, 1, 1), 1, 2, 3, 4);
    // Reusing an impact slot restarts its elapsed time at 0 and stores the four parameters.
    EXPECT_FLOAT_EQ(m->waterImpacts[2].elapsed, 0.0f);
    EXPECT_FLOAT_EQ(m->waterImpacts[2].params[3], 4.0f);
    // Tick adds dt to the impact's elapsed time.
    m->Tick(0.25f);
    EXPECT_FLOAT_EQ(m->waterImpacts[2].elapsed, 0.25f);

    m->SetMaterial(String("gold"));
    m->CreateShadowMap(1);
    EXPECT_EQ(m->materialName.Length(), 0);
    EXPECT_EQ(m->shadowEnabled, 1);
    EXPECT_EQ(m->shadowTarget, nullptr);
}

TEST_F(ModelTest, TheEntityRecordRoundTrips)
{
    Model* a = Create("walker", 1.0f);
    ASSERT_NE(a, nullptr);
    // An explicit slot 3 leaves slot 2 empty.
    const int walk = a->LoadAnim("walk", 1, 3);
    ASSERT_EQ(walk, 3);
    a->SetAnimMovementCurve(walk, String("ROOOT"), 0);
    a->SetAnim(walk, 1, 0.5f, 0.2f, 0);
    a->mixer[0].time = 0.125f;
    a->SetPosRot(Vector3(1, 2, 3), Quaternion(0.0f, 1.0f, 0.0f, 0.0f));
    a->SetBlendAlpha(0.5f);
    a->SetMeshVisibility(String("legs"), 0);
    a->index = 1;

    BufferStream s;
    ASSERT_TRUE(a->SaveEntity(s.file));
    const int written = s.Written();
    s.Rewind();
    SkipSpawnHeader(s.file);

    World other;
    HostScope otherHost(&other);
    Model* b = CreateForLoading(other, "walker");
    ASSERT_NE(b, nullptr);
    ASSERT_TRUE(b->LoadEntity(s.file));
    // Loading consumes exactly the bytes that were written.
    EXPECT_EQ(s.file.Tell(), written);
    EXPECT_EQ(b->GetPosition(), Vector3(1, 2, 3));
    EXPECT_EQ(b->GetRotation().x, 1.0f);
    EXPECT_FLOAT_EQ(b->blendAlpha, 0.5f);
    EXPECT_EQ(b->subMeshStates[0].visible, 0);
    // The loaded mesh rebuilds the list up to slot 3: slot 2 is null and walk is at 3 with its
    // loop flag.
    ASSERT_EQ(b->mesh->AnimCount(), 4);
    EXPECT_EQ(b->mesh->GetAnim(2), nullptr);
    EXPECT_EQ(b->mesh->GetAnim(3)->name, String("walk"));
    EXPECT_EQ(b->mesh->GetAnim(3)->loop, 1);
    ASSERT_EQ(b->mixer.Count(), 1);
    EXPECT_EQ(b->mixer[0].animation, b->mesh->GetAnim(3));
    EXPECT_FLOAT_EQ(b->mixer[0].time, 0.125f);
    EXPECT_FLOAT_EQ(b->mixer[0].timeScale, 0.5f);
    EXPECT_FALSE(b->IsRagdoll());

    // A wrong token is refused before anything is read past it.
    s.file.Seek(0, 0);
    Model* c = CreateForLoading(other, "walker");
    EXPECT_FALSE(c->LoadEntity(s.file));
    // The stream position of 2 shows the record was refused after a two-byte read.
    EXPECT_EQ(s.file.Tell(), 2);
}

TEST_F(ModelTest, TheWorldsEntityLoaderBringsAModelBackWhole)
{
    Model* a = Create("walker", 1.0f);
    ASSERT_NE(a, nullptr);
    a->name = String("runner");
    world.AddEntity(a);
    const int walk = a->LoadAnim("walk", 1, 2);
    a->SetAnim(walk, 1, 1.0f, 0.0f, 0);
    a->mixer[0].time = 0.05f;
    a->SetPosition(Vector3(0, 0, 4));

    BufferStream s;
    ASSERT_TRUE(world.SaveEntities(s.file));
    const int written = s.Written();
    s.Rewind();
    World other;
    HostScope otherHost(&other);
    ASSERT_TRUE(other.LoadEntities(s.file));
    EXPECT_EQ(s.file.Tell(), written);
    Entity* e = other.GetEntityByIndex(a->index);
    ASSERT_NE(e, nullptr);
    ASSERT_EQ(e->type, ENTITY_MODEL);
    Model* b = static_cast<Model*>(e);
    EXPECT_EQ(b->name, String("runner"));
    EXPECT_EQ(b->world, &other);
    ASSERT_EQ(b->mixer.Count(), 1);
    EXPECT_EQ(b->mixer[0].animation, b->mesh->GetAnim(2));
    other.frameCounter = 1;
    // Setting both frame counters makes each world compute its skeleton afresh.
    world.frameCounter = 1;
    // The same pose at the same place.
    const Matrix4 hip = b->GetJointMatrix(1);
    EXPECT_EQ(hip.GetTranslation(), a->GetJointMatrix(1).GetTranslation());
    // At 0.05 s the hip lies halfway between keys 0 and 1, which gives x 0.5, and z comes from the
    // position of 4.
    EXPECT_NEAR(hip.GetTranslation().x, 0.5f, 1e-4f);
    EXPECT_NEAR(hip.GetTranslation().z, 4.0f, 1e-4f);
}

TEST_F(ModelTest, ChannelsNamingNoListedAnimationAreDropped)
{
    Model* a = Create("walker");
    ASSERT_NE(a, nullptr);
    // The list becomes "$ragdoll", a null entry, walk.
    ASSERT_EQ(a->LoadAnim("walk", 1, 2), 2);
    a->SetAnim(2, 1, 1.0f, 0.2f, 0);
    BufferStream s;
    ASSERT_TRUE(a->SaveEntity(s.file));
    const int written = s.Written();
    s.Rewind();
    // The channel's index byte stands before its 22 bytes, the physics byte
    // and the two ragdoll bytes.
    const size_t indexAt = static_cast<size_t>(written) - 3 - AnimationChannel::kStreamBytes - 1;
    ASSERT_EQ(s.buffer[indexAt], 2);
    // The bad values are 255 and 200, which lie past the list, 1, the null entry, and 3, one past
    // the end. Each drops the channel, but the rest of the record is still read through to its
    // end.
    for (uint8_t bad : {uint8_t(255), uint8_t(1), uint8_t(3), uint8_t(200)}) {
        s.buffer[indexAt] = bad;
        s.file.Seek(0, 0);
        SkipSpawnHeader(s.file);
        Model* b = CreateForLoading(world, "walker");
        ASSERT_TRUE(b->LoadEntity(s.file));
        EXPECT_EQ(b->mixer.Count(), 0) << int(bad);
        EXPECT_EQ(s.file.Tell(), written);
    }
}

TEST_F(ModelTest, SavedChannelsFindTheirAnimationWhereTheLoadingMeshKeepsIt)
{
    tree.Write("walker.run.ani", AnimationFileBytes(0.3f, ThreeKeyTracks()));
    Model* a = Create("walker");
    ASSERT_NE(a, nullptr);
    ASSERT_EQ(a->LoadAnim("walk", 1, -1), 1);
    ASSERT_EQ(a->LoadAnim("run", 1, -1), 2);
    a->SetAnim(2, 1, 1.0f, 0.0f, 0);
    BufferStream s;
    SaveForLoading(a, s);

    // Another level whose mesh loaded the two in the other order.
    World other;
    HostScope otherHost(&other);
    Model* b = CreateForLoading(other, "walker");
    ASSERT_NE(b, nullptr);
    ASSERT_EQ(b->LoadAnim("run", 1, -1), 1);
    ASSERT_EQ(b->LoadAnim("walk", 1, -1), 2);
    // The saved channel plays "run" even though this mesh keeps run at slot 1 rather than slot 2.
    ASSERT_TRUE(b->LoadEntity(s.file));
    ASSERT_EQ(b->mixer.Count(), 1);
    EXPECT_EQ(b->mixer[0].animation->name, String("run"));
}

TEST_F(ModelTest, LoadingIntoAnOccupiedSlotLeavesPlayingModelsOnTheirAnimation)
{
    tree.Write("walker.run.ani", AnimationFileBytes(0.3f, ThreeKeyTracks()));
    Model* a = Create("walker");
    ASSERT_NE(a, nullptr);
    ASSERT_EQ(a->LoadAnim("walk", 1, -1), 1);
    a->SetAnim(1, 1, 1.0f, 0.0f, 0);
    Animation* walk = a->mixer[0].animation;

    // A second Model of the mesh puts another animation into slot 1.
    Model* b = Create("walker");
    // Loading "run" into slot 1 of the shared mesh moves walk to slot 2 without disturbing a's
    // channel.
    ASSERT_EQ(b->LoadAnim("run", 1, 1), 1);
    EXPECT_EQ(a->mixer[0].animation, walk);
    EXPECT_EQ(a->mesh->FindAnim(String("walk")), 2);
    EXPECT_EQ(a->mesh->GetAnim(2), walk);
    world.frameCounter = 11;
    a->Tick(0.1f);
    // Ticking a advances the channel that now sits at slot 2.
    EXPECT_NEAR(a->GetAnimTime(2), 0.1f, 1e-5f);

    // Its save names the animation where the list now holds it.
    BufferStream s;
    SaveForLoading(a, s);
    World other;
    HostScope otherHost(&other);
    Model* c = CreateForLoading(other, "walker");
    ASSERT_NE(c, nullptr);
    ASSERT_TRUE(c->LoadEntity(s.file));
    ASSERT_EQ(c->mixer.Count(), 1);
    EXPECT_EQ(c->mixer[0].animation->name, String("walk"));
    EXPECT_EQ(c->mesh->FindAnim(String("run")), 1);
}

TEST_F(ModelTest, ADeathZoneSeesALyingModelAtItsRootJoint)
{
    Model* m = Create("walker");
    ASSERT_NE(m, nullptr);
    m->SetPosition(Vector3(3, 4, 5));
    Vector3 at(0, 0, 0);
    // The call reports false while the ragdoll is off.
    EXPECT_FALSE(gModelHooks->GetRagdollRootPosition(m, at));
    m->EnableRagdoll(1, 0);
    world.frameCounter = 21;
    ASSERT_TRUE(gModelHooks->GetRagdollRootPosition(m, at));
    // With the root joint at the origin, the result is the Model's position.
    EXPECT_EQ(at, Vector3(3, 4, 5));
    m->ragdollJoints[0].matrix = Translation(0, -2, 0);
    world.frameCounter = 22;
    ASSERT_TRUE(gModelHooks->GetRagdollRootPosition(m, at));
    // The root offset (0, -2, 0) added to the position (3, 4, 5) gives (3, 2, 5). A new frame
    // number is needed before the change is seen.
    EXPECT_EQ(at, Vector3(3, 2, 5));

    // Without a bone named "root" the test takes the Model's own position.
    AnimatedMesh rootless;
    BuildChainMesh(rootless);
    rootless.skeleton.bones[0].name = String("base");
    tree.Write("rootless.dhmdl", ModelFileBytes(rootless));
    Model* n = Create("rootless");
    ASSERT_NE(n, nullptr);
    n->EnableRagdoll(1, 0);
    EXPECT_FALSE(gModelHooks->GetRagdollRootPosition(n, at));
}

TEST_F(ModelTest, TheStateRecordCountsItsBytesAndRoundTrips)
{
    Model* a = Create("walker");
    ASSERT_NE(a, nullptr);
    BufferStream s;
    ASSERT_TRUE(a->SaveState(s.file));
    EXPECT_EQ(s.Written(), 64);
    // The first bytes give the size of the rest of the record, low byte first. The 60 counted
    // bytes plus the 4 header bytes make the 64 written.
    EXPECT_EQ(s.buffer[0], 60);

    Model* b = Create("walker");
    b->LoadAnim("walk", 0, 2);
    b->SetAnim(2, 1, 1.0f, 0.0f, 0);
    b->SetMeshVisibility(String("legs"), 0);
    b->ragdollActive = 1;
    b->ragdollJoints[2].matrix = Translation(4, 5, 6);
    BufferStream t;
    ASSERT_TRUE(b->SaveState(t.file));
    const int written = t.Written();
    const int size = t.buffer[0] | (t.buffer[1] << 8);
    EXPECT_EQ(size + 4, written);
    t.Rewind();
    // LoadState expects the stream to be past the 4-byte size header.
    t.file.Seek(4, 0);
    Model* c = Create("walker");
    ASSERT_TRUE(c->LoadState(t.file));
    EXPECT_EQ(t.file.Tell(), written);
    EXPECT_EQ(c->subMeshStates[0].visible, 0);
    ASSERT_EQ(c->mixer.Count(), 1);
    EXPECT_EQ(c->mixer[0].animation, c->mesh->GetAnim(2));
    EXPECT_EQ(c->ragdollJoints[2].matrix.GetTranslation(), Vector3(4, 5, 6));
    // The ragdoll joint matrices come back, but the ragdoll does not become active.
    EXPECT_FALSE(c->IsRagdoll());
}

TEST_F(ModelTest, TheSpawnParametersCarryTheMeshScale)
{
    Model* a = Create("walker", 0.25f);
    ASSERT_NE(a, nullptr);
    a->name = String("bob");
    a->SetBlendAlpha(0.75f);
    BufferStream s;
    ASSERT_TRUE(a->SaveSpawnParams(s.file));
    const int written = s.Written();
    s.Rewind();
    RecordReader in(s.file);
    // The layout is a length byte and the file name, then a length byte and the entity name, then
    // the scale. The next four fields are skipped.
    EXPECT_EQ(in.U8(), 6);
    char text[6];
    in.Bytes(text, 6);
    EXPECT_EQ(std::string(text, 6), "walker");
    EXPECT_EQ(in.U8(), 3);
    in.Bytes(text, 3);
    EXPECT_FLOAT_EQ(in.F32(), 0.25f);
    in.U32();
    in.F32();
    in.F32();
    in.I32();
    // Spawn parameters are read into a second Model of the same file and scale.
    Model* b = Create("walker", 0.25f);
    ASSERT_TRUE(b->LoadSpawnParams(s.file));
    EXPECT_FLOAT_EQ(b->blendAlpha, 0.75f);
    EXPECT_EQ(s.file.Tell(), written);
}

TEST_F(ModelTest, TheDemoPlayerRunsFromTheGeneratedFiles)
{
    AnimatedMesh player;
    BuildPlayerMesh(player);
    tree.Write("player.dhmdl", ModelFileBytes(player));
    float length = 0.0f;
    const std::vector<AnimationFileTrack> run = BuildRunAnimation(length);
    tree.Write("player.run.ani", AnimationFileBytes(length, run));

    Model* m = Create("player", 0.155f);
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->rootJoint, 0);
    const int index = m->LoadAnim("run", 1, -1);
    ASSERT_EQ(index, 1);
    EXPECT_FLOAT_EQ(m->GetAnimLength(index), length);
    // Flags 4 ask for a movement curve on the generated run.
    ASSERT_TRUE(m->SetAnimMovementCurve(index, String("root"), 4));
    m->SetAnim(index, 1, 1.0f, 0.2f, 0);
    for (int frame = 1; frame <= 30; frame++) {
        world.frameCounter = static_cast<uint32_t>(frame);
        // This runs 30 ticks of 1/45 s each, with a new frame number before each one.
        m->Tick(1.0f / 45.0f);
    }
    EXPECT_GT(m->GetAnimMovement(index, 0.1f).z, 0.0f);
    for (int b = 0; b < m->jointMatrices.Count(); b++)
        for (int i = 0; i < 16; i++)
            EXPECT_TRUE(std::isfinite(m->jointMatrices[b].Data()[i]));
    EXPECT_FALSE(m->worldBox.IsEmpty());
}

} // namespace

namespace {

// Plays every animation the mesh holds on a Model of it for a few frames,
// with joint queries and movement, so that the sanitizers see every read the
// loaded data leads to.
void Exercise(Model& m, World& world)
{
    // The loop starts at 1 to skip the ragdoll slot, and null slots are skipped.
    for (int i = 1; i < m.mesh->AnimCount(); i++) {
        if (!m.mesh->GetAnim(i))
            continue;
        m.SetAnimMovementCurve(i, String("root"), 0xF);
        // Bit 0 of the index sets looping, bit 1 gives a negative time scale, and flags 0xF
        // request every movement curve.
        m.SetAnim(i, static_cast<uint8_t>(i & 1), i & 2 ? -1.0f : 1.0f, 0.05f, 0);
        for (int frame = 0; frame < 3; frame++) {
            world.frameCounter++;
            m.Tick(0.07f);
            (void)m.GetJointMatrix(frame % 4);
            (void)m.GetAnimMovement(i, 0.1f);
        }
    }
    // The run ends in ragdoll mode, so the ragdoll pose is exercised too.
    m.EnableRagdoll(1, 0);
    world.frameCounter++;
    (void)m.GetJointMatrix(0);
}

// HostileFiles reuses ModelTest's hooks, world and files.
class HostileFiles : public ModelTest {};

TEST_F(HostileFiles, FlippedBytesOfModelAndAnimationFilesLoadSafelyOrNotAtAll)
{
    const Bytes model = ChainModelFile();
    const Bytes animation = AnimationFileBytes(0.3f, ThreeKeyTracks());
    // Zero, a sign bit and all ones: counts vanish, turn negative or huge.
    const uint8_t values[] = {0x00, 0x80, 0xFF};
    int loaded = 0;
    tree.Write("flip.walk.ani", animation);
    for (size_t at = 0; at < model.size(); at++) {
        for (uint8_t v : values) {
            Bytes bad = model;
            bad[at] = v;
            tree.Write("flip.dhmdl", bad);
            // A new manager for each variant keeps a mesh cached from an earlier variant from
            // answering the lookup.
            MeshManager manager;
            Model m;
            if (!m.SetMesh("flip", 1.0f, &manager))
                continue;
            loaded++;
            m.LoadAnim("walk", 1, -1);
            Exercise(m, world);
        }
    }
    // At least one altered model must still load, or the Exercise path would never run.
    EXPECT_GT(loaded, 0);

    MeshManager manager;
    Model m;
    ASSERT_TRUE(m.SetMesh("walker", 1.0f, &manager));
    int animations = 0;
    for (size_t at = 4; at < animation.size(); at++) {
        for (uint8_t v : values) {
            Bytes bad = animation;
            bad[at] = v;
            // Each variant gets a file name of its own, made from the offset and the value.
            const std::string name = "f" + std::to_string(at) + "_" + std::to_string(v);
            tree.Write("walker." + name + ".ani", bad);
            if (m.LoadAnim(name.c_str(), static_cast<uint8_t>(v & 1), -1) >= 0)
                animations++;
        }
    }
    EXPECT_GT(animations, 0);
    Exercise(m, world);
}

} // namespace
