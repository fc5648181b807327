// World meshes drawing themselves on the recording device: which pass takes
// a mesh, what the passes hand over, and the group draws of a material.
#include "RenderedWorld.h"

#include "render/device/ApplyTextureTransform.h"
#include "world/Light.h"

#include <algorithm>

namespace {

using WorldMeshRenderPassTest = RenderedWorldTest;

// Both masks carry bit 0x10, without which nothing draws; the top bit selects the opaque pass and
// 0x40000000 the non-opaque one.
const int kOpaque = static_cast<int>(0x80000010u);
const int kNonOpaque = 0x40000010;

// Alpha is timeToDie / fadeOutTime scaled to a byte: 0.25 / 0.5 = 0.5, and 0.5 × 255 = 127.5 gives
// 127, written into the blend material's constant colour.
TEST_F(WorldMeshRenderPassTest, AFadingMeshDrawsWithTheBlendMaterialInTheTransparentPass) {
    Material* blend = AddMaterial("blendtu2");
    WorldMesh* mesh = AddMesh("wall");
    CreateRenderData(mesh);
    mesh->timeToDie = 0.25f;
    mesh->fadeOutTime = 0.5f;

    mesh->Render(device, kNonOpaque);
    // Fading moves the mesh to transparent pass 4, which is why the opaque mask below draws
    // nothing.
    EXPECT_EQ(mesh->renderPass, 4);
    EXPECT_EQ(blend->passes[0].renderState.constColor >> 24, 127u);
    const DeviceCall* states = device->Log().Last("SetRenderStates");
    ASSERT_NE(states, nullptr);
    EXPECT_EQ(states->state->constColor >> 24, 127u);
    EXPECT_EQ(device->Log().Count("DrawPrimitive"), 1);

    // No longer opaque: the opaque pass leaves it.
    device->Log().Clear();
    mesh->Render(device, kOpaque);
    EXPECT_EQ(device->Log().Count("DrawPrimitive"), 0);

    // A negative time to die gives alpha 0, not a wrapped byte.
    mesh->timeToDie = -0.2f;
    mesh->Render(device, kNonOpaque);
    EXPECT_EQ(blend->passes[0].renderState.constColor >> 24, 0u);
}

// A mesh draws only under the mask of its own pass: opaque for "wall", non-opaque for
// "pane_trans".
TEST_F(WorldMeshRenderPassTest, OnlyTheMaskOfTheMeshsRenderPassDrawsIt) {
    struct Case {
        const char* name;
        int mask;
        int draws;
    } cases[] = {
        {"wall", kOpaque, 1},
        {"wall", kNonOpaque, 0},
        {"wall", static_cast<int>(0x80000000u), 0},  // without bit 0x10 nothing is drawn
        {"pane_trans", kNonOpaque, 1},
        {"pane_trans", kOpaque, 0},
    };
    AddMaterial("defaulttu2");
    AddMaterial("defaulttu2trans");
    for (const Case& c : cases) {
        WorldMesh* mesh = AddMesh(c.name);
        CreateRenderData(mesh);
        device->Log().Clear();
        mesh->Render(device, c.mask);
        EXPECT_EQ(device->Log().Count("DrawPrimitive"), c.draws) << c.name << " " << std::hex << c.mask;
    }
}

// Six vertices make a four-triangle fan; the second group starts at index 6. The two-pass material
// draws each group once per pass, so four draws.
TEST_F(WorldMeshRenderPassTest, GroupsDrawTheirRangeOncePerPass) {
    AddMaterial("defaulttu2", 2);
    WorldMesh* mesh = AddMesh("wall", 6);
    // Two groups: triangles 0-1 and 2-3 of the fan.
    mesh->groups[0].primitiveCount = 2;
    MaterialGroup second;
    second.firstIndex = 6;
    second.primitiveCount = 2;
    mesh->groups.Push(second);
    // GetGroupIndexRange works out each group's vertex span: triangles 0-1 use vertices 0..3 (4),
    // and triangles 2-3 still include the fan centre 0, so 0..5 (6).
    mesh->GetGroupIndexRange();
    CreateRenderData(mesh);
    device->Log().Clear();
    mesh->Render(device, kOpaque);
    EXPECT_EQ(device->Log().Args("DrawPrimitive"),
              (std::vector<std::string>{"1 0 2 0 4 0", "1 6 2 0 6 0", "1 0 2 0 4 0", "1 6 2 0 6 0"}));
    // Each group's draw reads exactly its own triangles.
    const DeviceCall* last = device->Log().Last("DrawPrimitive");
    ASSERT_NE(last, nullptr);
    EXPECT_EQ(last->VertexCount(), 6);
    EXPECT_TRUE(device->Errors().empty());
}

// An unlit vertex-lit mesh gets neutral constants, given as register, count and values: registers
// 10 and 23 get (0,0,0,1) and register 11 all ones.
TEST_F(WorldMeshRenderPassTest, AnUnlitVertexLitMeshGetsNeutralConstants) {
    AddMaterial("defaultntu");
    WorldMesh* mesh = AddMesh("prop_nolight", 4, MESH_FLAG_NTU);
    CreateRenderData(mesh);
    device->Log().Clear();
    mesh->Render(device, kOpaque);
    std::vector<std::string> constants = device->Log().Args("SetVertexShaderConstants");
    auto has = [&](const std::string& text) {
        return std::find(constants.begin(), constants.end(), text) != constants.end();
    };
    EXPECT_TRUE(has("10 1 0 0 0 1"));
    EXPECT_TRUE(has("11 1 1 1 1 1"));
    EXPECT_TRUE(has("23 1 0 0 0 1"));
    EXPECT_EQ(device->Log().Count("DrawPrimitive"), 1);
}

// Both meshes are forced into pass 4 with one point light; the wall adds a light pass, but the
// water mesh draws only itself.
TEST_F(WorldMeshRenderPassTest, AWaterMeshTakesNoEntityLightPasses) {
    world.dynamicLightsPerPixel = 1;
    for (const char* name : {"water", "defaulttu2", "tu2_uber_fx_pointpass"}) {
        AddMaterial(name);
    }
    Light light;
    light.SetType(LIGHT_POINT);
    for (const char* name : {"lake_water", "wall"}) {
        WorldMesh* mesh = AddMesh(name);
        CreateRenderData(mesh);
        mesh->renderPass = 4;
        mesh->lights[0] = &light;
        mesh->lightCount = 1;
        device->Log().Clear();
        mesh->Render(device, kNonOpaque);
        const int draws = device->Log().Count("DrawPrimitive");
        // The wall draws itself and its point light; the water only itself.
        EXPECT_EQ(draws, std::string(name) == "wall" ? 2 : 1) << name;
        mesh->lightCount = 0;
        mesh->lights[0] = nullptr;
    }
}

TEST_F(WorldMeshRenderPassTest, TheVolumePassDrawsWithTheVolumeMaterialAlone) {
    Material* volume = AddMaterial("volobj");
    WorldMesh* mesh = AddMesh("wall");
    CreateRenderData(mesh);
    ASSERT_EQ(mesh->materials[MESH_MATERIAL_VOLUME], volume);
    device->Log().Clear();
    // The volume mask 0x20000010 draws the mesh once, with the volume material alone.
    mesh->Render(device, 0x20000010);
    EXPECT_EQ(device->Log().Count("DrawPrimitive"), 1);
}

// A single call hands over one stage record with the given stage and texture, tile 1 and an
// identity-starting matrix.
TEST(ApplyTextureTransformTest, HandsOneStageRecordToTheDevice) {
    RecordingDevice recorder;
    ApplyTextureTransform(&recorder, 3, 42);
    const DeviceCall* call = recorder.Log().Last("SetTextureTransform");
    ASSERT_NE(call, nullptr);
    ASSERT_EQ(call->stages.size(), 1u);
    EXPECT_EQ(call->stages[0].stage, 3);
    EXPECT_EQ(call->stages[0].texture, 42);
    EXPECT_EQ(call->stages[0].tile[0], 1.0f);
    EXPECT_EQ(call->stages[0].currentMatrix(0, 0), 1.0f);
}

} // namespace
