/*
 * Tests MaterialPass, MaterialParams, TextureTransformState and Material against the recording
 * device of MaterialTestTree. Apply is checked for choosing the render target before setting
 * shaders and render states. ApplyStages is checked for turning each binding kind into a texture
 * handle and for uploading transform rows as vertex constants. SetMasked is checked for filling
 * slots from a bit mask, UpdateTransform for rotation, scroll, tiling and a base matrix, and
 * CopyFrom for carrying passes and the reference count. Map reads a stage's matrix by where it
 * sends a coordinate.
 */
#include "MaterialTestTree.h"

#include "render/materials/Material.h"
#include "render/materials/Texture.h"

#include <cmath>
#include <numbers>

namespace {

// Where a stage's transform sends texture coordinate (u, v): the current
// matrix is kept transposed.
std::pair<float, float> Map(const TextureTransformState& stage, float u, float v)
{
    // Transposing restores the usual layout. The point has w = 1, so the translation column is
    // applied.
    const Vector4 p = stage.currentMatrix.Transposed().TransformVector4(Vector4(u, v, 0.0f, 1.0f));
    return {p.x, p.y};
}

using MaterialPassDevice = MaterialTestTree;

TEST_F(MaterialPassDevice, ApplyChoosesTheTargetBeforeProgramsAndStates)
{
    TestWorldHooks world;
    Texture first, second;
    // Slots 1 and 2 are the two extra frame buffers that the target flags ask the World for.
    world.frameBuffers[1] = &first;
    world.frameBuffers[2] = &second;
    System();
    const uint32_t vs = device.CreateShader(1, "vs", 2, nullptr, 0);
    struct Case {
        uint32_t flags;
        const char* calls;
        int askedExtra;  // which extra frame buffer becomes the target, 0 none
    } cases[] = {
        {0, "SetShader SetShader SetRenderStates", 0},
        {MaterialPass::kTargetFrameBuffer, "RestoreRenderTarget SetShader SetShader SetRenderStates", 0},
        // The frame buffer wins when several targets are set.
        {MaterialPass::kTargetFrameBuffer | MaterialPass::kTargetFirstExtra,
         "RestoreRenderTarget SetShader SetShader SetRenderStates", 0},
        {MaterialPass::kTargetFirstExtra, "SetRenderTarget SetShader SetShader SetRenderStates", 1},
        {MaterialPass::kTargetSecondExtra, "SetRenderTarget SetShader SetShader SetRenderStates", 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.flags);
        device.Log().Clear();
        world.asked.clear();
        MaterialPass pass;
        pass.flags = c.flags;
        pass.vertexProgram = vs;
        // A distinctive blend mode shows that the pass's own render state reaches the device
        // unchanged.
        pass.renderState.SetBlend(2);
        pass.Apply();
        EXPECT_EQ(device.Log().Names(), c.calls);
        // asked counts requests per extra frame buffer index, so the other cases must leave it
        // empty.
        if (c.askedExtra)
            EXPECT_EQ(world.asked[c.askedExtra], 1);
        else
            EXPECT_TRUE(world.asked.empty());
        const auto shaders = device.Log().Args("SetShader");
        EXPECT_EQ(shaders[0], std::to_string(vs) + " 1");
        EXPECT_EQ(shaders[1], "4294967295 2");  // no pixel program, handed as stored
        EXPECT_EQ(device.Log().Last("SetRenderStates")->state->blendMode, 2);
    }
}

TEST_F(MaterialPassDevice, ApplyStagesResolvesEachBindingKind)
{
    TestWorldHooks world;
    Texture own, color, normal, frame, extra;
    // The handles are distinct, so each stage's result shows which source it came from.
    own.handle = 11;
    color.handle = 12;
    normal.handle = 13;
    frame.handle = 14;
    extra.handle = 15;
    // Slot 1 is left unset, so the first extra frame buffer resolves to handle 0.
    world.frameBuffers[0] = &frame;
    world.frameBuffers[2] = &extra;
    System();

    MaterialPass pass;
    const struct {
        uint32_t kind;
        Texture* texture;
        int32_t handle;
    } stages[] = {
        {TextureBinding::kOwnTexture, &own, 11},
        {TextureBinding::kFirstParameter + MaterialParams::kColorMap, nullptr, 12},
        {TextureBinding::kFirstParameter + MaterialParams::kNormalMap, nullptr, 13},
        {TextureBinding::kFirstParameter + MaterialParams::kDetailMap, nullptr, 0},  // parameter left null
        {TextureBinding::kFrameBuffer, nullptr, 14},
        {TextureBinding::kFirstExtraFrameBuffer, nullptr, 0},  // the World has none
        {TextureBinding::kSecondExtraFrameBuffer, nullptr, 15},
        {99, &own, 0},
    };
    for (int i = 0; i < 8; i++) {
        pass.bindings[i].kind = stages[i].kind;
        pass.bindings[i].texture = stages[i].texture;
        pass.stages[i].texture = 77;  // stale handles must be replaced
    }
    pass.stageCount = 8;
    MaterialTextures textures;
    // Only the colour and normal maps are given, so the detail map parameter stays null and its
    // stage gets 0.
    textures.Set(&color, nullptr, &normal);
    pass.ApplyStages(textures);

    const DeviceCall* call = device.Log().Last("SetTextureTransform");
    ASSERT_NE(call, nullptr);
    ASSERT_EQ(call->stages.size(), 8u);
    for (int i = 0; i < 8; i++)
        EXPECT_EQ(call->stages[i].texture, stages[i].handle) << "stage " << i;
    EXPECT_EQ(device.Log().Count("SetTextureTransform"), 1);
    // No stage has a transform source: no constants.
    EXPECT_EQ(device.Log().Count("SetVertexShaderConstants"), 0);
}

TEST_F(MaterialPassDevice, ApplyStagesUploadsTransformsOfStagesWithASource)
{
    System();
    MaterialPass pass;
    pass.stageCount = 3;
    // Stage 0 keeps no transform; stage 1 is reset to the identity; stage 2
    // takes the caller's alpha animation.
    pass.stages[1].transformSource = TextureTransformState::kSourceIdentity;
    // The scale-3 matrix is overwritten by the identity source, as the constants for registers 27
    // to 29 show.
    pass.stages[1].currentMatrix = Matrix4::MakeUniformScale(3.0f);
    pass.stages[2].transformSource = TextureTransformState::kSourceAlpha;
    TextureAnimParams alpha;
    alpha.panU = 0.25f;
    alpha.tileV = 2.0f;
    MaterialParams params;
    const TextureAnimParams* transforms[] = {nullptr, &alpha, nullptr};
    // The bit at kTextureCount + kAlphaTransform marks the alpha transform slot. transforms + 1
    // passes &alpha as the first entry, because the one masked transform takes the first pointer
    // given.
    params.SetMasked(1u << (int(MaterialParams::kTextureCount) + MaterialParams::kAlphaTransform), nullptr, transforms + 1);
    ASSERT_EQ(params.transforms[MaterialParams::kAlphaTransform], &alpha);

    System().Update(2.0f);  // material time 2 s
    device.Log().Clear();
    pass.ApplyStages(params);

    EXPECT_EQ(pass.stages[2].pan[0], 0.25f);
    EXPECT_EQ(pass.stages[2].tile[1], 2.0f);
    // Pan 0.25 per second for 2 s, then the v scale.
    const auto [u, v] = Map(pass.stages[2], 0.0f, 0.5f);
    // The u value is 0 + 0.25 × 2 = 0.5, and the v value is 0.5 × 2 = 1.
    EXPECT_FLOAT_EQ(u, 0.5f);
    EXPECT_FLOAT_EQ(v, 1.0f);

    // Stage 0 has no source and uploads nothing. Each stage with a source sends three rows, so
    // stage 2 starts at register 30.
    const auto constants = device.Log().Args("SetVertexShaderConstants");
    ASSERT_EQ(constants.size(), 6u);
    // Stage 1: registers 27, 28, 29 with rows 0, 1 and 3 of the identity.
    EXPECT_EQ(constants[0], "27 1 1 0 0 0");
    EXPECT_EQ(constants[1], "28 1 0 1 0 0");
    EXPECT_EQ(constants[2], "29 1 0 0 0 1");
    // Stage 2 from register 30: row 0 carries the u scroll, row 1 the v scale.
    EXPECT_EQ(constants[3], "30 1 1 0 0 0.5");
    EXPECT_EQ(constants[4], "31 1 0 2 0 0");
    EXPECT_EQ(constants[5], "32 1 0 0 0 1");
}

TEST(MaterialParams, SetMaskedFillsTheMaskedSlotsInOrder)
{
    Texture a, b, c, keep;
    TextureAnimParams blend, detail;
    MaterialParams params;
    params.textures[MaterialParams::kLightMap] = &keep;
    Texture* textures[] = {&a, &b, &c};
    const TextureAnimParams* transforms[] = {&blend, &detail};
    // Colour map, normal map, warp map; blend and detail transforms.
    const uint32_t mask = 0x1 | 0x4 | 0x400 | 0x800 | 0x2000;
    params.SetMasked(mask, textures, transforms);
    EXPECT_EQ(params.textures[MaterialParams::kColorMap], &a);
    EXPECT_EQ(params.textures[MaterialParams::kLightMap], &keep);
    EXPECT_EQ(params.textures[MaterialParams::kNormalMap], &b);
    EXPECT_EQ(params.textures[MaterialParams::kWarpMap], &c);
    EXPECT_EQ(params.transforms[MaterialParams::kBlendTransform], &blend);
    EXPECT_EQ(params.transforms[MaterialParams::kAlphaTransform], nullptr);
    EXPECT_EQ(params.transforms[MaterialParams::kDetailTransform], &detail);
}

TEST(TextureTransformState, UpdateTransformAnimatesCoordinates)
{
    const float pi = std::numbers::pi_v<float>;
    struct Case {
        const char* what;
        float rotation, panU, panV, tileU, tileV, time;
        bool fromBase;
        float u, v, expectU, expectV;
    } cases[] = {
        {"rotation about the centre", 1.0f, 0, 0, 1, 1, pi / 2, false, 1.0f, 0.5f, 0.5f, 1.0f},
        {"scroll", 0, 0.5f, 0, 1, 1, 2.0f, false, 0.25f, 0.25f, 1.25f, 0.25f},
        {"tiling", 0, 0, 0, 2, 4, 1.0f, false, 0.5f, 0.5f, 1.0f, 2.0f},
        {"still", 0, 0, 0, 1, 1, 5.0f, false, 0.3f, 0.7f, 0.3f, 0.7f},
        // The base matrix comes first, then the scroll.
        {"base then scroll", 0, 1.0f, 0, 1, 1, 1.0f, true, 0.5f, 0.0f, 2.5f, 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TextureTransformState stage(0);
        stage.transformSource = TextureTransformState::kSourceOwn;
        stage.rotation = c.rotation;
        stage.pan[0] = c.panU;
        stage.pan[1] = c.panV;
        stage.tile[0] = c.tileU;
        stage.tile[1] = c.tileV;
        if (c.fromBase) {
            stage.transformOptions = TextureTransformState::kFromBaseMatrix;
            stage.baseMatrix = Matrix4::MakeUniformScale(3.0f);
        }
        stage.UpdateTransform(c.time);
        const auto [u, v] = Map(stage, c.u, c.v);
        EXPECT_NEAR(u, c.expectU, 1e-5f);
        EXPECT_NEAR(v, c.expectV, 1e-5f);
    }

    // Without a source the matrix stays as it was.
    TextureTransformState none(0);
    none.pan[0] = 1.0f;
    none.currentMatrix = Matrix4::MakeUniformScale(3.0f);
    none.UpdateTransform(1.0f);
    EXPECT_EQ(none.currentMatrix(0, 0), 3.0f);
}

TEST(Material, CopiesCarryEveryPassAndTheReferenceCount)
{
    Material source;
    source.flags = Material::kWater;
    source.passCount = 2;
    source.referenceCount = 5;
    source.passes[1].stageCount = 3;
    source.passes[1].stages[2].colorOp = 7;
    source.passes[1].bindings[2].kind = TextureBinding::kFrameBuffer;
    source.passes[1].renderState.SetBlend(1);
    source.passes[1].vertexProgram = 4;
    source.passes[1].flags = MaterialPass::kTargetSecondExtra;
    Material copy;
    copy.CopyFrom(source);
    EXPECT_EQ(copy.flags, Material::kWater);
    EXPECT_EQ(copy.passCount, 2);
    EXPECT_EQ(copy.referenceCount, 5);
    const MaterialPass& pass = copy.passes[1];
    EXPECT_EQ(pass.stageCount, 3);
    EXPECT_EQ(pass.stages[2].colorOp, 7);
    EXPECT_EQ(pass.bindings[2].kind, TextureBinding::kFrameBuffer);
    EXPECT_EQ(pass.renderState.blendMode, 1);
    EXPECT_EQ(pass.vertexProgram, 4u);
    // pixelProgram was never set on the source, so the copy carries the kNoProgram default.
    EXPECT_EQ(pass.pixelProgram, MaterialPass::kNoProgram);
    EXPECT_EQ(pass.flags, MaterialPass::kTargetSecondExtra);
}

}  // namespace
