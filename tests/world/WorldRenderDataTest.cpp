// The World's drawing data over a level's life on a renderer: made by Init,
// the sky's layers by the sky, all of it released by Release.
#include "RenderedWorld.h"

#include "world/FogVolume.h"

namespace {

using WorldRenderDataTest = RenderedWorldTest;

TEST_F(WorldRenderDataTest, InitBuildsEveryMeshAndTheTargetsAndReleaseTakesThemBack) {
    world.levelName = String("arena");
    WorldMesh* wall = AddMesh("wall");
    WorldMesh* prop = AddMesh("prop", 5, MESH_FLAG_NTU);
    world.Init(1.0f);
    for (WorldMesh* mesh : {wall, prop}) {
        EXPECT_FALSE(mesh->flags & MESH_FLAG_RENDERINVALID);
        EXPECT_NE(mesh->materials[MESH_MATERIAL_MAIN], nullptr);
    }
    EXPECT_NE(world.screenTargets[0], nullptr);
    EXPECT_EQ(device->LiveBufferCount(), baseBuffers + 5);
    world.Release();
    EXPECT_EQ(device->LiveBufferCount(), baseBuffers);
    EXPECT_EQ(device->LiveTextureCount(), baseTextures);
}

TEST_F(WorldRenderDataTest, SkyLayersGetSkyMaterialsAndGoWithTheLevel) {
    TempDir dir;
    const std::string path = dir.File("sky.mpk");
    Array<WorldMesh*> meshes;
    meshes.Push(MakeMesh("dome_layer00"));
    meshes.Push(MakeMesh("clouds_layer01", 4, MESH_FLAG_NTU));
    ASSERT_TRUE(World::SaveMeshList(path.c_str(), meshes));
    for (int i = 0; i < meshes.Count(); i++) {
        delete meshes[i];
    }
    ASSERT_EQ(world.sky.Load(path.c_str()), 2);
    world.sky.Init(device, materials);
    EXPECT_EQ(world.sky.GetLayer(0)->mesh->materials[MESH_MATERIAL_MAIN], materials->FindMaterial(String("sky")));
    EXPECT_EQ(world.sky.GetLayer(1)->mesh->materials[MESH_MATERIAL_MAIN],
              materials->FindMaterial(String("skyntu")));
    EXPECT_EQ(device->LiveBufferCount(), baseBuffers + 5);

    // Setting a layer up again rebuilds its data: no buffer is left behind.
    SkyLayer* layer = world.sky.GetLayer(0);
    layer->groupTextureName = String("sky_day");
    world.sky.SetupLayer(layer, device, materials);
    EXPECT_STREQ(layer->mesh->groups[0].textureName.Text(), "sky_day");
    EXPECT_EQ(device->LiveBufferCount(), baseBuffers + 5);

    world.Release();
    EXPECT_EQ(world.sky.LayerCount(), 0);
    EXPECT_EQ(device->LiveBufferCount(), baseBuffers);
}

} // namespace
