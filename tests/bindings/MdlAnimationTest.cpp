// The MDL library's animation and look entries on real Models: the demo's
// player and its run, loaded through the World's entity factory.
#include "bindings/ModelBindingFixture.h"

#include "models/Animation.h"

#include <string>
#include <vector>

namespace {

class MdlAnimationTest : public ModelBindingFixture {
protected:
    // The two Models are built from the same "player" files and share one mesh. P holds the index
    // of an entity that is not a Model.
    void SetUp() override
    {
        ModelBindingFixture::SetUp();
        player = NewModel("player", "M");
        other = NewModel("player", "M2");
        plain = NewEntity();
        gScript.DoString("P = %d", plain->index);
    }
    Model* player = nullptr;
    Model* other = nullptr;
    Entity* plain = nullptr;
};

TEST_F(MdlAnimationTest, SetAnimLoadsOnceFindsNamesInAnyCaseAndAFirstChannelWeighsOne)
{
    EXPECT_EQ(Shown("MDL.SetAnim(M, 'run', true, 1, 0.5)"), "1");
    ASSERT_EQ(player->mixer.Count(), 1);
    EXPECT_FLOAT_EQ(player->mixer[0].weight, 1.0f);
    EXPECT_EQ(player->mesh->AnimCount(), 2);
    // The file is gone: a second load could not succeed, the lookup does.
    tree.Remove("player.run.ani");
    // The calls that follow succeed only by finding the already loaded animation, matched by name
    // without regard to case.
    EXPECT_EQ(Shown("MDL.SetAnim(M, 'RUN')"), "1");
    EXPECT_EQ(Shown("MDL.GetAnim(M, 'Run')"), "1");
    EXPECT_EQ(Shown("MDL.LoadAnim(M, 'rUn')"), "1");
    // The mesh is shared: the other player finds it too.
    EXPECT_EQ(Shown("MDL.GetAnim(M2, 'run')"), "1");
    EXPECT_EQ(player->mesh->AnimCount(), 2);
}

TEST_F(MdlAnimationTest, SetAnimAgainKeepsALoopingChannelsTimeAndRestartsAnother)
{
    ASSERT_EQ(Shown("MDL.SetAnim(M, 'run')"), "1");
    player->Tick(0.25f);
    EXPECT_EQ(Shown("MDL.GetAnimTime(M, 1)"), "0.25");
    // Loop defaults to true: the channel goes on, the new time scale is not
    // applied.
    EXPECT_EQ(Shown("MDL.SetAnim(M, 'run', nil, 3.0)"), "1");
    // Time 0.25 and scale 1 both survive the second SetAnim.
    EXPECT_EQ(Shown("MDL.GetAnimTime(M, 1), MDL.GetAnimTimeScale(M, 1)"), "0.25,1");
    ASSERT_EQ(player->mixer.Count(), 1);
    EXPECT_FLOAT_EQ(player->mixer[0].weight, 1.0f);
    // Without loop the channel starts afresh with the new values.
    EXPECT_EQ(Shown("MDL.SetAnim(M, 'run', false, 2.0)"), "1");
    // Without looping, the time restarts at 0, the new scale 2 is taken and the loop field is
    // cleared.
    EXPECT_EQ(Shown("MDL.GetAnimTime(M, 1), MDL.GetAnimTimeScale(M, 1)"), "0,2");
    EXPECT_EQ(player->mixer[0].loop, 0);
}

TEST_F(MdlAnimationTest, MissingFilesNonModelsAndBadIndicesGiveTheDefaults)
{
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"MDL.SetAnim(P, 'run')", "-1"},
        {"MDL.SetAnim(0, 'run')", "-1"},
        {"MDL.LoadAnim(P, 'run')", "-1"},
        {"MDL.GetAnim(M, 'run')", "-1"}, // never loads
        {"MDL.GetAnim(M)", "-1"},
        {"MDL.GetAnim(P, 'run')", "-1"},
        {"MDL.GetAnimLength(P, 1)", "0"},
        {"MDL.GetAnimLength(M, 7)", "0"},
        {"MDL.GetAnimLength(M)", "0"},
        {"MDL.GetAnimTime(M, -1)", "0"},
        {"MDL.GetAnimTimeScale(M, 9)", "1"},
        {"MDL.GetAnimTimeScale(P, 1)", "1"},
        {"MDL.GetAnimMovement(M, 1, 0.5)", "0,0,0"},
        {"MDL.GetAnimMovement(P)", "0,0,0"},
        {"MDL.SetAnimTime(M, 1, 2)", ""},
        {"MDL.SetHeadTrackCurve(M, 1, 2, 'x', {})", ""},
        {"MDL.SetHeadTrackRot()", ""},
        {"MDL.ResetFrame(P)", ""},
    };
    // P is not a Model and 0 is no entity. The defaults are -1 for an index, 0 for lengths and
    // times, 1 for a time scale, zeros for movement and no value for setters.
    for (const auto& [call, expected] : cases)
        EXPECT_EQ(Shown(call), expected) << call;
    // A file that is not there empties the mixer.
    ASSERT_EQ(Shown("MDL.SetAnim(M, 'run')"), "1");
    // SetAnim with a missing file returns -1 and empties the mixer. The run stays loaded on the
    // mesh, so its length, 0.6, can still be read.
    EXPECT_EQ(Shown("MDL.SetAnim(M, 'walk')"), "-1");
    EXPECT_EQ(player->mixer.Count(), 0);
    EXPECT_EQ(Shown("MDL.GetAnimLength(M, 1)"), "0.6");
}

