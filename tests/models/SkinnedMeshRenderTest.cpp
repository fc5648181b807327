/*
 * Checks how skinned meshes are built and drawn, using the recording device from
 * SkinnedRenderFixture. It covers bone palettes and their weight records, the streams made at each
 * hardware class, processor skinning, the technique and material chosen from sub-mesh names, and
 * which render-flag bits reach which pass. It also covers the palette upload limit, per-light
 * passes, shadow-map targets and per-Model texture overrides. Most tests start the renderer at a
 * hardware class, register materials whose draws report a marker, and create the chain Model. They
 * then render with a set of flags and compare the device log or the drawn markers. Pass bits used
 * here: 0x1000 main, bit 31 opaque, bit 30 translucent, 0x20000000 volume, 0x10000000 shadow map,
 * 0x40000 warp, 0x4000000 fresnel, 0x8000000 ghost.
 */
#include "SkinnedRenderFixture.h"

#include "fs/FsTestUtil.h"
#include "models/MeshManager.h"
#include "render/materials/Texture.h"
#include "world/Light.h"

#include <cmath>
#include <cstring>

namespace {

// Builds an influence list from a brace list, so each vertex's bone and weight pairs fit on one
// line.
Array<BoneInfluence> Influences(std::initializer_list<BoneInfluence> list)
{
    Array<BoneInfluence> out;
    for (const BoneInfluence& i : list)
        out.Push(i);
    return out;
}

// Makes one zeroed vertex per influence list, in order, so vertex i gets list i; the name "part"
// is the one the skinning report quotes.
SkinnedSubMesh SubMeshOf(std::initializer_list<Array<BoneInfluence>> vertices)
{
    SkinnedSubMesh sub;
    sub.name = String("part");
    for (const Array<BoneInfluence>& list : vertices) {
        sub.vertices.Push(MeshVertex{});
        sub.influences.Push(list);
    }
    return sub;
}

TEST(BonePaletteTest, PalettesFollowFirstUseAndKeepTheFourStrongestInfluences)
{
    // Two vertices sharing bone 3: palette (7, 3, 9), indices (0, 1) and (1, 2).
    SkinnedSubMesh shared = SubMeshOf({Influences({{7, 0.6f}, {3, 0.4f}}), Influences({{9, 0.3f}, {3, 0.7f}})});
    AnimatedMeshMatPal::BuildBonePalettes(shared);
    ASSERT_EQ(shared.palette.Count(), 3);
    EXPECT_EQ(shared.palette[0], 7);
    EXPECT_EQ(shared.palette[1], 3);
    EXPECT_EQ(shared.palette[2], 9);
    const PaletteWeights& a = shared.paletteWeights[0];
    const PaletteWeights& b = shared.paletteWeights[1];
    // Vertex 0 puts bone 7 at position 0 and bone 3 at position 1; vertex 1's heaviest bone is 3
    // (0.7), already at 1, and bone 9 then takes position 2, giving (0,1) and (1,2).
    EXPECT_EQ((std::vector<int>{a.i0, a.i1, b.i0, b.i1}), (std::vector<int>{0, 1, 1, 2}));
    EXPECT_FLOAT_EQ(b.w0, 0.7f);   // heaviest first
    EXPECT_FLOAT_EQ(b.w1, 0.3f);
    EXPECT_EQ(shared.maxInfluences, 2);

    // Five influences: the four largest, renormalised, heaviest first.
    SkinnedSubMesh five =
        SubMeshOf({Influences({{1, 0.1f}, {2, 0.3f}, {3, 0.05f}, {4, 0.4f}, {5, 0.15f}})});
    AnimatedMeshMatPal::BuildBonePalettes(five);
    const PaletteWeights& f = five.paletteWeights[0];
    // The four kept weights sum to 0.95, so w0 = 0.4/0.95 ≈ 0.421, w1 ≈ 0.316 and w2 ≈ 0.158.
    const float sum = 0.4f + 0.3f + 0.15f + 0.1f;
    EXPECT_FLOAT_EQ(f.w0, 0.4f / sum);
    EXPECT_FLOAT_EQ(f.w1, 0.3f / sum);
    EXPECT_FLOAT_EQ(f.w2, 0.15f / sum);
    EXPECT_EQ((std::vector<int>{five.palette[f.i0], five.palette[f.i1], five.palette[f.i2], five.palette[f.i3]}),
              (std::vector<int>{4, 2, 5, 1}));
    EXPECT_EQ(five.palette.Count(), 4);   // bone 3 is dropped and takes no position
    EXPECT_EQ(five.maxInfluences, 4);
}

TEST(BonePaletteTest, AVertexWithoutInfluencesGetsAZeroRecordAndAReport)
{
    SkinnedSubMesh sub = SubMeshOf({Influences({{2, 1.0f}}), Influences({})});
    // Poison the record the builder must overwrite.
    const PaletteWeights poison{0.5f, 0.5f, 0.5f, 9, 9, 9, 9};
    sub.paletteWeights.Push(poison);
    sub.paletteWeights.Push(poison);
    testing::internal::CaptureStderr();
    AnimatedMeshMatPal::BuildBonePalettes(sub);
    // The report names the sub-mesh ("part") and is matched character for character.
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Model Error: Bad skining in mesh: part\n");
    const PaletteWeights& empty = sub.paletteWeights[1];
    EXPECT_EQ(empty.w0, 0.0f);
    EXPECT_EQ(empty.w1, 0.0f);
    EXPECT_EQ(empty.w2, 0.0f);
    EXPECT_EQ(empty.i0 | empty.i1 | empty.i2 | empty.i3, 0);
    // maxInfluences comes from the first vertex's single influence; the empty vertex does not
    // change it.
    EXPECT_EQ(sub.maxInfluences, 1);
}

class SkinnedBuffersTest : public SkinnedRenderTest {};

// Device skinning keeps the bind vertices and the weights in the device; at
// hardware class 1 the processor writes the vertices and no weights exist.
TEST_F(SkinnedBuffersTest, ThePaletteClassSkinsOnTheDeviceAboveClassOne)
{
    // Class 6 gives three streams, each created with data: bind vertices, a weight stream of 16
    // bytes per vertex, and the index stream.
    StartRenderer(6);
    Model* model = CreateModel();
    ASSERT_NE(model, nullptr);
    const SkinnedSubMesh& sub = model->mesh->GetSubMesh(0);
    const std::vector<std::string> streams = Device().Log().Args("CreateDynamicVertexBuffer");
    ASSERT_EQ(streams.size(), 3u);
    EXPECT_EQ(streams[0], std::to_string(sub.deviceBuffers[0]) + " 10a 3 32 data");
    EXPECT_EQ(streams[1], std::to_string(sub.weightsStream) + " 0 3 16 data");
    EXPECT_EQ(streams[2], std::to_string(sub.deviceBuffers[2]) + " 1000000 3 2 data");
    EXPECT_EQ(sub.primitiveType, 1);
    EXPECT_EQ(sub.technique, static_cast<uint32_t>(SKIN_TECHNIQUE_PALETTE));
    // Vertices 0 and 2 use the hip and vertex 1 the foot, so the palette has two entries and the
    // unskinned root takes none.
    EXPECT_EQ(sub.palette.Count(), 2);   // hip and foot

    const std::vector<uint8_t>* weights = Device().BufferBytes(static_cast<uint32_t>(sub.weightsStream));
    ASSERT_NE(weights, nullptr);
    ASSERT_EQ(weights->size(), 3u * 16u);
    // Vertex 1 follows the foot: palette position 1 with full weight.
    float w0;
    // Weight records are 16 bytes each, so vertex 1's record starts at byte 16: w0 is its first
    // float and its first palette index sits 12 bytes in.
    memcpy(&w0, weights->data() + 16, 4);
    EXPECT_EQ(w0, 1.0f);
    EXPECT_EQ((*weights)[16 + 12], 1);

    // Skinning on the processor is not this class's job at class 6.
    Device().Log().Clear();
    // Every matrix moves +10 x; at class 6 SkinVertices must not lock any vertex buffer.
    Array<Matrix4> skin;
    for (int b = 0; b < 3; b++)
        skin.Push(Matrix4::MakeTranslation(10, 0, 0));
    model->mesh->SkinVertices(skin);
    EXPECT_EQ(Device().Log().Count("LockVertexBuffer"), 0);
}

TEST_F(SkinnedBuffersTest, AtClassOneTheProcessorSkinsIntoAStreamItWrites)
{
    StartRenderer(1);
    AddMaterial("legs", 1);
    Model* model = CreateModel();
    ASSERT_NE(model, nullptr);
    const SkinnedSubMesh& sub = model->mesh->GetSubMesh(0);
    const std::vector<std::string> streams = Device().Log().Args("CreateDynamicVertexBuffer");
    ASSERT_EQ(streams.size(), 2u);
    EXPECT_EQ(streams[0], std::to_string(sub.deviceBuffers[0]) + " 8000010a 3 32");
    EXPECT_EQ(streams[1], std::to_string(sub.deviceBuffers[2]) + " 81000000 3 2 data");
    // At class 1 the vertex stream is created without initial data, and no weight stream exists.
    EXPECT_EQ(sub.weightsStream, -1);

    // Hip (bone 1) moves by +10 x, foot (bone 2) by +20 y; one influence
    // moves a vertex rigidly.
    Array<Matrix4> skin;
    skin.Push(Matrix4::Identity());
    skin.Push(Matrix4::MakeTranslation(10, 0, 0));
    skin.Push(Matrix4::MakeTranslation(0, 20, 0));
    // Vertices (0,1,2) and (2,3,2) follow the hip to (10,1,2) and (12,3,2); vertex (1,2,2) follows
    // the foot to (1,22,2).
    model->mesh->SkinVertices(skin);
    const std::vector<uint8_t>* bytes = Device().BufferBytes(static_cast<uint32_t>(sub.deviceBuffers[0]));
    ASSERT_NE(bytes, nullptr);
    std::vector<MeshVertex> out(3);
    memcpy(out.data(), bytes->data(), sizeof(MeshVertex) * 3);
    EXPECT_EQ(Vector3(out[0].x, out[0].y, out[0].z), Vector3(10, 1, 2));
    EXPECT_EQ(Vector3(out[1].x, out[1].y, out[1].z), Vector3(1, 22, 2));
    EXPECT_EQ(Vector3(out[2].x, out[2].y, out[2].z), Vector3(12, 3, 2));
    EXPECT_EQ(out[0].rest[1], 1.0f);   // the normal turns, it does not move

    // A Model that does not animate draws its bind pose in world space.
    model->SetPosition(Vector3(0, 0, 5));
    Device().Log().Clear();
    // The skinned buffer from above is not what gets drawn: bind vertices plus the Model's
    // position, for example (0,1,2) + (0,0,5) = (0,1,7).
    model->Render(&Device(), 0x1000);
    ASSERT_EQ(Device().Log().Count("DrawPrimitive"), 1);
    const std::vector<Vector3> drawn = Device().Log().Last("DrawPrimitive")->Positions();
    EXPECT_EQ(drawn, (std::vector<Vector3>{{0, 1, 7}, {1, 2, 7}, {2, 3, 7}}));
}

// Sub-mesh names choose the technique and the material family.
TEST_F(SkinnedBuffersTest, SubMeshNamesChooseTechniqueAndMaterial)
{
    StartRenderer(6);
    // glowing_add.tga in the "named" texture folder is the only glow file present, so only the
    // group textured "glowing" gets a glow texture.
    WriteBytes(tree.root + "/data/textures/models/named/glowing_add.tga", "texels");
    // A material with the sub-mesh's own name wins over the family name; "Water_Own" finds
    // "water_own" despite the case difference.
    Material* own = AddMaterial("water_own", 1);
    struct Case {
        const char* subName;
        const char* groupTexture;
        uint32_t technique;
        const char* material;
    };
    const Case cases[] = {
        {"Body", "body", SKIN_TECHNIQUE_PALETTE, "palskinned"},
        {"Water_2Sided", "water", SKIN_TECHNIQUE_PALETTE_WATER, "palskinned_water2sided"},
        {"glass_add_2sided", "glass", SKIN_TECHNIQUE_PALETTE, "palskinnedadd2sided"},
        {"water2sided", "glowing", SKIN_TECHNIQUE_PALETTE_WATER, "palskinned_wateremissive2sided"},
        {"Water_Own", "body", SKIN_TECHNIQUE_PALETTE_WATER, "water_own"},
    };
    AnimatedMeshMatPal mesh;
    for (const Case& c : cases) {
        SkinnedSubMesh sub;
        sub.name = String(c.subName);
        MaterialGroup group;
        group.textureName = String(c.groupTexture);
        sub.groups.Push(group);
        mesh.subMeshes.Push(sub);
    }
    // Init chooses each sub-mesh's technique and material family from its name; the fourth case
    // shows a group with a glow texture getting the emissive water variant.
    mesh.Init(1.0f, "named");
    for (int i = 0; i < mesh.SubMeshCount(); i++) {
        const SkinnedSubMesh& sub = mesh.GetSubMesh(i);
        EXPECT_EQ(sub.technique, cases[i].technique) << cases[i].subName;
        Material* expected = Materials().FindMaterial(String(cases[i].material));
        EXPECT_NE(expected, nullptr) << cases[i].material;
        EXPECT_EQ(sub.material, expected) << cases[i].subName;
        EXPECT_EQ(sub.volumeMaterial, Materials().FindMaterial(String("volpalskin")));
    }
    EXPECT_EQ(mesh.GetSubMesh(4).material, own);
    // Only the glowing sub-mesh has a glow texture of its own.
    const Texture* glow = mesh.GetSubMesh(3).groupTextures[0].glow;
    ASSERT_NE(glow, nullptr);
    EXPECT_EQ(glow->flags & Texture::kNotLoadable, 0u);
    EXPECT_EQ(mesh.GetSubMesh(0).groupTextures[0].glow, nullptr);

    mesh.ReleaseBuffers();
    // ReleaseBuffers also empties each sub-mesh's per-group texture list.
    EXPECT_EQ(mesh.GetSubMesh(3).groupTextures.Count(), 0);
}

TEST_F(SkinnedBuffersTest, ABlendingMaterialPutsTheMeshInTheTranslucentPass)
{
    StartRenderer(6);
    Material* blended = AddMaterial("legs", 1);
    // Blending on the material's first pass moves the mesh, and the Model with it, to pass 4
    // instead of the opaque pass 1 seen in the fading test.
    blended->passes[0].renderState.SetBlend(1);
    Model* model = CreateModel();
    ASSERT_NE(model, nullptr);
    EXPECT_EQ(model->mesh->renderPass, 4);
    EXPECT_EQ(model->renderPass, 4);
}

class PaletteRenderTest : public SkinnedRenderTest {};

TEST_F(PaletteRenderTest, AFadingModelDrawsTranslucentWithTheBlendMaterial)
{
    StartRenderer(6);
    AddMaterial("blendpalskinned", 1, 0x00123456);
    Model* model = CreateModel();
    ASSERT_NE(model, nullptr);
    ASSERT_EQ(model->renderPass, 1);
    model->timeToDie = 0.25f;
    // A zero-length Tick with timeToDie set to 0.25 is expected to switch the Model to pass 4,
    // alpha 0.5, and the blendpalskinned material for its sub-mesh.
    model->Tick(0.0f);
    EXPECT_EQ(model->renderPass, 4);
    EXPECT_FLOAT_EQ(model->blendAlpha, 0.5f);
    Material* blend = Materials().FindMaterial(String("blendpalskinned"));
    EXPECT_EQ(model->subMeshStates[0].material, blend);

    // The opaque pass (bit 31) skips it; the translucent one (bit 30) draws
    // it with alpha 127 in the constant colour.
    Device().Log().Clear();
    model->Render(&Device(), 0x1000 | static_cast<int>(0x80000000u));
    EXPECT_EQ(Device().Log().Count("DrawPrimitive"), 0);
    model->Render(&Device(), 0x1000 | 0x40000000);
    // Alpha 0.5 of 255 is drawn as 127, the 0x7F in the top byte of the marker.
    EXPECT_EQ(DrawnMarkers(), (std::vector<uint32_t>{0x7F000000u}));
}

// Which pass a Model's flags reach, told apart by each material's marker.
TEST_F(PaletteRenderTest, PassFlagsAndTheDemonicFlagChooseThePass)
{
    StartRenderer(6);
    AddMaterial("volpalskin", 1, 0x100);
    AddMaterial("ghostfx", 1, 0x200);
    AddMaterial("palskinned_fresnel", 1, 0x300);
    AddMaterial("legs", 1, 0x400);
    Model* model = CreateModel();
    ASSERT_NE(model, nullptr);
    struct Case {
        uint32_t flags;
        uint8_t demonic;
        std::vector<uint32_t> markers;
    };
    // The main pass reports its alpha constant; other passes report the marker of the material
    // they draw with; an empty list means nothing was drawn.
    const Case cases[] = {
        {0x1000, 0, {0xFF000000u}},                       // main pass: alpha 255 in the first pass
        {0x1000 | 0x20000000, 0, {0x100}},                // volume
        {0x1000 | 0x10000000, 0, {}},                     // shadow map without a target
        {0x1000 | 0x4000000, 1, {0x300}},                 // demonic: fresnel
        {0x1000 | 0x8000000, 1, {0x200}},                 // demonic: ghost
        {0x1000 | 0x4000000 | 0x8000000, 1, {0x300}},     // fresnel first
        {0x1000, 1, {}},                                  // demonic without its passes
        {0x0800, 0, {}},                                  // not a Model pass
    };
    for (const Case& c : cases) {
        // The same Model serves every case, so demonic is set again before each draw.
        model->demonic = c.demonic;
        Device().Log().Clear();
        model->Render(&Device(), static_cast<int>(c.flags));
        EXPECT_EQ(DrawnMarkers(), c.markers) << std::hex << c.flags << " demonic " << int(c.demonic);
    }
    // With both the volume and the shadow-map bit only the volume pass runs:
    // the shadow map would stamp the frame.
    Texture target;
    model->demonic = 0;
    model->shadowTarget = &target;
    world.frameCounter = 7;
    Device().Log().Clear();
    // Draw is called on the mesh directly, with only the pass bits.
    model->mesh->Draw(model, 0x30000000u);
    EXPECT_EQ(DrawnMarkers(), (std::vector<uint32_t>{0x100}));
    EXPECT_EQ(model->shadowFrame, 0);
    model->mesh->Draw(model, 0x10000000u);
    EXPECT_EQ(model->shadowFrame, 7);
    model->shadowTarget = nullptr;
}

// The main pass hands the World's reflection to every group, in the
// environment cube-map slot: the rendered reflection, or at class 1 the
// level's default cube map.
class PaletteReflectionTest : public SkinnedRenderTest {
protected:
    // The texture handle the stage bound to that slot drew with, -1 for none.
    int32_t ReflectionStageTexture(int hwClass)
    {
        StartRenderer(hwClass);
        Material* legs = AddMaterial("legs", 1);
        MaterialPass& pass = legs->passes[0];
        pass.stageCount = 1;
        // Offsetting the first-parameter kind by the cube-map parameter makes the single stage
        // read the environment cube map.
        pass.bindings[0].kind = TextureBinding::kFirstParameter + MaterialParams::kEnvironmentCubeMap;
        Texture reflection, cube;
        reflection.handle = 41;
        cube.handle = 42;
        world.reflectionTexture = &reflection;
        world.defaultCubeMap = &cube;
        Model* model = CreateModel();
        EXPECT_NE(model, nullptr);
        Device().Log().Clear();
        if (model)
            model->Render(&Device(), 0x1000);
        // Both textures are locals of this method, so the World's pointers to them are cleared
        // before they go out of scope.
        world.reflectionTexture = nullptr;
        world.defaultCubeMap = nullptr;
        EXPECT_EQ(Device().Log().Count("DrawPrimitive"), 1);
        const DeviceCall* call = Device().Log().Last("SetTextureTransform");
        // Returns the first stage's texture from the last SetTextureTransform call, or -1 when no
        // such call or stage was logged.
        return call && !call->stages.empty() ? call->stages[0].texture : -1;
    }
};

TEST_F(PaletteReflectionTest, TheMainPassBindsTheRenderedReflection)
{
    EXPECT_EQ(ReflectionStageTexture(6), 41);
}

TEST_F(PaletteReflectionTest, AtClassOneTheMainPassBindsTheDefaultCubeMap)
{
    EXPECT_EQ(ReflectionStageTexture(1), 42);
}

TEST_F(PaletteRenderTest, OnlyTheFirst23PaletteMatricesAreUploaded)
{
    StartRenderer(6);
    AnimatedMeshMatPal mesh;
    mesh.skeleton.rootCount = 1;
    SkinnedSubMesh sub;
    sub.name = String("long");
    for (int b = 0; b < 30; b++) {
        // A chain of 30 bones, each but the last with one child; vertex b is skinned fully to bone
        // b.
        mesh.skeleton.bones.Push(MakeBone("b", b < 29 ? 1 : 0, Matrix4::Identity()));
        sub.vertices.Push(MeshVertex{});
        sub.influences.Push(Influences({{static_cast<uint16_t>(b), 1.0f}}));
        sub.indices.Push(static_cast<uint16_t>(b));
    }
    MaterialGroup group;
    // 30 indices make 10 triangles; the group's index range is computed before the sub-mesh is
    // copied into the mesh.
    group.primitiveCount = 10;
    sub.groups.Push(group);
    sub.GetGroupIndexRange();
    mesh.subMeshes.Push(sub);
    AddMaterial("long", 1);
    mesh.Init(1.0f, "long");
    ASSERT_EQ(mesh.GetSubMesh(0).palette.Count(), 30);

    Model model;
    model.mesh = &mesh;
    for (int b = 0; b < 30; b++)
        model.skinMatrices.Push(Matrix4::MakeTranslation(static_cast<float>(b), 0, 0));
    Device().Log().Clear();
    mesh.Draw(&model, 0x1000);
    const std::string upload = VertexRegister(27);
    // Only 23 matrices are uploaded, at 3 registers each: 69 registers from register 27, and
    // nothing at register 96 just past them.
    ASSERT_EQ(upload.rfind("27 69 ", 0), 0u) << upload;
    EXPECT_EQ(VertexRegister(27 + 69), "");
    // Matrix 22 is bone 22's, transposed: its x translation ends row 0.
    float values[69 * 4];
    const char* p = upload.c_str() + 6;
    for (float& v : values)
        v = strtof(p, const_cast<char**>(&p));
    // Each uploaded matrix is 12 floats, so matrix 22 starts at float 264; float 267, the end of
    // its row 0, holds bone 22's x translation, 22.
    EXPECT_EQ(values[22 * 12 + 3], 22.0f);
    EXPECT_EQ(Device().Log().Count("DrawPrimitive"), 1);
    mesh.ReleaseBuffers();
}

// Per-pixel palette sub-meshes draw one light per pass up to class 4.
TEST_F(PaletteRenderTest, PerPixelPassesFollowTheLightsUpToClassFour)
{
    // The renderer starts at class 2; each case below sets the device's class directly.
    StartRenderer(2);
    Model* model = CreateModel();
    ASSERT_NE(model, nullptr);
    SkinnedSubMesh& sub = model->mesh->GetSubMesh(0);
    sub.technique = SKIN_TECHNIQUE_PALETTE_PERPIXEL;
    sub.material = AddMaterial("perpixel", 2);
    Light lights[3];
    for (Light& light : lights)
        light.SetType(LIGHT_DIRECTIONAL);
    struct Case {
        int hwClass;
        int lights;
        int draws;
    };
    // Each case is {class, lights, draws}: at class 2, three lights give two draws and none gives
    // one; classes 4 and 6 each expect one draw.
    const Case cases[] = {{2, 3, 2}, {2, 0, 1}, {4, 1, 1}, {6, 3, 1}};
    for (const Case& c : cases) {
        Device().hwClass = c.hwClass;
        for (int i = 0; i < 3; i++)
            model->lights[i] = i < c.lights ? &lights[i] : nullptr;
        model->lightCount = c.lights;
        Device().Log().Clear();
        model->Render(&Device(), 0x1000);
        EXPECT_EQ(Device().Log().Count("DrawPrimitive"), c.draws) << "class " << c.hwClass << " lights " << c.lights;
    }
    // A camera without per-pixel drawing stops the pass.
    camera.flags |= Camera::kNoPerPixel;
    Device().Log().Clear();
    model->Render(&Device(), 0x1000);
    EXPECT_EQ(Device().Log().Count("DrawPrimitive"), 0);
    model->lightCount = 0;
}

TEST_F(PaletteRenderTest, InvisibleAndWarpSubMeshesStayOutOfTheMainPass)
{
    InstallModelHooks();
    AnimatedMesh layout;
    BuildChainMesh(layout);
    // A copy of the legs sub-mesh named "warp0" becomes the second sub-mesh, and warp slot 0 is
    // expected to point at it.
    SkinnedSubMesh warp = layout.subMeshes[0];
    warp.name = String("warp0");
    layout.subMeshes.Push(warp);
    tree.Write("warped.dhmdl", ModelFileBytes(layout));
    StartRenderer(6);
    AddMaterial("legs", 1, 0x10);
    AddMaterial("warp0", 1, 0x20);
    AddMaterial("palskinned_warp0", 1, 0x30);
    AddMaterial("palskinned_warp0_fake", 1, 0x40);
    Model* model = CreateModel("warped");
    ASSERT_NE(model, nullptr);
    ASSERT_EQ(model->mesh->warpSlots[0], 1);

    model->Render(&Device(), 0x1000);
    // The warp sub-mesh stays out of the main pass: one draw, reporting the main pass's alpha
    // marker.
    EXPECT_EQ(DrawnMarkers(), (std::vector<uint32_t>{0xFF000000u}));   // legs only

    // The warp pass draws the slot's sub-mesh with its fake or its real
    // warp material.
    Device().Log().Clear();
    // Without the warp-effects option the warp pass uses palskinned_warp0_fake (0x40); with it,
    // palskinned_warp0 (0x30). Neither case uses the plain warp0 material (0x20).
    model->Render(&Device(), 0x1000 | 0x40000);
    EXPECT_EQ(DrawnMarkers(), (std::vector<uint32_t>{0x40}));
    renderer.options |= Renderer::kWarpEffects;
    Device().Log().Clear();
    model->Render(&Device(), 0x1000 | 0x40000);
    EXPECT_EQ(DrawnMarkers(), (std::vector<uint32_t>{0x30}));

    // "-all-" with 0 hides every sub-mesh, so nothing is drawn in the main, warp or volume pass.
    model->SetMeshVisibility(String("-all-"), 0);
    for (uint32_t flags : {0x1000u, 0x1000u | 0x40000u, 0x1000u | 0x20000000u}) {
        Device().Log().Clear();
        model->Render(&Device(), static_cast<int>(flags));
        EXPECT_EQ(Device().Log().Count("DrawPrimitive"), 0) << std::hex << flags;
    }
}

// The processor-skinned class lights one light per pass, in model space.
TEST_F(PaletteRenderTest, TheProcessorPassDrawsOnePassPerLight)
{
    StartRenderer(6);
    AnimatedMesh mesh;
    BuildChainMesh(mesh);
    mesh.subMeshes[0].GetGroupIndexRange();
    AddMaterial("skinned", 3, 0x50);
    mesh.Init(1.0f, "walker");
    // A plain AnimatedMesh is expected to take the processor technique.
    ASSERT_EQ(mesh.GetSubMesh(0).technique, static_cast<uint32_t>(SKIN_TECHNIQUE_PROCESSOR));

    Model model;
    model.mesh = &mesh;
    model.SetRotation(3.14159265f / 2);   // a quarter turn about -y
    Light light;
    light.SetType(LIGHT_DIRECTIONAL);
    light.SetDirection(Vector3(-1, 0, 0));
    light.colour.Set(255, 0, 0, 255);
    struct Case {
        int lights;
        std::vector<uint32_t> passes;
    };
    // Zero or one light draws the first pass (0x50); a second light adds a pass with the
    // material's next marker, 0x51.
    for (const Case& c : {Case{0, {0x50}}, Case{1, {0x50}}, Case{2, {0x50, 0x51}}}) {
        model.lightCount = c.lights;
        for (int i = 0; i < c.lights; i++)
            model.lights[i] = &light;
        Device().Log().Clear();
        mesh.Render(&model, 0x1000);
        EXPECT_EQ(DrawnMarkers(), c.passes) << c.lights << " lights";
    }
    // The light came from +x in the world; a quarter turn puts it on z in
    // the model's space.
    const std::string lightRegister = VertexRegister(13);
    float x = 0, y = 0, z = 0;
    // Register 13 is expected to hold the light direction in model space, logged as "13 1 x y z".
    ASSERT_EQ(sscanf(lightRegister.c_str(), "13 1 %f %f %f", &x, &y, &z), 3) << lightRegister;
    EXPECT_NEAR(std::fabs(z), 1.0f, 1e-5f);
    EXPECT_NEAR(x, 0.0f, 1e-5f);
    mesh.ReleaseBuffers();
}

class ShadowTargetTest : public SkinnedRenderTest {};

TEST_F(ShadowTargetTest, SlotsAndTheExtraTargetAreMadeClearedAndGivenBack)
{
    StartRenderer(6);
    // Taken first so that the release can be shown to return the live count to this value.
    const int texturesBefore = Device().LiveTextureCount();
    MeshManager manager;
    // Size 64 with 2 slots: each slot's target and then the extra target are created, bound and
    // cleared in turn, and the earlier render target is restored at the end.
    manager.SetShadowSlots(64, 2);
    manager.CreateShadowTargets(&Device());
    EXPECT_EQ(Device().Log().Names(),
              "CreateTexture SetRenderTarget Clear CreateTexture SetRenderTarget Clear CreateTexture SetRenderTarget "
              "Clear RestoreRenderTarget");
    std::vector<Texture*> targets = {manager.shadowSlots[0].target, manager.shadowSlots[1].target,
                                     manager.extraShadowTarget};
    for (Texture* t : targets) {
        ASSERT_NE(t, nullptr);
        EXPECT_EQ(t->width, 64);
        EXPECT_EQ(t->format, 20);
        EXPECT_TRUE(Device().IsLiveTexture(t->handle));
    }
    EXPECT_EQ(Device().Log().Args("Clear")[0], "ff000000");
    // The first allocation hands out slot 0's target.
    EXPECT_EQ(manager.AllocShadowSlot(), targets[0]);

    const std::vector<uint32_t> handles = {targets[0]->handle, targets[1]->handle, targets[2]->handle};
    Device().Log().Clear();
    manager.ReleaseShadowTargets(&Device());
    // Release gives back all three textures, one call each, in slot order with the extra target
    // last.
    EXPECT_EQ(Device().Log().Args("ReleaseResources"),
              (std::vector<std::string>{"1 " + std::to_string(handles[0]), "1 " + std::to_string(handles[1]),
                                        "1 " + std::to_string(handles[2])}));
    EXPECT_EQ(manager.shadowSlots[0].target, nullptr);
    EXPECT_EQ(manager.extraShadowTarget, nullptr);
    EXPECT_EQ(Device().LiveTextureCount(), texturesBefore);
}

TEST_F(ShadowTargetTest, AClientWorldMakesTheTargetsWhenItStarts)
{
    StartRenderer(6);
    MeshManager* manager = GetMeshManager(&world);
    manager->SetShadowSlots(16, 2);
    // Init on a World whose host has a renderer makes the two slots and the extra target at the
    // size set just before.
    world.Init(1.0f);
    // Two slots and the extra target (the World makes its own frame-buffer
    // textures beside them).
    ASSERT_NE(manager->shadowSlots[0].target, nullptr);
    ASSERT_NE(manager->shadowSlots[1].target, nullptr);
    EXPECT_EQ(manager->shadowSlots[1].target->height, 16);
    ASSERT_NE(manager->extraShadowTarget, nullptr);
    Texture* const made[3] = {manager->shadowSlots[0].target, manager->shadowSlots[1].target,
                              manager->extraShadowTarget};
    // Starting again keeps the targets it has.
    world.Init(1.0f);
    EXPECT_EQ(manager->shadowSlots[0].target, made[0]);
    EXPECT_EQ(manager->shadowSlots[1].target, made[1]);
    EXPECT_EQ(manager->extraShadowTarget, made[2]);
    manager->ReleaseShadowTargets(&Device());

    // A server World (no renderer) makes none.
    gWorldHost = saved;
    // Restoring the previous global host leaves this World without a renderer; the fixture's host
    // is put back after.
    World server;
    GetMeshManager(&server)->SetShadowSlots(16, 2);
    server.Init(1.0f);
    EXPECT_EQ(GetMeshManager(&server)->shadowSlots[0].target, nullptr);
    EXPECT_EQ(GetMeshManager(&server)->extraShadowTarget, nullptr);
    gWorldHost = &host;
}

TEST_F(ShadowTargetTest, AModelTakesASlotOnlyWhenTheDeviceDrawsShadowMaps)
{
    StartRenderer(6);
    Model* model = CreateModel();
    ASSERT_NE(model, nullptr);
    world.AddEntity(model);
    MeshManager* manager = FindMeshManager(&world);
    ASSERT_NE(manager, nullptr);
    manager->SetShadowSlots(32, 1);
    manager->CreateShadowTargets(&Device());

    // Without the shadow-map capability, CreateShadowMap still sets shadowEnabled but gives the
    // Model no target.
    Device().capabilityFlags = 0;
    model->CreateShadowMap(1);
    EXPECT_EQ(model->shadowEnabled, 1);
    EXPECT_EQ(model->shadowTarget, nullptr);

    Device().capabilityFlags = RenderDevice::kShadowMaps;
    model->CreateShadowMap(1);
    // With the capability, the Model takes slot 0's target and shares the extra target; with only
    // one slot, none is left to allocate.
    EXPECT_EQ(model->shadowTarget, manager->shadowSlots[0].target);
    EXPECT_EQ(model->sharedShadowTarget, manager->extraShadowTarget);
    EXPECT_EQ(manager->AllocShadowSlot(), nullptr);   // the only slot is held

    // Drawing the shadow map stamps the frame.
    world.frameCounter = 42;
    model->Render(&Device(), 0x1000 | 0x10000000);
    EXPECT_EQ(model->shadowFrame, 42);

    // Releasing the render data gives the slot back, so the next allocation returns it.
    model->ReleaseRenderData(&Device(), &Materials());
    EXPECT_EQ(model->shadowTarget, nullptr);
    EXPECT_EQ(manager->AllocShadowSlot(), manager->shadowSlots[0].target);
    manager->ReleaseShadowTargets(&Device());
}

TEST_F(SkinnedBuffersTest, ModelTexturesReplaceGroupAndGlowTexturesByName)
{
    StartRenderer(6);
    WriteBytes(tree.root + "/data/textures/models/walker/red.tga", "texels");
    Model* model = CreateModel();
    ASSERT_NE(model, nullptr);
    // Group names match regardless of case: "LEGS" reaches the legs group and loads red.tga from
    // the walker folder into its base slot with one reference.
    model->SetTexture(String("LEGS"), String("red"));
    Texture* red = model->subMeshStates[0].textureSlots[0].base;
    ASSERT_NE(red, nullptr);
    EXPECT_EQ(red->referenceCount, 1);
    EXPECT_EQ(model->subMeshStates[0].textureSlots[0].add, nullptr);
    // The "_add" suffix targets the same group's add slot; the texture is shared, so its count
    // rises to 2.
    model->SetTexture(String("legs_add"), String("red"));
    EXPECT_EQ(model->subMeshStates[0].textureSlots[0].add, red);
    EXPECT_EQ(red->referenceCount, 2);

    // Replacing gives the old texture back; releasing the render data gives
    // back the base textures.
    model->SetTexture(String("legs"), String("red"));
    // Setting the base to red again gives back the old base and takes a new reference, so the
    // count stays at 2.
    EXPECT_EQ(red->referenceCount, 2);
    model->ReleaseRenderData(&Device(), &Materials());
    EXPECT_EQ(model->subMeshStates[0].textureSlots[0].base, nullptr);
    // Releasing the render data gives back the base texture, leaving one reference, the add slot's
    // count.
    EXPECT_EQ(red->referenceCount, 1);
}

} // namespace
