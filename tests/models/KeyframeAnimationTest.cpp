/*
 * Checks that animation files written beside the chain model load into keyframe animations with
 * the expected key times, lengths, interval lookup, poses, track-to-bone mapping and movement
 * curves, and that malformed files are refused. SetUp writes the model into the in-memory game
 * tree and fetches its mesh through a MeshManager at scale 1. Load then writes "walker.<name>.ani"
 * and asks that same mesh to load it, so every animation in a test lands on the one mesh from
 * SetUp. Load turns a negative index into a null pointer.
 */
#include "ModelTestUtil.h"

#include "models/KeyframeAnimation.h"
#include "models/MeshManager.h"

#include <cmath>

namespace {

class KeyframeFiles : public ::testing::Test {
protected:
    void SetUp() override
    {
        tree.Write("walker.dhmdl", ChainModelFile());
        mesh = manager.GetMesh("walker", 1.0f);
        ASSERT_NE(mesh, nullptr);
    }
    // The loop flag is forwarded unchanged, and -1 lets the mesh pick the slot. The cast assumes
    // that whatever LoadAnim puts at the returned index is a KeyframeAnimation.
    KeyframeAnimation* Load(const char* animName, const std::vector<AnimationFileTrack>& tracks, float length,
                            uint8_t loop)
    {
        tree.Write(std::string("walker.") + animName + ".ani", AnimationFileBytes(length, tracks));
        const int index = mesh->LoadAnim(String(animName), loop, -1);
        return index < 0 ? nullptr : static_cast<KeyframeAnimation*>(mesh->GetAnim(index));
    }
    GameTree tree;
    MeshManager manager;
    AnimatedMesh* mesh = nullptr;
};

// The file holds keys at 0, 0.1 and 0.2 and declares a length of 0.3. Looping appends a fourth key
// at 0.3 that copies the first key's translation. Without looping the track keeps three keys, and
// the length becomes the last key time, 0.2, rather than the file length.
TEST_F(KeyframeFiles, KeysStartAtZeroAndALoopGainsItsFirstKeyAtTheFileLength)
{
    KeyframeAnimation* looped = Load("loop", ThreeKeyTracks(), 0.3f, 1);
    ASSERT_NE(looped, nullptr);
    const Array<AnimationKey>& keys = looped->tracks[1].keys;
    ASSERT_EQ(keys.Count(), 4);
    EXPECT_FLOAT_EQ(keys[0].time, 0.0f);
    EXPECT_NEAR(keys[1].time, 0.1f, 1e-5f);
    EXPECT_NEAR(keys[2].time, 0.2f, 1e-5f);
    EXPECT_FLOAT_EQ(keys[3].time, 0.3f);
    EXPECT_EQ(keys[3].translation, keys[0].translation);
    EXPECT_FLOAT_EQ(looped->length, 0.3f);

    KeyframeAnimation* once = Load("once", ThreeKeyTracks(), 0.3f, 0);
    ASSERT_NE(once, nullptr);
    EXPECT_EQ(once->tracks[1].keys.Count(), 3);
    EXPECT_NEAR(once->length, 0.2f, 1e-5f);
}

TEST_F(KeyframeFiles, FindKeysPicksTheIntervalAndItsFraction)
{
    KeyframeAnimation* a = Load("walk", ThreeKeyTracks(), 0.3f, 0);
    ASSERT_NE(a, nullptr);
    struct Case {
        float time;
        int keyA, keyB;
        float fraction;
    };
    // With the non-looping length of 0.2: 0.15 lies halfway between the keys at 0.1 and 0.2,
    // giving keys 1 and 2 and fraction 0.5. Times at or below 0 clamp to key 0 with fraction 0,
    // and times at or past the length clamp to key 2.
    const Case cases[] = {
        {0.15f, 1, 2, 0.5f}, {0.0f, 0, 0, 0.0f}, {-1.0f, 0, 0, 0.0f},
        {a->length, 2, 2, 0.0f}, {5.0f, 2, 2, 0.0f}, {0.05f, 0, 1, 0.5f},
    };
    for (const Case& c : cases) {
        float fraction;
        int keyA, keyB;
        a->FindKeys(c.time, fraction, keyA, keyB);
        EXPECT_EQ(keyA, c.keyA) << c.time;
        EXPECT_EQ(keyB, c.keyB) << c.time;
        EXPECT_NEAR(fraction, c.fraction, 1e-4f) << c.time;
    }
}

TEST_F(KeyframeFiles, APoseBlendsTheKeysAroundItsTime)
{
    KeyframeAnimation* a = Load("walk", ThreeKeyTracks(), 0.3f, 0);
    ASSERT_NE(a, nullptr);
    Array<Matrix4> pose;
    // The base transform adds 10 to x, so the hip's 11.5 is 10 plus the 1.5 blended halfway
    // between its keys at 0.1 and 0.2. One matrix comes back per bone of the three-bone chain.
    a->ComputePose(pose, 0.15f, nullptr, Translation(10, 0, 0));
    ASSERT_EQ(pose.Count(), 3);
    const Vector3 hip = pose[1].GetTranslation();
    EXPECT_NEAR(hip.x, 11.5f, 1e-4f);
    EXPECT_NEAR(hip.y, 2.0f, 1e-4f);
    const Vector3 foot = pose[2].GetTranslation();   // no track: the bind offset
    // The foot keeps its bind offset from the hip, (0, -1, 1), so it shares the hip's x and sits
    // one unit lower and one unit forward.
    EXPECT_NEAR(foot.x, 11.5f, 1e-4f);
    EXPECT_NEAR(foot.y, 1.0f, 1e-4f);
    EXPECT_NEAR(foot.z, 1.0f, 1e-4f);
}

TEST_F(KeyframeFiles, TestRootNamesTheRootAndUnknownTracksAreSkipped)
{
    std::vector<AnimationFileTrack> tracks = ThreeKeyTracks();
    // "test_root" is accepted as the root track and is stored under the name "root".
    tracks[0].name = "test_root";
    AnimationFileTrack stray = tracks[1];
    stray.name = "tail";
    // The inserted "tail" track names no bone and is dropped, so the hip track still ends up in
    // slot 1 with bone 1.
    tracks.insert(tracks.begin() + 1, stray);
    KeyframeAnimation* a = Load("renamed", tracks, 0.3f, 0);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->tracks[0].name, String("root"));
    EXPECT_EQ(a->tracks[1].bone, 1);
    EXPECT_EQ(a->FindTrackByName(String("tail")), nullptr);
    EXPECT_EQ(a->FindTrackByBone(2), nullptr);
}

