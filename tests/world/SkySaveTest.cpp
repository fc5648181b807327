/*
 * Tests that Sky builds layers from a saved mesh list by their layer suffix, copies layer values
 * into mesh groups on Tick, and swaps a texture frame for a limited flash. It also round-trips
 * World's save sections for portal, anti-portal and death-zone states and for entities. SkyTest
 * writes meshes to a temporary file through World::SaveMeshList, and Sky::Load then reads that
 * file back.
 */
#include "render/materials/Texture.h"
#include "WorldTestUtil.h"

#include "world/AntiPortal.h"
#include "world/Portal.h"
#include "world/RecordWriter.h"
#include "world/Sky.h"
#include "world/WorldHost.h"
#include "world/Zone.h"

#include <gtest/gtest.h>

#include <map>

namespace {

WorldMesh* GroupMesh(const char* name) {
    // A unit box has 12 triangles, so the single group spans all of them.
    WorldMesh* mesh = MakeBoxMesh(name, 0, 0, 0, 1, 1, 1);
    mesh->groups.Resize(1);
    mesh->groups[0].primitiveCount = 12;
    return mesh;
}

class SkyTest : public ::testing::Test {
protected:
    // The meshes are freed once saved; the sky gets its own meshes from the file.
    void SaveList(std::initializer_list<const char*> names) {
        Array<WorldMesh*> meshes;
        for (const char* n : names) {
            meshes.Push(GroupMesh(n));
        }
        ASSERT_TRUE(World::SaveMeshList(path.c_str(), meshes));
        for (int i = 0; i < meshes.Count(); i++) {
            delete meshes[i];
        }
    }