TEST_F(MdlAnimationTest, TimeScaleDefaultsToZeroAndStopsTheClock)
{
    ASSERT_EQ(Shown("MDL.SetAnim(M, 'run')"), "1");
    Run("MDL.SetAnimTimeScale(M, 1)");
    // SetAnimTimeScale without a value sets 0, and a later Tick leaves the time where it is.
    EXPECT_EQ(Shown("MDL.GetAnimTimeScale(M, 1)"), "0");
    player->Tick(0.2f);
    EXPECT_EQ(Shown("MDL.GetAnimTime(M, 1)"), "0");
    Run("MDL.SetAnimTimeScale(M, 1, 0.5) MDL.SetAnimTime(M, 1, 0.1)");
    player->Tick(0.2f);
    // The clock advances by the tick times the scale: 0.1 + 0.2 × 0.5 = 0.2.
    EXPECT_EQ(Shown("MDL.GetAnimTime(M, 1)"), "0.2");
}

// The curve is read from the bone "ROOOT" with the z flag: the run's root
// travels 12 units along z per 0.6 s cycle, so 0.3 s carry it 6 units.
TEST_F(MdlAnimationTest, SetAnimMovementCurveTakesTheRootsZTravelOutOfTheRun)
{
    // The mesh and the run's first track are both renamed to "ROOOT", the bone the movement curve
    // is read from.
    AnimatedMesh mesh;
    BuildPlayerMesh(mesh);
    mesh.skeleton.bones[0].name = String("ROOOT");
    tree.Write("rooted.dhmdl", ModelFileBytes(mesh));
    std::vector<AnimationFileTrack> tracks = RunTracks();
    tracks[0].name = "ROOOT";
    tree.Write("rooted.run.ani", AnimationFileBytes(RunLength(), tracks));
    Model* rooted = NewModel("rooted", "R");
    ASSERT_EQ(Shown("MDL.SetAnim(R, 'run')"), "1");
    // Movement stays zero until a curve is set on the animation.
    EXPECT_EQ(Shown("MDL.GetAnimMovement(R, 1, 0.3)"), "0,0,0");
    Run("MDL.SetAnimMovementCurve(R, 1, 1, 2, 3)");
    // The curve flags come out as 4, the z flag, after this call with arguments 1, 2, 3.
    EXPECT_EQ(rooted->mesh->GetAnim(1)->GetMovementCurveFlags(), 4u);
    EXPECT_EQ(Shown("MDL.GetAnimMovement(R, 1, 0.3)"), "0,0,6");
    // The player's root is "root": the fixed bone finds nothing there.
    ASSERT_EQ(Shown("MDL.SetAnim(M, 'run')"), "1");
    Run("MDL.SetAnimMovementCurve(M, 1)");
    // The player's root bone is "root", so its curve flags stay 0.
    EXPECT_EQ(player->mesh->GetAnim(1)->GetMovementCurveFlags(), 0u);
}

