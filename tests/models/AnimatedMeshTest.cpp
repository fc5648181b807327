/*
 * Checks how AnimatedMesh builds its skeleton and loads animations, and how MeshManager refuses
 * broken or truncated model files. Bones are listed depth first with a child count each, and
 * BuildParents turns those counts into parent indices. Init scales the mesh, computes bounds and
 * bind matrices, and adds a "$ragdoll" animation at slot 0. LoadAnim then reads animation files
 * from the GameTree into slots by name. The fixture writes a model and an animation file before
 * each test and loads the mesh through a MeshManager.
 */
#include "ModelTestUtil.h"

#include "models/Animation.h"
#include "models/KeyframeAnimation.h"
#include "models/MeshManager.h"

#include <cmath>

namespace {

void ExpectMatrixNear(const Matrix4& a, const Matrix4& b, float tolerance = 1e-4f)
{
    for (int i = 0; i < 16; i++)
        EXPECT_NEAR(a.Data()[i], b.Data()[i], tolerance) << "element " << i;
}

// Parents are assigned depth first. In the first case bone 0 is the root with two children, bone 1
// (which owns bone 2) and bone 3, giving (-1, 0, 1, 0). BuildParents returns true only when the
// roots and child counts use up exactly all the bones; bones left over get parent -1.
TEST(Skeleton, ParentsFollowTheChildCountsOfOneOrMoreRoots)
{
    struct Case {
        int roots;
        std::vector<int> childCounts;
        std::vector<int> parents;
        bool covered;
    };
    const Case cases[] = {
        {1, {2, 1, 0, 0}, {-1, 0, 1, 0}, true},
        {2, {1, 0, 0}, {-1, 0, -1}, true},
        {1, {1, 0, 0}, {-1, 0, -1}, false},   // a bone left over
        {1, {3, 0}, {-1, 0}, false},          // children past the last bone
        {2, {0}, {-1}, false},                // a root past the last bone
        {1, {}, {}, true},                    // no skeleton at all
    };
    for (const Case& c : cases) {
        Skeleton s;
        s.rootCount = static_cast<uint16_t>(c.roots);
        for (int n : c.childCounts)
            s.bones.Push(MakeBone("b", n, Matrix4::Identity()));
        // The parents are checked on failure too, up to the point where the counts ran out.
        EXPECT_EQ(s.BuildParents(), c.covered);
        for (size_t i = 0; i < c.parents.size(); i++)
            EXPECT_EQ(s.bones[static_cast<int>(i)].parent, c.parents[i]) << "bone " << i;
    }
}

TEST(AnimatedMesh, InitScalesPositionsAndBuildsBindMatrices)
{
    AnimatedMesh mesh;
    BuildChainMesh(mesh);
    // Init takes the scale first: positions are multiplied by it, and normals are not.
    mesh.Init(2.0f, "walker");

    EXPECT_EQ(mesh.meshName, String("walker"));
    const SkinnedSubMesh& sub = mesh.GetSubMesh(0);
    EXPECT_FLOAT_EQ(sub.vertices[2].x, 4.0f);
    EXPECT_FLOAT_EQ(sub.vertices[2].y, 6.0f);
    EXPECT_FLOAT_EQ(sub.vertices[2].rest[1], 1.0f);   // the normal keeps its length
    // The box is built from the scaled positions.
    EXPECT_EQ(mesh.bounds.min, Vector3(0, 2, 4));
    EXPECT_EQ(mesh.bounds.max, Vector3(4, 6, 4));

    // Absolute bind translations: the composed file translations, scaled.
    EXPECT_EQ(mesh.GetBone(1).absolute.GetTranslation(), Vector3(0, 4, 0));
    EXPECT_EQ(mesh.GetBone(2).absolute.GetTranslation(), Vector3(0, 2, 2));
    const Array<Matrix4> bind = mesh.skeleton.ComputeAbsoluteMatrices(Matrix4::Identity());
    for (int b = 0; b < mesh.BoneCount(); b++)
        ExpectMatrixNear(mesh.skeleton.inverseBind[b] * bind[b], Matrix4::Identity());

    ASSERT_EQ(mesh.AnimCount(), 1);
    // FindAnim matches names case-insensitively, and the "$ragdoll" entry has length 0.
    EXPECT_EQ(mesh.FindAnim(String("$ragdoll")), 0);
    EXPECT_EQ(mesh.FindAnim(String("$RAGDOLL")), 0);
    EXPECT_FLOAT_EQ(mesh.GetAnim(0)->length, 0.0f);
}

TEST(AnimatedMesh, AMeshWithoutVerticesIsBoxedAtTheOrigin)
{
    AnimatedMesh mesh;
    // With no vertices, both corners of the box are the origin.
    mesh.Init(1.0f, "empty");
    EXPECT_EQ(mesh.bounds.min, Vector3(0, 0, 0));
    EXPECT_EQ(mesh.bounds.max, Vector3(0, 0, 0));
}

class AnimatedMeshFiles : public ::testing::Test {
protected:
    void SetUp() override
    {
        tree.Write("walker.dhmdl", ChainModelFile());
        tree.Write("walker.walk.ani", AnimationFileBytes(0.3f, ThreeKeyTracks()));
        // The ASSERT in SetUp stops the test before its body runs if the model failed to load.
        mesh = manager.GetMesh("walker", 1.0f);
        ASSERT_NE(mesh, nullptr);
    }
    GameTree tree;
    MeshManager manager;
    AnimatedMesh* mesh = nullptr;
};

TEST_F(AnimatedMeshFiles, LoadsOnceByNameInAnyCase)
{
    EXPECT_EQ(mesh->FindAnim(String("$RAGDOLL")), 0);
    // Slot -1 appends after "$ragdoll", giving index 1.
    const int first = mesh->LoadAnim(String("walk"), 1, -1);
    EXPECT_EQ(first, 1);
    // The file is removed, so the next call can only succeed by finding "walk" already loaded. The
    // name match ignores case, and the requested slot 7 goes unused.
    tree.Remove("walker.walk.ani");
    EXPECT_EQ(mesh->LoadAnim(String("WALK"), 0, 7), first);
    EXPECT_EQ(mesh->AnimCount(), 2);
}

TEST_F(AnimatedMeshFiles, AFileWithoutTheTagOrMissingGivesMinusOne)
{
    Bytes bytes = AnimationFileBytes(0.3f, ThreeKeyTracks());
    // Changing the first byte breaks the file's tag, so the file is refused without adding an
    // entry.
    bytes[0] = 'S';
    tree.Write("walker.bad.ani", bytes);
    EXPECT_EQ(mesh->LoadAnim(String("bad"), 0, -1), -1);
    EXPECT_EQ(mesh->LoadAnim(String("absent"), 0, -1), -1);
    EXPECT_EQ(mesh->AnimCount(), 1);
}

TEST_F(AnimatedMeshFiles, ASlotPastTheListIsFilledWithNullEntries)
{
    // Slot 5 extends the list to six entries, and slots 1 to 4 hold null pointers that FindAnim
    // steps past.
    EXPECT_EQ(mesh->LoadAnim(String("walk"), 0, 5), 5);
    ASSERT_EQ(mesh->AnimCount(), 6);
    for (int i = 1; i < 5; i++)
        EXPECT_EQ(mesh->GetAnim(i), nullptr);
    EXPECT_EQ(mesh->FindAnim(String("walk")), 5);
    EXPECT_EQ(mesh->FindAnim(String("nothing")), -1);
}

TEST_F(AnimatedMeshFiles, AnOccupiedSlotHandsItsAnimationToTheEndOfTheList)
{
    tree.Write("walker.run.ani", AnimationFileBytes(0.3f, ThreeKeyTracks()));
    ASSERT_EQ(mesh->LoadAnim(String("walk"), 0, -1), 1);
    Animation* walk = mesh->GetAnim(1);
    // Slot 1 is taken by walk, so run takes slot 1 and the same walk object moves to the end at
    // index 2.
    EXPECT_EQ(mesh->LoadAnim(String("run"), 0, 1), 1);
    ASSERT_EQ(mesh->AnimCount(), 3);
    EXPECT_EQ(mesh->GetAnim(1)->name, String("run"));
    EXPECT_EQ(mesh->GetAnim(2), walk);
    EXPECT_EQ(mesh->FindAnim(String("walk")), 2);
}

TEST_F(AnimatedMeshFiles, SlotZeroAndHugeSlotsAreRefused)
{
    // Slot 0 belongs to "$ragdoll", and a slot of 1 << 30 is refused as well; neither adds an
    // entry.
    EXPECT_EQ(mesh->LoadAnim(String("walk"), 0, 0), -1);
    EXPECT_EQ(mesh->LoadAnim(String("walk"), 0, 1 << 30), -1);
    EXPECT_EQ(mesh->AnimCount(), 1);
    EXPECT_EQ(mesh->FindAnim(String("$ragdoll")), 0);
}

TEST(AnimatedMeshLoad, EmptyMaterialGroupsGoAndTheOthersKeepTheirOrder)
{
    GameTree tree;
    AnimatedMesh source;
    BuildChainMesh(source);
    MaterialGroup empty;
    empty.textureName = String("unused");
    // Groups with a zero primitive count are dropped on load. The chain mesh's own "legs" group
    // stays first, and the sub-mesh's influences load unchanged.
    empty.primitiveCount = 0;
    source.subMeshes[0].groups.Push(empty);
    MaterialGroup last;
    last.textureName = String("last");
    last.firstIndex = 3;
    last.primitiveCount = 0;
    source.subMeshes[0].groups.Push(last);
    tree.Write("groups.dhmdl", ModelFileBytes(source));

    MeshManager manager;
    AnimatedMesh* mesh = manager.GetMesh("groups", 1.0f);
    ASSERT_NE(mesh, nullptr);
    ASSERT_EQ(mesh->GetSubMesh(0).groups.Count(), 1);
    EXPECT_EQ(mesh->GetSubMesh(0).groups[0].textureName, String("legs"));
    EXPECT_EQ(mesh->GetSubMesh(0).influences.Count(), 3);
    EXPECT_EQ(mesh->GetSubMesh(0).influences[1][0].bone, 2);
}

// Offsets in the chain model file, counted from its saved form.
size_t ObjectStart(const Bytes& file)
{
    // The saved mesh alone is measured and taken off the file size, so the result is the offset
    // where the object starts.
    return file.size() - [] {
        AnimatedMesh m;
        BuildChainMesh(m);
        BufferStream s;
        m.Save(s.file);
        return static_cast<size_t>(s.Written());
    }();
}

void PutU32At(Bytes& b, size_t at, uint32_t v)
{
    // Little-endian: the low byte goes first.
    for (int i = 0; i < 4; i++)
        b[at + static_cast<size_t>(i)] = static_cast<uint8_t>(v >> (8 * i));
}

TEST(AnimatedMeshLoad, BrokenModelFilesAreRefusedWhole)
{
    const Bytes good = ChainModelFile();
    const size_t object = ObjectStart(good);
    // Object name "walker" (4 + 7 bytes), root count (2), bone count (4).
    const size_t boneCount = object + 11 + 2;
    const size_t firstChildCount = boneCount + 4 + 4 + 5 + 64;
    const size_t lastInfluenceBone = good.size() - 6;

    struct Case {
        const char* what;
        size_t at;
        uint32_t value;
        int bytes;
    };
    const Case cases[] = {
        {"bone count past the file", boneCount, 100000, 4},
        {"negative-looking bone count", boneCount, 0x80000001u, 4},
        {"child counts past the bones", firstChildCount, 5, 1},
        {"influence of a bone past the skeleton", lastInfluenceBone, 3, 2},
    };
    // Each case patches one field of an otherwise good file and uses a fresh tree and manager, so
    // every case starts from nothing.
    for (const Case& c : cases) {
        GameTree tree;
        Bytes bad = good;
        if (c.bytes == 4)
            PutU32At(bad, c.at, c.value);
        else if (c.bytes == 2) {
            // Two-byte fields are written low byte first, with a zero high byte.
            bad[c.at] = static_cast<uint8_t>(c.value);
            bad[c.at + 1] = 0;
        } else {
            bad[c.at] = static_cast<uint8_t>(c.value);
        }
        tree.Write("broken.dhmdl", bad);
        MeshManager manager;
        EXPECT_EQ(manager.GetMesh("broken", 1.0f), nullptr) << c.what;
    }
    // The unpatched file must load, which shows that the failures above come from the patched
    // fields.
    GameTree tree;
    tree.Write("fine.dhmdl", good);
    MeshManager manager;
    EXPECT_NE(manager.GetMesh("fine", 1.0f), nullptr);
}

TEST(AnimatedMeshLoad, EveryCutOfAModelFileLoadsWholeOrNotAtAll)
{
    const Bytes good = ChainModelFile();
    GameTree tree;
    // Every prefix is tried, from the empty file up to one byte short of the whole, each with a
    // fresh manager.
    for (size_t n = 0; n < good.size(); n++) {
        tree.Write("cut.dhmdl", Bytes(good.begin(), good.begin() + static_cast<long>(n)));
        MeshManager manager;
        AnimatedMesh* mesh = manager.GetMesh("cut", 1.0f);
        if (mesh) {
            // Only a cut after the last sub-mesh could still be whole.
            EXPECT_EQ(mesh->SubMeshCount(), 1) << "cut at " << n;
        }
    }
}

} // namespace