    TempDir dir;
    // Members initialise in declaration order, so dir exists before path asks it for a file name.
    std::string path = dir.File("sky.mpk");
    World world;
};

TEST_F(SkyTest, LayersComeInLayerNumberOrder) {
    // "stars" has no layer suffix and is skipped. The other two fill layers 0 and 1 by their
    // numbers 00 and 02, not by their order in the file.
    SaveList({"skybox_layer02", "clouds_layer00", "stars"});
    EXPECT_EQ(world.sky.Load(path.c_str()), 2);
    ASSERT_NE(world.sky.GetLayer(1), nullptr);
    EXPECT_STREQ(world.sky.GetLayer(0)->mesh->name.c_str(), "clouds_layer00");
    EXPECT_STREQ(world.sky.GetLayer(1)->mesh->name.c_str(), "skybox_layer02");
    EXPECT_TRUE(world.sky.GetLayer(0)->mesh->flags & MESH_FLAG_SKY);
    // A layer's mesh is registered as an entity, here in slot 1.
    EXPECT_EQ(*world.entitySlots.Find(world.sky.GetLayer(1)->mesh), 1);
    EXPECT_EQ(world.sky.GetLayer(-1), nullptr);
    EXPECT_EQ(world.sky.GetLayer(2), nullptr);
    // Release drops every sky layer.
    world.Release();
    EXPECT_EQ(world.sky.LayerCount(), 0);
}

TEST_F(SkyTest, MeshNamingTwoLayersServesOnlyOne) {
    SaveList({"dome_layer01_layer02"});
    // One mesh is never owned by two layers.
    EXPECT_EQ(world.sky.Load(path.c_str()), 1);
    EXPECT_EQ(world.sky.Load(path.c_str()), 1);
}

TEST_F(SkyTest, MeshWithoutANameServesNoLayer) {
    Array<WorldMesh*> meshes;
    meshes.Push(GroupMesh("x"));
    // An empty name is saved with a count of 0 and matches no layer.
    meshes[0]->name = String();  // stored with a string count of 0
    meshes.Push(GroupMesh("clouds_layer00"));
    ASSERT_TRUE(World::SaveMeshList(path.c_str(), meshes));
    delete meshes[0];
    delete meshes[1];
    EXPECT_EQ(world.sky.Load(path.c_str()), 1);
}

TEST_F(SkyTest, TickCopiesLayerValuesIntoTheGroups) {
    SaveList({"clouds_layer00"});
    ASSERT_EQ(world.sky.Load(path.c_str()), 1);
    SkyLayer* layer = world.sky.GetLayer(0);
    // firstValue goes to the animValue of group layer 0, and secondPairA[1] goes to the offsetV of
    // group layer 1; scaleU of layer 1 is expected to stay 1.
    layer->firstValue = 0.5f;
    layer->secondPairA[1] = 3.0f;
    world.sky.Tick(0.25f);
    EXPECT_EQ(world.sky.clock, 0.25f);
    EXPECT_EQ(layer->mesh->groups[0].layers[0].animValue, 0.5f);
    EXPECT_EQ(layer->mesh->groups[0].layers[1].offsetV, 3.0f);
    EXPECT_EQ(layer->mesh->groups[0].layers[1].scaleU, 1.0f);
}

TEST_F(SkyTest, FlashShowsAFrameUntilTheClockPassesItsEnd) {
    SaveList({"clouds_layer00"});
    ASSERT_EQ(world.sky.Load(path.c_str()), 1);
    // Without a renderer's textures there is nothing to flash.
    world.sky.FlashTexture(0.2f, 1);
    // flashEnd of -1 marks no flash in progress.
    EXPECT_EQ(world.sky.flashEnd, -1.0f);

    // The renderer gives the group its texture when it builds drawing data.
    Texture texture(Texture::kPlain, Texture::kFrames);
    texture.frameCount = 2;
    texture.frames[0] = 70;
    texture.frames[1] = 71;
    texture.handle = 70;
    world.sky.GetLayer(0)->mesh->groups[0].textures[0] = &texture;
    // The clock reaches 9.5, so a 0.5 flash ends at 10.0 and shows frames[1], handle 71.
    world.sky.Tick(9.5f);
    world.sky.FlashTexture(0.5f, 1);
    EXPECT_EQ(world.sky.flashEnd, 10.0f);
    EXPECT_EQ(texture.handle, 71u);
    // The clock is now 10.0, equal to flashEnd; the frame is kept until the clock is strictly past
    // it.
    world.sky.Tick(0.5f);  // exactly at the end: still shown
    EXPECT_EQ(texture.handle, 71u);
    world.sky.Tick(0.01f);
    EXPECT_EQ(texture.handle, 70u);
    EXPECT_EQ(world.sky.flashEnd, -1.0f);

    // Frames 3 and 2 are past frameCount 2, and negatives are below 0. Each such call clears
    // flashEnd while the handle stays at 71 from the valid flash before it.
    for (int frame : {3, 2, -1, -100}) {
        world.sky.FlashTexture(1.0f, 1);
        world.sky.FlashTexture(0.2f, frame);
        EXPECT_EQ(world.sky.flashEnd, -1.0f) << frame;
        EXPECT_EQ(texture.handle, 71u) << frame;
    }
    // The texture is a local, so the group's pointer is cleared before it goes out of scope.
    world.sky.GetLayer(0)->mesh->groups[0].textures[0] = nullptr;
}

using SaveSectionTest = HostedWorldTest;

TEST_F(SaveSectionTest, PortalAndDeathZoneStatesRoundTrip) {
    for (int i = 0; i < 3; i++) {
        world.portals.Push(new Portal());
    }
    world.portals[1]->flags |= PORTAL_DISABLED;
    WorldMesh* box = MakeBoxMesh("a", 0, 0, 0, 1, 1, 1);
    ASSERT_TRUE(world.AddAntiPortalFromMesh(*box, true));
    delete box;
    world.deathZones.Push(new Zone());
    world.deathZones.Push(new Zone());
    world.deathZones[0]->flags &= ~ZONE_ENABLED;

    BufferStream s;
    ASSERT_TRUE(world.SavePortalStates(s.file));
    ASSERT_TRUE(world.SaveDeathZoneStates(s.file));
    // Consistent with a 4-byte count and one byte per entry for 3 portals, 1 anti-portal and 2
    // death zones.
    EXPECT_EQ(s.Written(), 4 + 3 + 4 + 1 + 4 + 2);
    // Every saved state is changed here, so the load has to restore each one.
    world.portals[1]->flags = 0;
    world.portals[2]->flags = PORTAL_DISABLED;
    world.antiPortals[0]->disabled = false;
    world.deathZones[0]->flags |= ZONE_ENABLED;
    s.Rewind();
    ASSERT_TRUE(world.LoadPortalStates(s.file));
    ASSERT_TRUE(world.LoadDeathZoneStates(s.file));
    EXPECT_EQ(world.portals[1]->flags, PORTAL_DISABLED);
    EXPECT_EQ(world.portals[2]->flags, 0);
    EXPECT_TRUE(world.antiPortals[0]->disabled);
    EXPECT_FALSE(world.deathZones[0]->flags & ZONE_ENABLED);
    EXPECT_TRUE(world.deathZones[1]->flags & ZONE_ENABLED);

    // A section for more portals or death zones than the level has is refused.
    delete world.portals[2];
    world.portals.RemoveAt(2);
    s.Rewind();
    // The section records three portals, but only two remain, so it is refused.
    EXPECT_FALSE(world.LoadPortalStates(s.file));
    BufferStream cut;
    // This section holds only a count of 1 with no entry data after it.
    RecordWriter(cut.file).U32(1);
    cut.Rewind();
    EXPECT_FALSE(world.LoadDeathZoneStates(cut.file));
    EXPECT_FALSE(world.LoadGlasses(cut.file));
}

TEST_F(SaveSectionTest, EntitiesRoundTripThroughTheFactory) {
    TempDir dir;
    std::string path = dir.File("items.dat");
    WorldMesh* crate = MakeBoxMesh("crate", 0, 0, 0, 1, 1, 1);
    WritePackage(path, {crate});
    delete crate;

    // Type 0 creates a plain entity without a package; type 1 loads the "crate" mesh from the
    // package written above.
    Entity* plain = world.CreateEntity(0, nullptr, nullptr, 1.0f, false);
    world.AddEntity(plain);
    Entity* a = world.CreateEntity(1, path.c_str(), "crate", 1.0f, false);
    world.AddEntity(a);
    a->SetPosition(Vector3(1, 2, 3));
    Entity* b = world.CreateEntity(1, path.c_str(), "crate", 1.0f, false);
    b->SetPosition(Vector3(4, 5, 6));
    // b becomes a child of a but is never added, so it stays out of the active list.
    Entity::RegisterChild(a, b, true, -1);
    world.ghostsFx = 1;

    BufferStream s(1 << 16);
    ASSERT_TRUE(world.SaveEntities(s.file));
    s.Rewind();

    World other;
    // Loading creates entities through the host's World, so the host must point at the World being
    // filled.
    host.world = &other;
    ASSERT_TRUE(other.LoadEntities(s.file));
    EXPECT_EQ(other.ghostsFx, 1);
    // Plain entities are not saved; the meshes keep their indices.
    EXPECT_EQ(other.GetEntityByIndex(plain->index), nullptr);
    Entity* a2 = other.GetEntityByIndex(a->index);
    Entity* b2 = other.GetEntityByIndex(b->index);
    ASSERT_NE(a2, nullptr);
    ASSERT_NE(b2, nullptr);
    EXPECT_EQ(a2->world, &other);
    EXPECT_EQ(b2->world, nullptr);  // was not in the active list
    EXPECT_EQ(a2->position, Vector3(1, 2, 3));
    EXPECT_EQ(b2->parent, a2);
    EXPECT_EQ(b2->lightCount, 0);
    EXPECT_FALSE(other.loadingSavedEntities);
    // b2 and b are added to their Worlds before release, and the host is pointed back at the
    // fixture's World.
    other.AddEntity(b2);
    other.Release();
    host.world = &world;
    world.AddEntity(b);

    BufferStream bad;
    // A stream holding only this 16-bit value is rejected by LoadEntities.
    RecordWriter(bad.file).U16(24147);
    bad.Rewind();
    EXPECT_FALSE(world.LoadEntities(bad.file));
}

}  // namespace
