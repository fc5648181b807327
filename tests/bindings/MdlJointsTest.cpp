// The MDL library's joint entries on the demo's player Model: bones root,
// pelvis (9 above the root), spine (3 above the pelvis), head (6.5 above
// the spine) and the two legs.
#include "bindings/ModelBindingFixture.h"

#include <string>
#include <vector>

namespace {

class MdlJointsTest : public ModelBindingFixture {
protected:
    // The Lua helpers split a comma-separated result into numbers. Near compares two such lists
    // element by element within 1e-4 and fails on lists of different length.
    void SetUp() override
    {
        ModelBindingFixture::SetUp();
        player = NewModel("player", "M");
        gScript.DoString("P = %d", NewEntity()->index);
        Run("function Numbers(text) local out, at = {}, 1 "
            "while true do local s, e = string.find(text, '[^,]+', at) if not s then return out end "
            "table.insert(out, tonumber(string.sub(text, s, e))) at = e + 1 end end "
            "function Near(text, expected) local a, b = Numbers(text), Numbers(expected) "
            "if table.getn(a) ~= table.getn(b) then return false end "
            "for i = 1, table.getn(a) do if math.abs(a[i] - b[i]) > 1e-4 then return false end end "
            "return true end");
    }
    bool NearTo(const std::string& call, const std::string& expected)
    {
        // Show turns the call's results into the same comma-separated text that Shown returns.
        return Eval(("Near(Show(" + call + "), '" + expected + "')").c_str());
    }
    Model* player = nullptr;
};

TEST_F(MdlJointsTest, JointNamesAndIndicesMatchExactly)
{
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"MDL.GetJointIndex(M, 'pelvis')", "1"},
        {"MDL.GetJointIndex(M, 'Pelvis')", "-1"},
        {"MDL.GetJointIndex(M, 'HEAD')", "-1"},
        {"MDL.GetJointIndex(M)", "-1"},
        {"MDL.GetJointIndex(M, 'head', true)", "3"},
        {"MDL.GetJointIndex(P, 'pelvis')", "-1"},
        {"MDL.GetJointName(M, 3)", "head"},
        {"MDL.GetJointName(M)", "root"},
        {"MDL.GetJointName(M, 6)", "<none>"},
        {"MDL.GetJointName(M, -1)", "<none>"},
        {"MDL.GetJointName(P, 0)", "???"},
        {"MDL.GetJointName(0)", "???"},
    };
    for (const auto& [call, expected] : cases)
        EXPECT_EQ(Shown(call), expected) << call;
}

TEST_F(MdlJointsTest, JointPositionsFollowTheModelOnceTheFrameIsReset)
{
    // The head stands 9 + 3 + 6.5 = 18.5 above the root.
    EXPECT_TRUE(NearTo("MDL.GetJointPos(M, 3)", "0,18.5,0"));
    player->SetPosRot(Vector3(10.0f, 0.0f, 0.0f), Quaternion(1.0f, 0.0f, 0.0f, 0.0f));
    // Within one World frame the pose is computed once.
    EXPECT_TRUE(NearTo("MDL.GetJointPos(M, 3)", "0,18.5,0"));
    // ResetFrame makes the pose be computed again, now with the Model at x = 10.
    Run("MDL.ResetFrame(M)");
    EXPECT_TRUE(NearTo("MDL.GetJointPos(M, 3)", "10,18.5,0"));
    EXPECT_TRUE(NearTo("MDL.GetJointPos(M, 1, true)", "10,9,0"));
    // A new World frame also makes the pose be computed again, so the move to z = 4 shows.
    world.frameCounter++;
    player->SetPosRot(Vector3(0.0f, 0.0f, 4.0f), Quaternion(1.0f, 0.0f, 0.0f, 0.0f));
    EXPECT_TRUE(NearTo("MDL.GetJointPos(M, 1)", "0,9,4"));
    // A bad index or an entity that is not a Model gives the origin.
    for (const char* call : {"MDL.GetJointPos(M, -1)", "MDL.GetJointPos(M, 6)", "MDL.GetJointPos(P, 1)"})
        EXPECT_EQ(Shown(call), "0,0,0") << call;
}