TEST_F(KeyframeFiles, ShortTracksAndKeysAtOneTimeSampleWithoutFault)
{
    // These are degenerate inputs: track 1 has a single key, every key of track 0 sits at time 1.0
    // so no interval has any width, and the file length is 0 with looping on. The assertions only
    // require finite results.
    std::vector<AnimationFileTrack> tracks = ThreeKeyTracks();
    tracks[1].keys.resize(1);   // fewer keys than slot 0
    for (AnimationFileKey& key : tracks[0].keys)
        key.time = 1.0f;        // no interval at all
    KeyframeAnimation* a = Load("odd", tracks, 0.0f, 1);
    ASSERT_NE(a, nullptr);
    float fraction;
    int keyA, keyB;
    // This time falls just past half the length.
    a->FindKeys(0.5f * a->length + 1e-3f, fraction, keyA, keyB);
    EXPECT_TRUE(std::isfinite(fraction));
    for (float t : {-1.0f, 0.0f, 0.1f, 0.3f, 9.0f}) {
        Array<Matrix4> pose;
        a->ComputePose(pose, t, nullptr, Matrix4::Identity());
        for (int b = 0; b < pose.Count(); b++)
            for (int i = 0; i < 16; i++)
                EXPECT_TRUE(std::isfinite(pose[b].Data()[i])) << "time " << t;
    }
    // Flags 7 ask for a movement curve on the shortened hip track.
    a->SetMovementCurve(String("hip"), 7);
    EXPECT_TRUE(std::isfinite(a->GetMovement(0.7f).x));
}

