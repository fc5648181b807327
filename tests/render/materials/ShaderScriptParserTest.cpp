/*
 * Exercises ShaderScriptParser through the ShaderScriptTest fixture. Parse tokenizes script text
 * with the started material system as owner, and Find and Pass0 then read the registered
 * materials. The tests cover which same-named block wins, a new pass's defaults, copying a
 * material or the previous pass, the four-pass limit, how failing statements and unterminated text
 * stop parsing, setflag, the render-state statements, and loading script files by path. Tests that
 * loop reset the system first, so every case parses over a freshly initialised one.
 */
#include "ShaderScriptFixture.h"

#include <functional>

namespace {

TEST_F(ShaderScriptTest, FirstBlockTheDeviceMeetsWinsAndLaterOnesAddReferences)
{
    // Class 4 does not meet <nv30>, so the first water block is skipped and the second registers
    // water with blend alpha (1). The third block only looks the name up, adding the one reference
    // counted below. glass shows that spaces inside the angle brackets are accepted and that <
    // r200 > is met by class 4.
    device.hwClass = 4;
    ASSERT_TRUE(Parse("shader <nv30> water { pass { blend add } }\n"
                      "shader water { pass { blend alpha } }\n"
                      "shader water { pass { blend filter } }\n"
                      "shader < r200 > glass { pass { blend subtract } }\n"));
    Material* water = Find("water");
    ASSERT_NE(water, nullptr);
    EXPECT_EQ(water->passCount, 1);
    EXPECT_EQ(water->passes[0].renderState.blendMode, 1);
    EXPECT_EQ(water->referenceCount, 1);  // the third block looked it up
    EXPECT_EQ(Pass0("glass").renderState.blendMode, 7);
}

// With ntu.vso present, an empty pass has no stages, every stage slot keyed -1 with both
// operations disabled (1), the ntu vertex program and no pixel program.
TEST_F(ShaderScriptTest, NewPassDisablesEveryStageAndTakesTheDefaultPrograms)
{
    Write("shaders/ntu.vso", "NTU PROGRAM");
    Start();
    ASSERT_NE(system->ntu, MaterialSystem::kNoProgram);
    ASSERT_TRUE(Parse("shader plain { pass { } }"));
    const MaterialPass& pass = Pass0("plain");
    EXPECT_EQ(Find("plain")->passCount, 1);
    EXPECT_EQ(pass.stageCount, 0);
    for (const TextureTransformState& stage : pass.stages) {
        EXPECT_EQ(stage.stage, -1);
        EXPECT_EQ(stage.colorOp, 1);
        EXPECT_EQ(stage.alphaOp, 1);
    }
    EXPECT_EQ(pass.vertexProgram, system->ntu);
    EXPECT_EQ(pass.pixelProgram, MaterialPass::kNoProgram);
}

// derived starts as a copy of base, and its pass blocks edit base's passes in place. Pass 0 keeps
// base's texop (5) and only loses depth write, and pass 1 keeps blend add. The third block still
// fills passes[2] with blend filter (4), yet passCount stays at the copied 2. orphan copies an
// unknown name and is not registered, but parsing goes on to after.
TEST_F(ShaderScriptTest, CopiedMaterialIsEditedInPlaceAndKeepsItsPassCount)
{
    ASSERT_TRUE(Parse("shader base { pass { texop[0] = texture modulate diffuse } pass { blend add } }\n"
                      "shader derived copy base { pass { depthwrite false } pass { } pass { blend filter } }\n"
                      "shader orphan copy nothing { pass { } }\n"
                      "shader after { pass { } }\n"));
    Material* derived = Find("derived");
    ASSERT_NE(derived, nullptr);
    EXPECT_EQ(derived->passCount, 2);
    const MaterialPass& first = derived->passes[0];
    EXPECT_EQ(first.stages[0].colorOp, 5);  // no stage defaults over the copy
    EXPECT_EQ(first.renderState.switches & RenderState::kDepthWrite, 0);
    EXPECT_EQ(derived->passes[1].renderState.blendMode, 2);
    EXPECT_EQ(derived->passes[2].renderState.blendMode, 4);
    // The base itself is untouched.
    EXPECT_NE(Pass0("base").renderState.switches & RenderState::kDepthWrite, 0);
    EXPECT_EQ(Find("orphan"), nullptr);
    EXPECT_NE(Find("after"), nullptr);
}

// copy previous duplicates pass 0 into pass 1, including blend add and the diffuse texop (3),
// before the block's own statement turns depth testing off for pass 1 only.
TEST_F(ShaderScriptTest, CopyPreviousPass)
{
    ASSERT_TRUE(Parse("shader two { pass { blend add texop[0] = diffuse } pass copy previous { depthtest false } }\n"
                      "shader first { pass copy previous { } }\n"));
    Material* two = Find("two");
    ASSERT_NE(two, nullptr);
    EXPECT_EQ(two->passCount, 2);
    EXPECT_EQ(two->passes[1].renderState.blendMode, 2);
    EXPECT_EQ(two->passes[1].stages[0].colorOp, 3);
    EXPECT_EQ(two->passes[1].renderState.switches & RenderState::kDepthTest, 0);
    EXPECT_NE(two->passes[0].renderState.switches & RenderState::kDepthTest, 0);
    // On the first pass the request is refused and the pass stays as built.
    const MaterialPass& first = Pass0("first");
    EXPECT_EQ(first.vertexProgram, MaterialPass::kNoProgram);
    EXPECT_EQ(first.stages[1].stage, 0);
}

// The fifth and sixth pass blocks are read and discarded. Pass 3 keeps blend alpha and no stages,
// nothing from pass 5 reaches it, and the following shader still registers.
TEST_F(ShaderScriptTest, FifthPassIsReadAndDropped)
{
    ASSERT_TRUE(Parse("shader many { pass { } pass { } pass { } pass { blend alpha }"
                      " pass { blend add texop[0] = diffuse } pass copy previous { } }\n"
                      "shader next { pass { } }\n"));
    Material* many = Find("many");
    ASSERT_NE(many, nullptr);
    EXPECT_EQ(many->passCount, 4);
    EXPECT_EQ(many->passes[3].renderState.blendMode, 1);
    EXPECT_EQ(many->passes[3].stageCount, 0);
    EXPECT_NE(Find("next"), nullptr);
}

// Each failure sits in the middle shader. The shader finished before it stays registered, while
// the failing shader and every later one in the text are lost and Parse returns false. The color
// cases cover a missing parenthesis, a three-component list and a wrong closing bracket.
TEST_F(ShaderScriptTest, FailingStatementAbandonsItsBlockAndTheRestOfTheFile)
{
    const char* const failures[] = {
        "xform[0] = identity",
        "color = 1, 0, 0, 1",
        "color = ( 1, 0, 0 )",
        "color = ( 1, 0, 0, 1 ]",
    };
    for (const char* failure : failures) {
        system.reset();
        const std::string text =
            std::string("shader kept { pass { } }\nshader broken { pass { ") + failure + " } }\nshader lost { pass { } }";
        EXPECT_FALSE(Parse(text)) << failure;
        EXPECT_NE(Find("kept"), nullptr) << failure;
        EXPECT_EQ(Find("broken"), nullptr) << failure;
        EXPECT_EQ(Find("lost"), nullptr) << failure;
    }
}

TEST_F(ShaderScriptTest, TextEndingInsideABlockRegistersNothing)
{
    // Text that ends before the closing braces makes Parse fail and registers nothing.
    EXPECT_FALSE(Parse("shader open { pass { blend add"));
    EXPECT_EQ(Find("open"), nullptr);
    // A brace written against a word swallows the word: no name, no block.
    EXPECT_FALSE(Parse("shader x{ pass { blend add } }"));
    EXPECT_EQ(Find("x"), nullptr);
}

TEST_F(ShaderScriptTest, SetflagOrsKnownFlags)
{
    // Unknown flag names such as shiny are ignored; only warp and water are ORed in.
    ASSERT_TRUE(Parse("shader flagged { setflag warp setflag water setflag shiny pass { } }"));
    EXPECT_EQ(Find("flagged")->flags, Material::kWarp | Material::kWater);
}

// Each case parses one statement list in a fresh system. Every render-state field is compared with
// a default RenderState edited by the case's lambda, so an empty lambda asserts that nothing
// changed. Unknown values such as maybe or sometimes are ignored.
TEST_F(ShaderScriptTest, RenderStateStatements)
{
    struct Case {
        const char* statement;
        std::function<void(RenderState&)> expect;
    };
    // alpharef keeps the low byte of in-range values, so 300 gives 44, while -1 and the oversized
    // number give 255. Each color channel is its value times 255 cut to a byte, packed ARGB. For
    // example, 0.5 gives 0x7F, 2 gives 510 and wraps to 0xFE, and -1 gives -255 and wraps to 0x01.
    // A color without "=" changes nothing, but the blend after it is still read.
    const Case cases[] = {
        {"depthtest false", [](RenderState& s) { s.switches &= ~RenderState::kDepthTest; }},
        {"depthwrite 0", [](RenderState& s) { s.switches &= ~RenderState::kDepthWrite; }},
        {"colorwrite maybe", [](RenderState&) {}},
        {"alphawrite true", [](RenderState& s) { s.switches |= RenderState::kAlphaWrite; }},
        {"stenciltest 1", [](RenderState& s) { s.switches |= RenderState::kStencilTest; }},
        {"alphatest TRUE", [](RenderState& s) { s.switches |= RenderState::kAlphaTest; }},
        {"lighting true", [](RenderState& s) { s.switches |= RenderState::kLighting; }},
        {"specular true", [](RenderState& s) { s.moreSwitches |= RenderState::kSpecular; }},
        {"depthfunc greater", [](RenderState& s) { s.depthFunc = 4; }},
        {"depthfunc sometimes", [](RenderState&) {}},
        {"alphafunc notequal alpharef 300", [](RenderState& s) { s.alphaFunc = 5; s.alphaRef = 44; }},
        {"alpharef -1", [](RenderState& s) { s.alphaRef = 255; }},
        {"alpharef 99999999999999", [](RenderState& s) { s.alphaRef = 255; }},
        {"stencilfunc never stencilref 7 stencilmask 15",
         [](RenderState& s) { s.stencilFunc = 0; s.stencilRef = 7; s.stencilMask = 15; }},
        {"stencilfailop replace stencilzfailop incr stencilpassop invert",
         [](RenderState& s) { s.stencilFailOp = 2; s.stencilDepthFailOp = 6; s.stencilPassOp = 5; }},
        {"blend modulate2x cull cw fill lines", [](RenderState& s) { s.blendMode = 11; s.cullMode = 2; s.fillMode = 1; }},
        // "=" where the value belongs: the keyword is the weird value, and
        // the value becomes an unknown keyword.
        {"blend = add", [](RenderState&) {}},
        {"color = ( 1, 0.5, 0, 1 )", [](RenderState& s) { s.constColor = 0xFFFF7F00; }},
        {"color=(2,0,0,-1,)", [](RenderState& s) { s.constColor = 0x01FE0000; }},
        {"color ( 1, 1, 1, 1 ) blend add", [](RenderState& s) { s.blendMode = 2; }},
    };
    for (const Case& c : cases) {
        system.reset();
        ASSERT_TRUE(Parse(std::string("shader m { pass { ") + c.statement + " } }")) << c.statement;
        // A default RenderState plus the case's edits forms the expected value.
        RenderState expected;
        c.expect(expected);
        const RenderState& got = Pass0("m").renderState;
        EXPECT_EQ(got.switches, expected.switches) << c.statement;
        EXPECT_EQ(got.moreSwitches, expected.moreSwitches) << c.statement;
        EXPECT_EQ(got.depthFunc, expected.depthFunc) << c.statement;
        EXPECT_EQ(got.alphaFunc, expected.alphaFunc) << c.statement;
        EXPECT_EQ(got.alphaRef, expected.alphaRef) << c.statement;
        EXPECT_EQ(got.stencilFunc, expected.stencilFunc) << c.statement;
        EXPECT_EQ(got.stencilRef, expected.stencilRef) << c.statement;
        EXPECT_EQ(got.stencilMask, expected.stencilMask) << c.statement;
        EXPECT_EQ(got.stencilFailOp, expected.stencilFailOp) << c.statement;
        EXPECT_EQ(got.stencilDepthFailOp, expected.stencilDepthFailOp) << c.statement;
        EXPECT_EQ(got.stencilPassOp, expected.stencilPassOp) << c.statement;
        EXPECT_EQ(got.blendMode, expected.blendMode) << c.statement;
        EXPECT_EQ(got.cullMode, expected.cullMode) << c.statement;
        EXPECT_EQ(got.fillMode, expected.fillMode) << c.statement;
        EXPECT_EQ(got.constColor, expected.constColor) << c.statement;
    }
}

// Paths and keywords are written in mixed case, and the file has CRLF endings and a // comment
// line. "../Data/Shaders/Scripts" resolves to the tree's data/shaders/scripts. A missing file
// makes LoadFile return false, while an empty file returns true.
TEST_F(ShaderScriptTest, LoadFileReadsThroughTheFileSystem)
{
    Write("shaders/scripts/extra.shader", "// materials\r\nShader Loaded { Pass { Blend Add } }\r\n");
    Write("shaders/scripts/empty.shader", "");
    Start();
    Tokenizer tokenizer(system.get());
    EXPECT_FALSE(ShaderScriptParser::LoadFile(tokenizer, "../Data/Shaders/Scripts/missing.shader"));
    EXPECT_TRUE(ShaderScriptParser::LoadFile(tokenizer, "../Data/Shaders/Scripts/empty.shader"));
    // Init has read it already; the second block of that name only adds a reference.
    ASSERT_NE(Find("loaded"), nullptr);
    EXPECT_EQ(Pass0("loaded").renderState.blendMode, 2);
    EXPECT_TRUE(ShaderScriptParser::LoadFile(tokenizer, "../Data/Shaders/Scripts/extra.shader"));
    // Reloading extra.shader registers nothing new and leaves loaded with one added reference.
    EXPECT_EQ(Find("loaded")->referenceCount, 1);
}

} // namespace