TEST_F(MdlAnimationTest, SetAnimWithCurveFlagsUsesItsOwnBone)
{
    // Curve flags 4 and the bone "root" passed to SetAnim set the curve directly, giving the same
    // 6 units at 0.3 s.
    EXPECT_EQ(Shown("MDL.SetAnim(M, 'run', true, 1, 0.2, 4, 'root')"), "1");
    EXPECT_EQ(player->mesh->GetAnim(1)->GetMovementCurveFlags(), 4u);
    EXPECT_EQ(Shown("MDL.GetAnimMovement(M, 1, 0.3)"), "0,0,6");
}

TEST_F(MdlAnimationTest, LooksLandOnTheSubMeshOfThatNameOrEverySubMesh)
{
    SkinnedSubMesh& body = player->mesh->GetSubMesh(0);
    // Colour bytes are scaled by 1/255: 255 becomes 1 and 51 becomes 0.2. The last value goes into
    // materialParams[0].
    Run("MDL.SetMaterialSpecular(M, 'body', 255, 0, 51, 7)");
    EXPECT_FLOAT_EQ(body.materialColour[0], 1.0f);
    EXPECT_FLOAT_EQ(body.materialColour[2], 0.2f);
    EXPECT_FLOAT_EQ(body.materialParams[0], 7.0f);
    Run("MDL.SetMaterialRefractFresnel(M, 'body', 2, 3, 255, 255, 0, 0, 0, 255)");
    EXPECT_FLOAT_EQ(body.materialParams[1], 2.0f);
    EXPECT_FLOAT_EQ(body.materialColour3[1], 1.0f);
    EXPECT_FLOAT_EQ(body.materialColour2[2], 1.0f);
    // The reset restores the colour to 0.5 and the parameter to 20.
    Run("MDL.ResetMaterialSpecular(M)");
    EXPECT_FLOAT_EQ(body.materialColour[0], 0.5f);
    EXPECT_FLOAT_EQ(body.materialParams[0], 20.0f);

    // "*" reaches every sub-mesh. The colour bytes are stored on the Model scaled to 0..1.
    Run("MDL.SetMeshLighting(M, '*', false, 255, 0, 0)");
    EXPECT_EQ(body.lit, 0);
    EXPECT_FLOAT_EQ(player->lightColour.x, 1.0f);
    EXPECT_FLOAT_EQ(player->lightColour.y, 0.0f);
    Run("MDL.SetMeshLighting(M, 'body', true, 255, 0)");
    EXPECT_EQ(body.lit, 1);
    EXPECT_FLOAT_EQ(player->lightColour.y, 1.0f);

    Run("MDL.SetMeshVisibility(M, 'body')");
    // Visibility is stored per Model, so the other player's shared body sub-mesh stays visible.
    EXPECT_EQ(player->subMeshStates[0].visible, 0);
    EXPECT_EQ(other->subMeshStates[0].visible, 1);
    // With the name '-invert-' and false, the body sub-mesh becomes visible again.
    Run("MDL.SetMeshVisibility(M, '-invert-', false)");
    EXPECT_EQ(player->subMeshStates[0].visible, 1);
}

// A sub-mesh without a name is not reached by a missing name.
TEST_F(MdlAnimationTest, AMissingSubMeshNameMatchesNothing)
{
    AnimatedMesh mesh;
    BuildPlayerMesh(mesh);
    mesh.subMeshes[0].name = String("");
    tree.Write("blank.dhmdl", ModelFileBytes(mesh));
    Model* blank = NewModel("blank", "B");
    SkinnedSubMesh& sub = blank->mesh->GetSubMesh(0);
    const float colour = sub.materialColour[0];
    // Each call passes nil as the name. None of them changes the sub-mesh whose name is empty.
    Run("MDL.SetMaterialSpecular(B, nil, 255, 255, 255, 1)"
        "MDL.SetMaterialRefractFresnel(B, nil, 9, 9)"
        "MDL.SetMeshVisibility(B, nil, false)"
        "MDL.SetMeshLighting(B, nil, false)");
    EXPECT_FLOAT_EQ(sub.materialColour[0], colour);
    EXPECT_NE(sub.materialParams[1], 9.0f);
    EXPECT_EQ(blank->subMeshStates[0].visible, 1);
    EXPECT_EQ(sub.lit, 1);
}