TEST_F(KeyframeFiles, BrokenAnimationFilesAreRefused)
{
    // Each case overwrites one little-endian 32-bit field of a valid file at the byte offset its
    // label names, with a count or length that runs past the end.
    const Bytes good = AnimationFileBytes(0.3f, ThreeKeyTracks());
    struct Case {
        const char* what;
        size_t at;
        uint32_t value;
    };
    const Case cases[] = {
        {"track count past the file", 8, 1000},
        {"name length past the file", 12, 0x7FFFFFFF},
        {"key count past the file", 12 + 4 + 4, 0x10000},
    };
    int serial = 0;
    for (const Case& c : cases) {
        Bytes bad = good;
        for (int i = 0; i < 4; i++)
            bad[c.at + static_cast<size_t>(i)] = static_cast<uint8_t>(c.value >> (8 * i));
        const std::string name = "bad" + std::to_string(serial++);
        tree.Write("walker." + name + ".ani", bad);
        EXPECT_EQ(mesh->LoadAnim(String(name.c_str()), 0, -1), -1) << c.what;
    }
    // Removing the first track leaves no root track, and a file without one is refused.
    std::vector<AnimationFileTrack> noRoot = ThreeKeyTracks();
    noRoot.erase(noRoot.begin());
    EXPECT_EQ(Load("noroot", noRoot, 0.3f, 0), nullptr);

    // Every truncation from 4 bytes up to one byte short of the full file is tried.
    for (size_t n = 4; n < good.size(); n++) {
        const std::string name = "cut" + std::to_string(n);
        tree.Write("walker." + name + ".ani", Bytes(good.begin(), good.begin() + static_cast<long>(n)));
        const int index = mesh->LoadAnim(String(name.c_str()), 1, -1);
        // Only a cut inside the last track (which maps to no bone once cut
        // short) may pass.
        if (index >= 0) {
            EXPECT_GT(n, good.size() - 3 * 68);
        }
    }
}

// A single root track moves x from 0 to 2 over keys at 0, 0.5 and 1.0, and the declared length is
// 1.0.
TEST_F(KeyframeFiles, AMovementCurveTakesTheTravelOutOfThePose)
{
    std::vector<AnimationFileTrack> tracks(1);
    tracks[0].name = "root";
    for (int k = 0; k < 3; k++)
        tracks[0].keys.push_back({0.5f * k, Translation(1.0f * k, 0, 0)});
    KeyframeAnimation* a = Load("stride", tracks, 1.0f, 0);
    ASSERT_NE(a, nullptr);
    ASSERT_FLOAT_EQ(a->length, 1.0f);
    // Flags 1 give a rate of 2 units over 1.0 s, so 2 per second in x. The travel is taken out of
    // both the movement track and the pose track, which leaves every key's x at 0.
    a->SetMovementCurve(String("root"), 1);
    EXPECT_NEAR(a->movementRate.x, 2.0f, 1e-5f);
    EXPECT_EQ(a->GetMovementCurveFlags(), 1u);
    for (int k = 0; k < 3; k++) {
        EXPECT_NEAR(a->movementTrack->keys[k].translation.x, 0.0f, 1e-5f);
        EXPECT_NEAR(a->tracks[0].keys[k].translation.x, 0.0f, 1e-5f);
    }
    // The gap from 0.25 to 0.5 is 0.25 s at 2 per second, which gives 0.5 in x.
    const Vector3 step = a->GetMovement(0.5f) - a->GetMovement(0.25f);
    EXPECT_NEAR(step.x, 0.5f, 1e-4f);
    EXPECT_NEAR(step.y, 0.0f, 1e-5f);
    // A second curve changes nothing.
    a->SetMovementCurve(String("root"), 2);
    EXPECT_EQ(a->GetMovementCurveFlags(), 1u);
}

} // namespace
