/*
 * Checks the device entry points with no device factory installed, the Renderer's starting state,
 * the name tables that turn state numbers into text, and RenderStateChanges, which prints one
 * tab-indented line for each field that differs from a default RenderState.
 */
#include "render/device/RenderDevice.h"
#include "render/device/RenderNames.h"
#include "render/device/RenderState.h"
#include "render/device/RenderStateDump.h"
#include "render/Renderer.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(RenderDevice, NoKindIsAvailable)
{
    // Without a factory every kind, whether negative, zero or large, gives null;
    // ReleaseRenderDevice must accept null.
    for (int kind : {-1, 0, 1, 2, 6, 1000})
        EXPECT_EQ(CreateRenderDevice(kind), nullptr) << kind;
    ReleaseRenderDevice(nullptr);
}

TEST(Renderer, StartsWithShadowsOnlyAndNoCamera)
{
    Renderer renderer;
    EXPECT_EQ(renderer.options, Renderer::kShadows);
    EXPECT_EQ(renderer.secondOption, 0);
    EXPECT_EQ(renderer.GetCamera(), nullptr);
    EXPECT_EQ(renderer.GetDevice(), nullptr);
}

// Each table from its first to its last name, and the values around it:
// one past the end and every negative one name "ERR".
TEST(RenderNames, TablesNameTheirRangeAndNothingElse)
{
    // Each entry gives a name function, the names of its first and last index, and its table size.
    struct Table {
        const char* (*name)(int);
        const char* first;
        const char* last;
        int count;
    } tables[] = {
        {CompareFunctionName, "never", "always", 8}, {BlendModeName, "none", "modulate2x", 12},
        {StencilOpName, "keep", "decr", 8},          {FillModeName, "solid", "points", 3},
        {CullModeName, "none", "cw", 3},
    };
    for (const Table& t : tables) {
        EXPECT_STREQ(t.name(0), t.first);
        EXPECT_STREQ(t.name(t.count - 1), t.last);
        // The size itself, small negatives, INT_MIN written as -2147483647 - 1 because 2147483648
        // does not fit an int literal, and 255.
        for (int outside : {t.count, -1, -128, -2147483647 - 1, 255})
            EXPECT_STREQ(t.name(outside), "ERR") << t.first << " " << outside;
    }
    // Middle entries, spot-checked.
    EXPECT_STREQ(CompareFunctionName(3), "lessequal");
    EXPECT_STREQ(BlendModeName(9), "desttranslucent");
    EXPECT_STREQ(StencilOpName(3), "incrsat");
}

TEST(RenderStateDump, DefaultBlockPrintsNothing)
{
    // A default block differs in nothing, so nothing is printed.
    EXPECT_EQ(RenderStateChanges(RenderState()), "");
}

// One line per changed field, in the block's order; colour and alpha write
// share one line.
TEST(RenderStateDump, ChangedFieldsPrintInOrder)
{
    RenderState s;
    // Depth write stays set while depth test is cleared, so only "SetDepthTest: 0" prints for the
    // two; colour and alpha write together give "RGB:1 A:1".
    s.switches = RenderState::kDepthWrite | RenderState::kColorWrite | RenderState::kStencilTest |
                 RenderState::kAlphaTest | RenderState::kLighting | RenderState::kAlphaWrite;
    // Replacing moreSwitches drops the default normalise bit, hence "SetNormalizeNormals: 0".
    s.moreSwitches = RenderState::kSpecular;
    s.depthFunc = RenderState::kGreater;
    s.stencilFailOp = 2;
    s.stencilDepthFailOp = 7;
    // Index 9 lies past the 8 stencil ops, so it prints as ERR.
    s.stencilPassOp = 9;
    s.alphaFunc = RenderState::kNotEqual;
    s.alphaRef = 128;
    s.blendMode = 2;
    s.fillMode = 1;
    s.cullMode = 2;
    // Colours print as eight lower-case hex digits with leading zeros kept.
    s.constColor = 0x80FF0001;
    s.ambientColor = 0x00ABCDEF;
    EXPECT_EQ(RenderStateChanges(s), "\t\tSetDepthFunc greater\n"
                                     "\t\tSetDepthTest: 0\n"
                                     "\t\tSetStencilTest: 1\n"
                                     "\t\tSetStencilFailOp: replace\n"
                                     "\t\tSetStencilZFailOp: decr\n"
                                     "\t\tSetStencilPassOp: ERR\n"
                                     "\t\tSetAlphaFunc: notequal\n"
                                     "\t\tSetAlphaTest: 1\n"
                                     "\t\tSetAlphaRef: 128\n"
                                     "\t\tSetLighting: 1\n"
                                     "\t\tSetNormalizeNormals: 0\n"
                                     "\t\tSetSpecularEnable: 1\n"
                                     "\t\tSetBlendMode: add\n"
                                     "\t\tSetFillMode: lines\n"
                                     "\t\tSetCullMode: cw\n"
                                     "\t\tSetConstColor: 80ff0001\n"
                                     "\t\tSetColorWrite: RGB:1 A:1\n"
                                     "\t\tSetAmbientColor: 00abcdef\n");
    // Dump with null as its second argument is only required to return.
    RenderState::Dump(s, nullptr);
}

TEST(RenderStateDump, ColourWriteLineShowsBothBits)
{
    RenderState s;
    // Depth test and write match the defaults but colour write is now cleared, so the shared
    // colour line alone prints, with both bits 0.
    s.switches = RenderState::kDepthTest | RenderState::kDepthWrite;
    EXPECT_EQ(RenderStateChanges(s), "\t\tSetColorWrite: RGB:0 A:0\n");
}

} // namespace
