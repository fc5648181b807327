// World meshes choosing their materials on a renderer: by name, else by the
// default, water and warp families, and the light-pass materials.
#include "RenderedWorld.h"


namespace {

using WorldMeshMaterialsTest = RenderedWorldTest;

// The family name is built as "default", the class (tu2 or ntu), "x2" when tu2x2Shaders is on,
// then trans, atest and 2sided in that fixed order, whatever their order in the mesh name.
TEST_F(WorldMeshMaterialsTest, DefaultFamilyFollowsClassAndFlags) {
    struct Case {
        const char* name;
        uint32_t flags;
        bool tu2x2;
        const char* expected;
    } cases[] = {
        {"floor", 0, false, "defaulttu2"},
        {"floor", 0, true, "defaulttu2x2"},
        {"floor_atest", 0, true, "defaulttu2x2atest"},
        {"pane_trans_2sided", MESH_FLAG_NTU, false, "defaultntutrans2sided"},
        {"rock_atest_2sided_trans", 0, false, "defaulttu2transatest2sided"},
        {"prop", MESH_FLAG_NTU, false, "defaultntu"},
    };
    for (const Case& c : cases) {
        // Read when the mesh's material is chosen, so it must be set before CreateRenderData.
        world.tu2x2Shaders = c.tu2x2 ? 1 : 0;
        WorldMesh* mesh = AddMesh(c.name, 4, c.flags);
        CreateRenderData(mesh);
        EXPECT_STREQ(mesh->materialName.Text(), c.expected) << c.name;
        Material* main = mesh->materials[MESH_MATERIAL_MAIN];
        ASSERT_NE(main, nullptr) << c.name;
        // Get-or-create made it, so it is now the registered one.
        EXPECT_EQ(main, materials->FindMaterial(String(c.expected))) << c.name;
        // NTU meshes get lighting mode 1 and TU2 meshes mode 2.
        EXPECT_EQ(mesh->lightingMode, (c.flags & MESH_FLAG_NTU) ? 1 : 2) << c.name;
        // The volume slot is filled in every case, not only when the mesh has a volume.
        EXPECT_NE(mesh->materials[MESH_MATERIAL_VOLUME], nullptr);
    }
}

// The lookup by mesh name ignores case ("Crate_A" finds "crate_a"), and once it succeeds no family
// material is created at all.
TEST_F(WorldMeshMaterialsTest, AMaterialNamedLikeTheMeshWinsOverTheFamily) {
    Material* own = AddMaterial("crate_a");
    WorldMesh* mesh = AddMesh("Crate_A");
    CreateRenderData(mesh);
    EXPECT_EQ(mesh->materials[MESH_MATERIAL_MAIN], own);
    EXPECT_EQ(materials->FindMaterial(String("defaulttu2")), nullptr);
}

// With no blend material registered, the blend slot reuses the main material; the detail slots
// stay null and the detail scale keeps its default of 1.
TEST_F(WorldMeshMaterialsTest, BlendAndDetailFallBackToMainAndDetail) {
    // Without blend materials the blend slot is the main material and the
    // blend-detail slot the (absent) detail material.
    WorldMesh* plain = AddMesh("plain");
    CreateRenderData(plain);
    EXPECT_EQ(plain->materials[MESH_MATERIAL_BLEND], plain->materials[MESH_MATERIAL_MAIN]);
    EXPECT_EQ(plain->materials[MESH_MATERIAL_DETAIL], nullptr);
    EXPECT_EQ(plain->materials[MESH_MATERIAL_BLEND_DETAIL], nullptr);
    EXPECT_EQ(plain->detailMap.scaleU, 1.0f);

    // Once "defaulttu2detail" and "blendtu2" exist, the blend-detail slot shares the detail
    // material.
    Material* detail = AddMaterial("defaulttu2detail");
    Material* blend = AddMaterial("blendtu2");
    WorldMesh* mesh = AddMesh("detailed");
    CreateRenderData(mesh);
    EXPECT_EQ(mesh->materials[MESH_MATERIAL_DETAIL], detail);
    EXPECT_EQ(mesh->materials[MESH_MATERIAL_BLEND], blend);
    EXPECT_EQ(mesh->materials[MESH_MATERIAL_BLEND_DETAIL], detail);
    EXPECT_EQ(mesh->detailMap.scaleU, 8.2f);
    EXPECT_EQ(mesh->detailMap.scaleV, 7.1f);
    EXPECT_STREQ(mesh->detailMap.name.Text(), "special/detail");
}

// Only a name containing "glass", on a device with capability bit 0x10, takes ntu_trans_warp; it
// drops the detail material and moves from pass 4 to pass 8.
TEST_F(WorldMeshMaterialsTest, GlassTakesTheWarpMaterialOnlyWithTheCapability) {
    Material* warp = AddMaterial("ntu_trans_warp");
    WorldMesh* without = AddMesh("glass_trans", 4, MESH_FLAG_NTU);
    CreateRenderData(without);
    EXPECT_EQ(without->renderPass, 4);
    EXPECT_EQ(without->warpMaterial, 0);

    // The same name without that bit stays in transparent pass 4 with warpMaterial 0.
    device->capabilityFlags |= 0x10;
    WorldMesh* with = AddMesh("glass_trans", 4, MESH_FLAG_NTU);
    CreateRenderData(with);
    EXPECT_EQ(with->materials[MESH_MATERIAL_MAIN], warp);
    EXPECT_EQ(with->materials[MESH_MATERIAL_DETAIL], nullptr);
    EXPECT_EQ(with->renderPass, 8);
    EXPECT_EQ(with->warpMaterial, 1);

    // Not glass: the family stays.
    WorldMesh* pane = AddMesh("pane_trans", 4, MESH_FLAG_NTU);
    CreateRenderData(pane);
    EXPECT_STREQ(pane->materialName.Text(), "defaultntutrans");
    EXPECT_EQ(pane->renderPass, 4);
}

// At level 4 the world's water flags are ignored (flags 5 still give "water"); above it, bit 1
// selects reflection and bit 4 refraction, and waterMode equals the flags, e.g. 5 gives
// "water2_refl_refr".
TEST_F(WorldMeshMaterialsTest, WaterMaterialFollowsTheWorldsWaterFlagsAboveLevelFour) {
    struct Case {
        int level;
        uint32_t flags;
        const char* expected;
        uint32_t mode;
    } cases[] = {
        {4, 5, "water", 0},
        {5, 0, "water", 0},
        {5, 1, "water2_refl", 1},
        {5, 4, "water2_refr", 4},
        {6, 5, "water2_refl_refr", 5},
    };
    for (const char* name : {"water", "water2_refl", "water2_refr", "water2_refl_refr"}) {
        AddMaterial(name);
    }
    for (const Case& c : cases) {
        device->capabilityLevel = c.level;
        world.water.flags = c.flags;
        WorldMesh* mesh = AddMesh("lake_water");
        CreateRenderData(mesh);
        EXPECT_EQ(mesh->materials[MESH_MATERIAL_MAIN], materials->FindMaterial(String(c.expected))) << c.expected;
        EXPECT_EQ(mesh->waterMode, c.mode) << c.expected;
        // The ripple normal map and cube map names are set for every water mesh, whatever the
        // level.
        EXPECT_STREQ(mesh->normalMapName.Text(), "special/ripples_00");
        EXPECT_STREQ(mesh->cubeMapName.Text(), "special/cube_wenecja");
    }
}

// Point-pass materials depend on class, level and per-pixel lighting: TU2 at level 6 without
// per-pixel gets plain tu2_pointpass and no gloss, TU2 per-pixel gets the fx pair, NTU gets no
// gloss pass.
TEST_F(WorldMeshMaterialsTest, LightPassMaterialsByClassLevelAndLightmap) {
    struct Case {
        uint32_t flags;
        int level;
        bool perPixel;
        const char* point;
        const char* gloss;
    } cases[] = {
        {0, 6, false, "tu2_pointpass", nullptr},
        {0, 5, true, "tu2_fx_pointpass", "tu2_fx_gloss_pointpass"},
        {MESH_FLAG_NTU, 6, true, "ntu_uber_fx_pointpass", nullptr},
    };
    for (const Case& c : cases) {
        device->capabilityLevel = c.level;
        world.dynamicLightsPerPixel = c.perPixel ? 1 : 0;
        WorldMesh* mesh = AddMesh("wall", 4, c.flags);
        CreateRenderData(mesh);
        EXPECT_EQ(mesh->materials[MESH_MATERIAL_POINT_PASS], materials->FindMaterial(String(c.point))) << c.point;
        Material* gloss = mesh->materials[MESH_MATERIAL_GLOSS_POINT_PASS];
        if (c.gloss) {
            EXPECT_EQ(gloss, materials->FindMaterial(String(c.gloss)));
        } else {
            EXPECT_EQ(gloss, nullptr);
        }
    }
    // A lightmapped mesh: the blend variants, and the terrain material.
    world.dynamicLightsPerPixel = 1;
    device->capabilityLevel = 6;
    WorldMesh* terrain = AddMesh("ground");
    // Naming a lightmap is enough for the mesh to be flagged lightmapped, which switches it to
    // terraintu2 and to the blend point-pass variants.
    terrain->lightmap.name = String("ground_lm");
    CreateRenderData(terrain);
    EXPECT_TRUE(terrain->flags & MESH_FLAG_LIGHTMAPPED);
    EXPECT_EQ(terrain->materials[MESH_MATERIAL_MAIN], materials->FindMaterial(String("terraintu2")));
    EXPECT_EQ(terrain->materials[MESH_MATERIAL_POINT_PASS],
              materials->FindMaterial(String("tu2_uber_fx_blend_pointpass")));
    EXPECT_EQ(terrain->materials[MESH_MATERIAL_GLOSS_POINT_PASS],
              materials->FindMaterial(String("tu2_fx_gloss_blend_pointpass")));
}

// Shadow slots are filled only above level 4 and only from registered materials: slot 1 takes
// "tu2_shadowpass2", and slot 0 stays null because no matching material was added.
TEST_F(WorldMeshMaterialsTest, ShadowMaterialsOnlyAboveLevelFourAndOnlyWhenPresent) {
    Material* two = AddMaterial("tu2_shadowpass2");
    device->capabilityLevel = 4;
    WorldMesh* low = AddMesh("wall");
    CreateRenderData(low);
    EXPECT_EQ(low->shadowMaterials[1], nullptr);
    device->capabilityLevel = 5;
    WorldMesh* high = AddMesh("wall");
    CreateRenderData(high);
    EXPECT_EQ(high->shadowMaterials[0], nullptr);
    EXPECT_EQ(high->shadowMaterials[1], two);
}

// SetDefaultMaterial lowercases the name before storing and looking it up, then copies the found
// material's flags onto the mesh.
TEST_F(WorldMeshMaterialsTest, SetDefaultMaterialAppliesTheMaterialsFlags) {
    AddMaterial("glow_trans", 1, Material::kTranslucent);
    AddMaterial("pool", 1, Material::kWater);
    AddMaterial("mirror", 1, Material::kReflective | Material::kRefractive);
    WorldMesh* mesh = AddMesh("wall");
    CreateRenderData(mesh);

    mesh->SetDefaultMaterial(String("GLOW_TRANS"));
    EXPECT_STREQ(mesh->materialName.Text(), "glow_trans");
    EXPECT_EQ(mesh->materials[MESH_MATERIAL_MAIN], materials->FindMaterial(String("glow_trans")));
    EXPECT_TRUE(mesh->flags & MESH_FLAG_TRANSPARENT);
    // Translucent materials set the transparent flag and move the mesh to pass 4.
    EXPECT_EQ(mesh->renderPass, 4);

    mesh->SetDefaultMaterial(String("mirror"));
    EXPECT_FALSE(mesh->flags & MESH_FLAG_TRANSPARENT);
    // A reflective and refractive material clears transparency, returns to pass 1 and sets
    // waterMode 5, the reflection bit 1 plus the refraction bit 4 as in the water table.
    EXPECT_EQ(mesh->renderPass, 1);
    EXPECT_EQ(mesh->waterMode, 5u);
    EXPECT_TRUE(mesh->flags & MESH_FLAG_UNLIT);

    mesh->SetDefaultMaterial(String("pool"));
    EXPECT_TRUE(mesh->flags & MESH_FLAG_WATER);
    EXPECT_EQ(mesh->customWater, 1u);

    // Not found: only the stored name changes.
    Material* before = mesh->materials[MESH_MATERIAL_MAIN];
    // An unknown name is still stored lowercased, but the main material stays as it was.
    mesh->SetDefaultMaterial(String("Missing"));
    EXPECT_STREQ(mesh->materialName.Text(), "missing");
    EXPECT_EQ(mesh->materials[MESH_MATERIAL_MAIN], before);
}

// The blend and blend-detail slots share the main and detail materials, so each shared material
// loses exactly one reference on release.
TEST_F(WorldMeshMaterialsTest, ReleaseRenderDataDropsTheMaterialsAndTheirReferences) {
    Material* detail = AddMaterial("defaulttu2detail");
    WorldMesh* mesh = AddMesh("wall");
    CreateRenderData(mesh);
    Material* main = mesh->materials[MESH_MATERIAL_MAIN];
    const int mainRefs = main->referenceCount;
    const int detailRefs = detail->referenceCount;
    ASSERT_GT(mainRefs, 0);
    mesh->ReleaseRenderData(device, materials);
    for (int slot : {MESH_MATERIAL_MAIN, MESH_MATERIAL_DETAIL, MESH_MATERIAL_BLEND, MESH_MATERIAL_BLEND_DETAIL,
                     MESH_MATERIAL_VOLUME}) {
        EXPECT_EQ(mesh->materials[slot], nullptr) << slot;
    }
    // The blend slot held the main material and the blend-detail slot the
    // detail material: each is released once, not twice.
    EXPECT_EQ(main->referenceCount, mainRefs - 1);
    EXPECT_EQ(detail->referenceCount, detailRefs - 1);
}

// ChooseMeshShadersAgain redoes the choice for every mesh from the current settings and registry,
// so the tu2x2 switch and the newly added "crate" take effect while the set specular power
// survives.
TEST_F(WorldMeshMaterialsTest, ChoosingAgainFollowsChangedSettingsAndKeepsTheSpecularPower) {
    WorldMesh* wall = AddMesh("wall");
    WorldMesh* crate = AddMesh("crate");
    CreateRenderData(wall);
    CreateRenderData(crate);
    wall->SetSpecular(32.0f);
    ASSERT_STREQ(wall->materialName.Text(), "defaulttu2");

    world.tu2x2Shaders = 1;
    Material* own = AddMaterial("crate");
    world.ChooseMeshShadersAgain();
    EXPECT_STREQ(wall->materialName.Text(), "defaulttu2x2");
    EXPECT_EQ(wall->materials[MESH_MATERIAL_MAIN], materials->FindMaterial(String("defaulttu2x2")));
    EXPECT_EQ(wall->specularPower, 32.0f);
    EXPECT_EQ(wall->lightingMode, 2);
    // A material named like the mesh, registered since, now wins.
    EXPECT_EQ(crate->materials[MESH_MATERIAL_MAIN], own);
}

// Without a renderer the script-reached operations change nothing.
TEST(WorldMeshWithoutRenderer, ScriptOperationsChangeNothing) {
    // Without a renderer, the specular power stays at 8, the material name stays empty and
    // mapFlags keeps the value set just before ReloadTextures.
    World world;
    TestWorldHost host;
    host.world = &world;
    gWorldHost = &host;
    WorldMesh mesh;
    mesh.world = &world;
    mesh.name = String("lake_water");
    mesh.flags |= MESH_FLAG_WATER;
    mesh.SetSpecular(32.0f);
    mesh.SetDefaultMaterial(String("glow"));
    mesh.SetupWater();
    mesh.mapFlags = MAP_ALL;
    mesh.ReloadTextures();
    EXPECT_EQ(mesh.specularPower, 8.0f);
    EXPECT_EQ(mesh.materialName.Size(), 0);
    EXPECT_EQ(mesh.materials[MESH_MATERIAL_MAIN], nullptr);
    EXPECT_EQ(mesh.mapFlags, MAP_ALL);
    EXPECT_EQ(mesh.lightingMode, 0);
    gWorldHost = nullptr;
}

} // namespace
