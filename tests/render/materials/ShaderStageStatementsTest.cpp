/*
 * Tests the per-stage statements of a pass: texop, texgen, coordindex, texenv, tile, rot, pan,
 * mat, xform, map, vshader, fshader, fx and target. Stage slots are filled in the order keys are
 * first named, so tests find a key's slot with SlotOf instead of assuming slot equals key. After a
 * texop, the parser appends a disabled stage keyed one higher to end the list. Most tests are
 * tables parsed in a fresh system each time; a trailing blend statement, where present, shows
 * whether reading went on past the statement under test.
 */
#include "ShaderScriptFixture.h"

#include "render/materials/Texture.h"

#include <functional>

namespace {

// The slot of a stage key in a pass, -1 when absent.
int SlotOf(const MaterialPass& pass, int key)
{
    // Scans only the first stageCount slots, so unused slots are never matched.
    for (int i = 0; i < pass.stageCount; i++)
        if (pass.stages[i].stage == key)
            return i;
    return -1;
}

// Expected operation values: modulate 5, addsigned2x 9, diffuse alone 3 and color alone 4;
// disabled is 1. Expected argument values: previous 1 and color 3. The .a and .alpha suffixes set
// only the alpha side, leaving color disabled. An unknown argument or operation sets nothing, yet
// the following blend add is still applied.
TEST_F(ShaderScriptTest, TexOpValues)
{
    struct Case {
        const char* statements;
        int key;
        int colorOp, colorArg, alphaOp, alphaArg;
        uint8_t blend;  // shows where reading went on
    };
    const Case cases[] = {
        {"texop[1] = texture modulate previous", 1, 5, 1, 1, 0, 0},
        {"texop[1].a = texture blend add", 1, 1, 0, 2, 0, 2},
        {"texop[0].alpha = texture addsigned2x color", 0, 1, 0, 9, 3, 0},
        {"texop[0] = texture modulate bogus blend add", 0, 1, 0, 1, 0, 2},
        {"texop [0] = disable", 0, 1, 0, 1, 0, 0},
        {"texop[0]=diffuse", 0, 3, 0, 1, 0, 0},
        {"texop[0] = color", 0, 4, 0, 1, 0, 0},
        {"texop[0] = sparkle blend add", 0, 1, 0, 1, 0, 2},
    };
    for (const Case& c : cases) {
        system.reset();
        ASSERT_TRUE(Parse(std::string("shader m { pass { ") + c.statements + " } }")) << c.statements;
        const MaterialPass& pass = Pass0("m");
        const int slot = SlotOf(pass, c.key);
        ASSERT_GE(slot, 0) << c.statements;
        const TextureTransformState& stage = pass.stages[slot];
        EXPECT_EQ(stage.colorOp, c.colorOp) << c.statements;
        EXPECT_EQ(stage.colorArg, c.colorArg) << c.statements;
        EXPECT_EQ(stage.alphaOp, c.alphaOp) << c.statements;
        EXPECT_EQ(stage.alphaArg, c.alphaArg) << c.statements;
        EXPECT_EQ(pass.renderState.blendMode, c.blend) << c.statements;
    }
}

TEST_F(ShaderScriptTest, StageListsEndInADisabledStage)
{
    ASSERT_TRUE(Parse("shader two { pass { texop[0] = texture modulate diffuse texop[1] = texture modulate previous } }\n"
                      "shader reversed { pass { texop[1] = diffuse texop[0] = diffuse } }\n"
                      "shader alpha { pass { texop[0].a = texture modulate diffuse } }\n"
                      "shader off { pass { texop[0] = disable } }\n"));
    const MaterialPass& two = Pass0("two");
    // Two texops yield three slots; the closing one has key 2, both operations disabled and
    // coordinates 3.
    ASSERT_EQ(two.stageCount, 3);
    EXPECT_EQ(two.stages[2].stage, 2);
    EXPECT_EQ(two.stages[2].colorOp, 1);
    EXPECT_EQ(two.stages[2].alphaOp, 1);
    EXPECT_EQ(two.stages[2].coordinates, 3);
    // Named 1 before 0: key 0 + 1 exists, so stage 1 itself is disabled.
    const MaterialPass& reversed = Pass0("reversed");
    ASSERT_EQ(reversed.stageCount, 2);
    EXPECT_EQ(reversed.stages[0].stage, 1);
    EXPECT_EQ(reversed.stages[0].colorOp, 1);
    EXPECT_EQ(reversed.stages[1].colorOp, 3);
    // Only the alpha operation was on: the new stage is disabled all the same.
    const MaterialPass& alpha = Pass0("alpha");
    ASSERT_EQ(alpha.stageCount, 2);
    EXPECT_EQ(alpha.stages[1].stage, 1);
    EXPECT_EQ(alpha.stages[1].alphaOp, 1);
    // An explicitly disabled texop gets no closing stage after it, so off has a single slot.
    EXPECT_EQ(Pass0("off").stageCount, 1);
}

// A key too large for int is clamped to 2147483647 and followed by a disabled stage. The key -5 is
// kept and closed by key -4, one higher.
TEST_F(ShaderScriptTest, ExtremeStageKeys)
{
    ASSERT_TRUE(Parse("shader high { pass { texop[99999999999] = diffuse } }\n"
                      "shader low { pass { texop[-5] = diffuse } }"));
    const MaterialPass& high = Pass0("high");
    ASSERT_EQ(high.stageCount, 2);
    EXPECT_EQ(high.stages[0].stage, 2147483647);
    EXPECT_EQ(high.stages[1].colorOp, 1);
    const MaterialPass& low = Pass0("low");
    ASSERT_EQ(low.stageCount, 2);
    EXPECT_EQ(low.stages[1].stage, -4);
}

// Nine keys each get a texop and a $lightmap map (kind 3), but only eight slots exist. The ninth
// key's statements are dropped, keys 0 to 7 fill every slot with no room for a closing stage, and
// the blend after them is still read.
TEST_F(ShaderScriptTest, NinthStageKeyDropsItsStatement)
{
    std::string statements;
    for (int key = 0; key < 9; key++)
        statements += "texop[" + std::to_string(key) + "] = diffuse map[" + std::to_string(key) + "] = $lightmap ";
    ASSERT_TRUE(Parse("shader wide { pass { " + statements + "blend add } }"));
    const MaterialPass& pass = Pass0("wide");
    ASSERT_EQ(pass.stageCount, 8);
    for (int slot = 0; slot < 8; slot++) {
        EXPECT_EQ(pass.stages[slot].stage, slot);
        EXPECT_EQ(pass.stages[slot].colorOp, 3);
        EXPECT_EQ(pass.bindings[slot].kind, 3u);
    }
    EXPECT_EQ(pass.renderState.blendMode, 2);
}

// Each case follows the prefix vshader = fixedntu texop[0] = diffuse. With fixed-function
// programs, texgen ORs its generator into coordinates and sets transformFlags 4. coordindex
// replaces the starting set 1 rather than ORing with it, so 2 after position gives 64 | 2 = 66.
// tile, rot and pan at identity values change nothing; other values set transformFlags 3 and
// transformSource 2. The eight mat numbers fill the first eight matrix elements in order and set
// transformOptions 1.
TEST_F(ShaderScriptTest, CoordinateAndAnimationStatements)
{
    struct Case {
        const char* statements;
        std::function<void(TextureTransformState&)> expect;
        uint8_t blend;
    };
    // Fixed-function programs keep the transform flags; the key-0 stage
    // starts with coordinate set 1.
    const Case cases[] = {
        {"texgen[0] = reflect normal map[0] = $colormap",
         [](TextureTransformState& s) { s.coordinates = 1 | 128 | 32; s.transformFlags = 4; }, 0},
        {"texgen[0] = worldspace blend add", [](TextureTransformState& s) { s.coordinates = 1 | 8; s.transformFlags = 4; }, 2},
        // A statement with no generator sets nothing; the next one does.
        {"texgen[0] = texgen[0] = normal",
         [](TextureTransformState& s) { s.coordinates = 1 | 32; s.transformFlags = 4; }, 0},
        {"coordindex[0] = 13", [](TextureTransformState& s) { s.coordinates = 5; }, 0},
        {"texgen[0] = position coordIndex[0] = 2",
         [](TextureTransformState& s) { s.coordinates = 64 | 2; s.transformFlags = 4; }, 0},
        {"texenv[0] = clamp bilinear_nomips blend add", [](TextureTransformState& s) { s.address = 2; s.filter = 2; }, 2},
        {"texenv[0] = point wrap mirror", [](TextureTransformState& s) { s.address = 3; s.filter = 1; }, 0},
        {"tile[0] = 1 1", [](TextureTransformState&) {}, 0},
        {"tile[0] = 2 4", [](TextureTransformState& s) {
             s.tile[0] = 2; s.tile[1] = 4; s.transformFlags = 3; s.transformSource = 2; }, 0},
        // The next statement's keyword is read as the second number.
        {"tile[0] = 2 blend add", [](TextureTransformState& s) {
             s.tile[0] = 2; s.tile[1] = 0; s.transformFlags = 3; s.transformSource = 2; }, 0},
        {"rot[0] = 0", [](TextureTransformState&) {}, 0},
        {"rot[0] = 1.5", [](TextureTransformState& s) { s.rotation = 1.5f; s.transformFlags = 3; s.transformSource = 2; }, 0},
        {"pan[0] = 0 0", [](TextureTransformState&) {}, 0},
        {"pan[0] = 0 -0.25", [](TextureTransformState& s) {
             s.pan[1] = -0.25f; s.transformFlags = 3; s.transformSource = 2; }, 0},
        {"mat[0] = 2 0 0 0.5 0 3 0 0.25", [](TextureTransformState& s) {
             s.baseMatrix.Data()[0] = 2; s.baseMatrix.Data()[3] = 0.5f; s.baseMatrix.Data()[5] = 3; s.baseMatrix.Data()[7] = 0.25f;
             s.transformFlags = 3; s.transformSource = 2; s.transformOptions = 1; }, 0},
        {"xform[0] = $alphaxform", [](TextureTransformState& s) { s.transformSource = 4; s.transformFlags = 3; }, 0},
        {"xform[0] = $blendxform", [](TextureTransformState& s) { s.transformSource = 3; s.transformFlags = 3; }, 0},
        {"xform[0] = $detailxform", [](TextureTransformState& s) { s.transformSource = 5; s.transformFlags = 3; }, 0},
        {"xform[0] = $identity", [](TextureTransformState& s) { s.transformSource = 1; }, 0},
        {"xform[0] = $proj", [](TextureTransformState& s) { s.transformFlags = 0x20; }, 0},
        {"rot[0] = 1 xform[0] = $none", [](TextureTransformState& s) { s.rotation = 1; s.transformFlags = 1; }, 0},
        {"xform[0] = $sideways", [](TextureTransformState&) {}, 0},
    };
    for (const Case& c : cases) {
        system.reset();
        ASSERT_TRUE(Parse(std::string("shader m { pass { vshader = fixedntu texop[0] = diffuse ") + c.statements +
                          " } }"))
            << c.statements;
        const MaterialPass& pass = Pass0("m");
        ASSERT_EQ(pass.vertexProgram, system->fixedNTU);
        // The expected stage starts as the prefix leaves it: key 0, diffuse (3), alpha disabled,
        // coordinate set 1.
        TextureTransformState expected(0);
        expected.colorOp = 3;
        expected.alphaOp = 1;
        expected.coordinates = 1;
        c.expect(expected);
        const TextureTransformState& got = pass.stages[0];
        EXPECT_EQ(got.stage, 0) << c.statements;
        EXPECT_EQ(got.coordinates, expected.coordinates) << c.statements;
        EXPECT_EQ(got.transformFlags, expected.transformFlags) << c.statements;
        EXPECT_EQ(got.transformSource, expected.transformSource) << c.statements;
        EXPECT_EQ(got.transformOptions, expected.transformOptions) << c.statements;
        EXPECT_EQ(got.address, expected.address) << c.statements;
        EXPECT_EQ(got.filter, expected.filter) << c.statements;
        EXPECT_EQ(got.tile[0], expected.tile[0]) << c.statements;
        EXPECT_EQ(got.tile[1], expected.tile[1]) << c.statements;
        EXPECT_EQ(got.pan[0], expected.pan[0]) << c.statements;
        EXPECT_EQ(got.pan[1], expected.pan[1]) << c.statements;
        EXPECT_EQ(got.rotation, expected.rotation) << c.statements;
        for (int i = 0; i < 16; i++)
            EXPECT_EQ(got.baseMatrix.Data()[i], expected.baseMatrix.Data()[i]) << c.statements << " element " << i;
        EXPECT_EQ(pass.renderState.blendMode, c.blend) << c.statements;
    }
}

// Each block ends with a statement whose value is missing. The parser must stop at the closing
// brace rather than consume it, so m still registers and next follows. The last check shows that
// tile with one number leaves the second at 1.
TEST_F(ShaderScriptTest, ValuesMissingAtTheEndOfABlockLeaveItsBraces)
{
    const char* const blocks[] = {
        "pass { texgen[0] = reflect }",
        "pass { texenv[0] = clamp }",
        "pass { tile[0] = 2 }",
        "pass { texop[0] = texture modulate }",
        "pass { map[0] = }",
        "pass { blend }",
        "pass { alpharef }",
        "pass { } setflag",
        "pass { texop }",
        "pass { texop[0] }",
        "pass { tile[0] = }",
        "pass { target }",
    };
    for (const char* block : blocks) {
        system.reset();
        EXPECT_TRUE(Parse(std::string("shader m { ") + block + " }\nshader next { pass { } }")) << block;
        EXPECT_NE(Find("m"), nullptr) << block;
        EXPECT_NE(Find("next"), nullptr) << block;
    }
    system.reset();
    ASSERT_TRUE(Parse("shader m { pass { tile[0] = 2 } }"));
    EXPECT_EQ(Pass0("m").stages[0].tile[1], 1.0f);
}

// Without vshader = fixedntu the pass keeps its default program. texgen reflect still ORs 128 into
// coordinates, but transformFlags 4 is not kept, so stage 0 has only $proj's 0x20 and stage 1 has
// none.
TEST_F(ShaderScriptTest, ProgrammablePassesDropTheLowTransformFlags)
{
    ASSERT_TRUE(Parse("shader prog { pass { texgen[0] = reflect xform[0] = $proj texgen[1] = normal } }"));
    const MaterialPass& pass = Pass0("prog");
    EXPECT_EQ(pass.stages[0].transformFlags, 0x20);
    EXPECT_EQ(pass.stages[0].coordinates, 1 | 128);
    EXPECT_EQ(pass.stages[1].transformFlags, 0);
}

// $ names other than the built-in textures bind a kind without a texture, and unknown $ names give
// kind 0. The built-ins and a missing file give kind 1 with a texture; the missing file falls back
// to notex. A map alone creates its stage without a closing one, so stageCount is 1.
TEST_F(ShaderScriptTest, MapBindings)
{
    struct Case {
        const char* value;
        uint32_t kind;
        std::function<Texture*(MaterialSystem&)> texture;
    };
    const auto none = [](MaterialSystem&) -> Texture* { return nullptr; };
    const Case cases[] = {
        {"$colormap", 2, none},
        {"$lightmap", 3, none},
        {"$warpmap", 12, none},
        {"$fbtex", 13, none},
        {"$fbtex1", 14, none},
        {"$fbtex2", 15, none},
        {"$notex", 1, [](MaterialSystem& s) { return s.notex; }},
        {"$normcubemap", 1, [](MaterialSystem& s) { return s.normcube; }},
        {"$attenmap", 1, [](MaterialSystem& s) { return s.atten; }},
        {"$unheard", 0, none},
        {"missing/texture", 1, [](MaterialSystem& s) { return s.notex; }},
    };
    for (const Case& c : cases) {
        system.reset();
        ASSERT_TRUE(Parse(std::string("shader m { pass { map[0] = ") + c.value + " } }")) << c.value;
        const MaterialPass& pass = Pass0("m");
        EXPECT_EQ(pass.stageCount, 1) << c.value;
        EXPECT_EQ(pass.bindings[0].kind, c.kind) << c.value;
        EXPECT_EQ(pass.bindings[0].texture, c.texture(*system)) << c.value;
    }
}

// Names are lower-cased and found under textures/, so Walls/Brick becomes walls/brick. A name
// containing dudv gets kDudv. sky_cube_dudv, which also contains cube, is loaded as a cube map
// from its .dds file without kDudv.
TEST_F(ShaderScriptTest, MapLoadsTextureFilesByKind)
{
    Write("textures/walls/brick.tga", "brick");
    Write("textures/water_dudv.tga", "dudv");
    Write("textures/sky_cube_dudv.dds", "cube");
    ASSERT_TRUE(Parse("shader m { pass { map[0] = Walls/Brick map[1] = water_dudv map[2] = sky_cube_dudv } }"));
    const MaterialPass& pass = Pass0("m");
    Texture* brick = pass.bindings[0].texture;
    ASSERT_NE(brick, nullptr);
    EXPECT_NE(brick, system->notex);
    EXPECT_EQ(brick, system->FindTexture(String("walls/brick")));
    EXPECT_EQ(brick->flags & Texture::kDudv, 0u);
    Texture* dudv = pass.bindings[1].texture;
    ASSERT_NE(dudv, nullptr);
    EXPECT_NE(dudv->flags & Texture::kDudv, 0u);
    // "cube" wins over "dudv": loaded as a cube map under its exact name.
    Texture* cube = pass.bindings[2].texture;
    ASSERT_NE(cube, nullptr);
    EXPECT_EQ(cube->format, Texture::kCubeMap);
    EXPECT_EQ(cube->flags & Texture::kDudv, 0u);
}

// vshader reads a .vso file and fshader a .pso file from shaders/. def 332, 3c reaches
// CreateShader as "2 233,53" after the program text. fshader null or 0 leaves no pixel program,
// TU2 selects the built-in tu2 regardless of case, and unknown names leave no program.
TEST_F(ShaderScriptTest, VertexAndPixelPrograms)
{
    Write("shaders/water.vso", "WATER VS");
    Write("shaders/glow.pso", "GLOW PS");
    Start();
    ASSERT_TRUE(Parse("shader water { pass { vshader = water def 332, 3c fshader = glow } }\n"
                      "shader plain { pass { vshader = water fshader = null } }\n"
                      "shader zero { pass { vshader = TU2 fshader = 0 } }\n"
                      "shader gone { pass { vshader = nowhere def tu2 fshader = nothing } }\n"
                      "shader offered { pass { texop vshader = fixedpos } }\n"));
    const MaterialPass& water = Pass0("water");
    EXPECT_EQ(device.ProgramText(water.vertexProgram), "WATER VS");
    EXPECT_EQ(device.ProgramText(water.pixelProgram), "GLOW PS");
    const std::vector<std::string> created = device.Log().Args("CreateShader");
    bool sawTwoStreams = false;
    for (const std::string& args : created)
        sawTwoStreams |= args.find("WATER VS 2 233,53") != std::string::npos;
    EXPECT_TRUE(sawTwoStreams);

    const MaterialPass& plain = Pass0("plain");
    EXPECT_EQ(device.ProgramText(plain.vertexProgram), "WATER VS");
    EXPECT_EQ(plain.pixelProgram, MaterialPass::kNoProgram);
    EXPECT_EQ(Pass0("zero").vertexProgram, system->tu2);
    EXPECT_EQ(Pass0("zero").pixelProgram, MaterialPass::kNoProgram);
    EXPECT_EQ(Pass0("gone").vertexProgram, MaterialPass::kNoProgram);
    EXPECT_EQ(Pass0("gone").pixelProgram, MaterialPass::kNoProgram);
    // "texop" without its brackets is dropped and its last word read,
    // "vshader", is still taken as a statement.
    EXPECT_EQ(Pass0("offered").vertexProgram, system->fixedPos);
}

// fx matches a technique ignoring case, so glowtech finds GlowTech. The technique's vs and ps
// become the pass's programs, and one with no ps leaves no pixel program.
TEST_F(ShaderScriptTest, EffectTechniquesGiveThePassItsPrograms)
{
    Write("shaders/effects/glow.fxo", "FXTEXT\n"
                                      "technique GlowTech\n"
                                      "pass p0 vs GLOW_VS ps GLOW_PS\n"
                                      "technique HalfTech\n"
                                      "pass p0 vs HALF_VS\n");
    Write("shaders/scripts/default.shader", "shader glowing { pass { fx = glowtech def 3c } }\n"
                                            "shader half { pass { fx = halftech } }\n"
                                            "shader absent { pass { fx = nosuchtech } }\n");
    Start();
    const MaterialPass& glowing = Pass0("glowing");
    EXPECT_EQ(device.ProgramText(glowing.vertexProgram), "GLOW_VS");
    EXPECT_EQ(device.ProgramText(glowing.pixelProgram), "GLOW_PS");
    const MaterialPass& half = Pass0("half");
    EXPECT_EQ(device.ProgramText(half.vertexProgram), "HALF_VS");
    EXPECT_EQ(half.pixelProgram, MaterialPass::kNoProgram);
    // Not found: the statement succeeds and the programs stay as they were.
    EXPECT_EQ(Pass0("absent").vertexProgram, system->ntu);
}

TEST_F(ShaderScriptTest, RenderTargets)
{
    struct Case {
        const char* statements;
        uint32_t flags;
        uint8_t blend;
    };
    // $fb, $fbtex1 and $fbtex2 set the matching pass flags. $screen sets no flag but the blend
    // after it still applies, while a target with no "=" leaves the following blend add without
    // effect.
    const Case cases[] = {
        {"target = $fb", MaterialPass::kTargetFrameBuffer, 0},
        {"target = $fbtex1", MaterialPass::kTargetFirstExtra, 0},
        {"target = $fbtex2 blend add", MaterialPass::kTargetSecondExtra, 2},
        {"target = $screen blend add", 0, 2},
        {"target blend add", 0, 0},
    };
    for (const Case& c : cases) {
        system.reset();
        ASSERT_TRUE(Parse(std::string("shader m { pass { ") + c.statements + " } }")) << c.statements;
        EXPECT_EQ(Pass0("m").flags, c.flags) << c.statements;
        EXPECT_EQ(Pass0("m").renderState.blendMode, c.blend) << c.statements;
    }
}

} // namespace