TEST_F(MdlAnimationTest, ShadowNormalMapsAlphaAndWaterImpacts)
{
    Run("MDL.CreateShadowMap(M, 0)");
    EXPECT_EQ(player->shadowEnabled, 0);
    Run("MDL.CreateShadowMap(M)");
    EXPECT_EQ(player->shadowEnabled, 1);
    // The last call decides: 0 followed by 64 leaves shadows enabled.
    Run("MDL.CreateShadowMap(M, 0) MDL.CreateShadowMap(M, 64)");
    EXPECT_EQ(player->shadowEnabled, 1);

    Run("MDL.EnableNormalMaps(M, true)");
    EXPECT_EQ(other->mesh->normalMaps, 1);
    Run("MDL.EnableNormalMaps(M2)");
    EXPECT_EQ(player->mesh->normalMaps, 0);

    Run("MDL.SetBlendAlpha(M)");
    EXPECT_FLOAT_EQ(player->blendAlpha, 0.0f);
    // The value given to P, which is not a Model, does not reach the player.
    Run("MDL.SetBlendAlpha(M, 0.4) MDL.SetBlendAlpha(P, 0.9)");
    EXPECT_FLOAT_EQ(player->blendAlpha, 0.4f);

    player->waterImpacts[1].elapsed = 3.0f;
    Run("MDL.UpdateWaterImpact(M, 1, 2, 3, nil, nil, nil, nil, 1)");
    EXPECT_FLOAT_EQ(player->waterImpacts[1].elapsed, 3.0f);
    EXPECT_FLOAT_EQ(player->waterImpacts[1].position.z, 3.0f);
    EXPECT_FLOAT_EQ(player->waterImpacts[1].params[0], 1.0f);
    EXPECT_FLOAT_EQ(player->waterImpacts[1].params[2], 20.0f);
    EXPECT_FLOAT_EQ(player->waterImpacts[1].params[3], 6.0f);
    Run("MDL.SetWaterImpact(M, 4, 5, 6, 1, 1, 1, 1, 1)");
    // SetWaterImpact restarts the impact's elapsed time at 0.
    EXPECT_FLOAT_EQ(player->waterImpacts[1].elapsed, 0.0f);
    EXPECT_FLOAT_EQ(player->waterImpacts[1].position.x, 4.0f);
    // Slot 4 reaches no impact: no position becomes 9.
    Run("MDL.SetWaterImpact(M, 9, 9, 9, 1, 1, 1, 1, 4)");
    for (const WaterImpact& impact : player->waterImpacts)
        EXPECT_NE(impact.position.x, 9.0f);
}

TEST_F(MdlAnimationTest, AWrongValueTypeRaisesTheArgumentErrorNamingIt)
{
    const std::vector<std::pair<std::string, int>> cases = {
        {"MDL.SetAnim(M, 'run', true, {})", 4},
        {"MDL.SetAnim(M, {})", 2},
        {"MDL.GetAnimTime(M, 'x')", 2},
        {"MDL.SetMeshLighting(M, '*', true, 1, 2, {})", 6},
    };
    for (const auto& [call, argument] : cases) {
        // pcall catches the argument error so that its message can be checked for the position of
        // the bad argument.
        gScript.DoString("OK, ERR = pcall(function() %s end)", call.c_str());
        EXPECT_FALSE(Global("OK").ToBool()) << call;
        EXPECT_NE(std::string(Global("ERR").ToString()).find("bad argument #" + std::to_string(argument)),
                  std::string::npos)
            << call << ": " << Global("ERR").ToString();
    }
}

} // namespace
