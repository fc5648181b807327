/*
 * Checks that MeshManager caches meshes under a key built by MakeKey from the name and the printed
 * scale. A repeat lookup returns the same mesh without reading the file again, failed loads are
 * never cached, and Clear empties the cache. Shadow-map slots are handed out and returned by their
 * render target. Each test owns a fresh game tree and manager.
 */
#include "ModelTestUtil.h"

#include "models/MeshManager.h"

namespace {

class MeshManagerTest : public ::testing::Test {
protected:
    GameTree tree;
    MeshManager manager;
};

TEST_F(MeshManagerTest, TheSameNameAndPrintedScaleShareOneMeshWithoutReadingAgain)
{
    tree.Write("walker.dhmdl", ChainModelFile());
    AnimatedMesh* first = manager.GetMesh("walker", 1.0f);
    ASSERT_NE(first, nullptr);
    // With the file gone, later lookups can only succeed from the cache.
    tree.Remove("walker.dhmdl");
    EXPECT_EQ(manager.GetMesh("walker", 1.0f), first);
    // A scale of 1.001 prints the same as 1.0 in the key, so it shares the mesh instead of loading
    // a second one.
    EXPECT_EQ(manager.GetMesh("walker", 1.001f), first);
    EXPECT_FLOAT_EQ(first->scale, 1.0f);
    EXPECT_EQ(manager.MeshCount(), 1);
}

TEST_F(MeshManagerTest, OtherScalesAndNamesThatPrintAlikeGetTheirOwnMeshes)
{
    tree.Write("walker.dhmdl", ChainModelFile());
    tree.Write("a.dhmdl", ChainModelFile());
    tree.Write("a1.dhmdl", ChainModelFile());
    AnimatedMesh* one = manager.GetMesh("walker", 1.0f);
    AnimatedMesh* two = manager.GetMesh("walker", 2.0f);
    ASSERT_NE(one, nullptr);
    ASSERT_NE(two, nullptr);
    EXPECT_NE(one, two);
    EXPECT_FLOAT_EQ(two->scale, 2.0f);
    // The scale is applied to the vertices when the mesh is built, so at scale 2 vertex 2 lies
    // twice as far out.
    EXPECT_FLOAT_EQ(two->GetSubMesh(0).vertices[2].x, 2.0f * one->GetSubMesh(0).vertices[2].x);

    AnimatedMesh* a1 = manager.GetMesh("a1", 0.5f);
    AnimatedMesh* a = manager.GetMesh("a", 10.5f);
    ASSERT_NE(a1, nullptr);
    ASSERT_NE(a, nullptr);
    EXPECT_NE(a1, a);
    EXPECT_EQ(a->meshName, String("a"));
    EXPECT_FLOAT_EQ(a->scale, 10.5f);
    // Joined without a separator, "a1" at 0.5 and "a" at 10.5 could print alike, but MakeKey gives
    // them different keys.
    EXPECT_NE(MeshManager::MakeKey("a1", 0.5f), MeshManager::MakeKey("a", 10.5f));
}

TEST_F(MeshManagerTest, AMissingFileIsNeverCachedAndClearForgetsEverything)
{
    EXPECT_EQ(manager.GetMesh("walker", 1.0f), nullptr);
    EXPECT_EQ(manager.GetMesh("walker", 1.0f), nullptr);
    // No entry is kept for a failed lookup, so a file written afterwards still loads.
    EXPECT_EQ(manager.MeshCount(), 0);
    tree.Write("walker.dhmdl", ChainModelFile());
    AnimatedMesh* loaded = manager.GetMesh("walker", 1.0f);
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(loaded->package, nullptr);
    manager.Clear();
    EXPECT_EQ(manager.MeshCount(), 0);
    tree.Remove("walker.dhmdl");
    EXPECT_EQ(manager.GetMesh("walker", 1.0f), nullptr);
}

TEST_F(MeshManagerTest, ShadowSlotsAreHandedOutInOrderAndFreedByTarget)
{
    manager.SetShadowSlots(128, 0);
    // With zero slots configured there is nothing to allocate, so the call returns null.
    EXPECT_EQ(manager.AllocShadowSlot(), nullptr);

    manager.SetShadowSlots(256, 2);
    EXPECT_EQ(manager.shadowMapSize, 256);
    ASSERT_EQ(manager.shadowSlots.Count(), 2);
    // Stand-ins for the render targets a renderer would create.
    Texture* targets[2] = {reinterpret_cast<Texture*>(0x1000), reinterpret_cast<Texture*>(0x2000)};
    manager.shadowSlots[0].target = targets[0];
    manager.shadowSlots[1].target = targets[1];
    // Slots are handed out in index order and return null once all are taken. Freeing a slot by
    // its target makes it available to the next allocation.
    EXPECT_EQ(manager.AllocShadowSlot(), targets[0]);
    EXPECT_EQ(manager.AllocShadowSlot(), targets[1]);
    EXPECT_EQ(manager.AllocShadowSlot(), nullptr);
    manager.FreeShadowSlot(targets[0]);
    EXPECT_EQ(manager.AllocShadowSlot(), targets[0]);
}

} // namespace