TEST_F(MdlJointsTest, JointRotationsAndPointsThroughAJoint)
{
    // A quarter turn about y.
    const float h = 0.70710678f;
    player->SetPosRot(Vector3(10.0f, 0.0f, 0.0f), Quaternion(h, 0.0f, h, 0.0f));
    Run("MDL.ResetFrame(M)");
    // The quaternions q and -q are the same rotation, so either sign is accepted.
    EXPECT_TRUE(Eval("Near(Show(MDL.GetJointRotation(M, 1)), '0.707107,0,0.707107,0') or "
                     "Near(Show(MDL.GetJointRotation(M, 1)), '-0.707107,0,-0.707107,0')"));
    // A bad index or an entity that is not a Model gives the identity quaternion.
    for (const char* call : {"MDL.GetJointRotation(M, 6)", "MDL.GetJointRotation(M, -1)",
                             "MDL.GetJointRotation(P)"})
        EXPECT_EQ(Shown(call), "1,0,0,0") << call;

    player->SetPosRot(Vector3(10.0f, 0.0f, 0.0f), Quaternion(1.0f, 0.0f, 0.0f, 0.0f));
    Run("MDL.ResetFrame(M)");
    // The pelvis at (10, 9, 0) plus the offset (1, 2, 3) gives (11, 11, 3), with the identity
    // rotation after it.
    EXPECT_TRUE(NearTo("MDL.TransformPointByJoint(M, 1, 1, 2, 3)", "11,11,3,1,0,0,0"));
    // Angles 6 to 8 turn the joint's rotation only when argument 8 is given.
    EXPECT_TRUE(NearTo("MDL.TransformPointByJoint(M, 1, 1, 2, 3, 0, 1.5707963)", "11,11,3,1,0,0,0"));
    EXPECT_TRUE(NearTo("MDL.TransformPointByJoint(M, 1, 1, 2, 3, 0, 1.5707963, 0)",
                       "11,11,3,0.707107,0,0.707107,0"));
    // A bad joint or an entity that is not a Model gives back the point unchanged, with the
    // identity rotation.
    for (const char* call : {"MDL.TransformPointByJoint(M, -1, 1, 2, 3, 0, 1, 0)",
                             "MDL.TransformPointByJoint(M, nil, 1, 2, 3)", "MDL.TransformPointByJoint(P, 1, 1, 2, 3)"})
        EXPECT_EQ(Shown(call), "1,2,3,1,0,0,0") << call;
}

TEST_F(MdlJointsTest, ApplyJointRotationSetsAndRemovesTheOverride)
{
    Run("MDL.ApplyJointRotation(M, 2, 0.5)");
    ASSERT_NE(player->FindJointOverride(2), nullptr);
    Run("MDL.ApplyJointRotation(M, 2, 0, 0, 0.25)");
    EXPECT_EQ(player->jointOverrides.Count(), 1);
    Run("MDL.ApplyJointRotation(M, 2)");
    EXPECT_EQ(player->FindJointOverride(2), nullptr);
    Run("MDL.ApplyJointRotation(P, 2, 1, 1, 1)");
}

// Only joints with a ragdoll body count, measured to the matrix the ragdoll
// last wrote; of two as near, the first wins.
TEST_F(MdlJointsTest, TheClosestJointIsTheNearestJointWithABody)
{
    // With no joint having a body, the result is -1 and a distance of 1e7.
    EXPECT_EQ(Shown("MDL.GetClosestJoint(M, 0, 9, 0)"), "-1,1e+07");
    EXPECT_EQ(Shown("MDL.GetClosestJoint(P, 0, 9, 0)"), "-1,1e+07");
    player->ragdollJoints[1].hasBody = 1;
    player->ragdollJoints[3].hasBody = 1;
    player->ragdollJoints[1].matrix = Matrix4::MakeTranslation(0.0f, 9.0f, 0.0f);
    player->ragdollJoints[3].matrix = Matrix4::MakeTranslation(0.0f, 18.5f, 0.0f);
    // At y = 17 the head is 1.5 away and the pelvis 8, so the head wins. At 13.75 both joints are
    // 4.75 away and the pelvis, found first, wins.
    EXPECT_EQ(Shown("MDL.GetClosestJoint(M, 0, 17, 0)"), "3,1.5");
    EXPECT_EQ(Shown("MDL.GetClosestJoint(M, 0, 13.75, 0)"), "1,4.75");
    EXPECT_EQ(Shown("MDL.GetClosestJoint(M, 0, 9, 0)"), "1,0");
    EXPECT_EQ(Shown("MDL.GetClosestJoint(M, 0, 0, 0)"), "1,9");
}

TEST_F(MdlJointsTest, RagdollFlagsAndGibsWithoutARagdollTemplate)
{
    EXPECT_EQ(Shown("MDL.IsRagdoll(M), MDL.IsRagdollActive(M), MDL.IsRagdoll(P)"), "false,false,false");
    player->ragdollActive = 1;
    EXPECT_EQ(Shown("MDL.IsRagdoll(M), MDL.IsRagdollActive(M)"), "true,true");
    player->ragdollActive = 0;

    // No gib file: nothing is made.
    const int models = world.models.Count();
    EXPECT_EQ(Shown("MDL.MakeGib(M, 6, 'head')"), "nil");
    // A gib file without a ragdoll template: the gib is dropped again.
    AnimatedMesh mesh;
    BuildPlayerMesh(mesh);
    tree.Write("player_gib.dhmdl", ModelFileBytes(mesh));
    // Once the delayed deletion runs, the number of live Models is back to what it was before.
    EXPECT_EQ(Shown("MDL.MakeGib(M)"), "nil");
    world.DeleteDelayedEntities();
    int live = 0;
    for (int i = 0; i < world.models.Count(); i++)
        live += world.models[i] != nullptr;
    EXPECT_EQ(live, models);
    EXPECT_EQ(Shown("MDL.MakeGib(P), MDL.MakeGib(0)"), "nil,nil");
}

} // namespace
