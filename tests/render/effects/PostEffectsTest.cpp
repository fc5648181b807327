/*
 * Drives the post-processing helpers against a recording device and reads back what they sent.
 * Shader constants are parsed out of the logged argument strings, and render states, targets and
 * viewports are read from the call log. The fixture wires a PostEffectTargets bundle to a dynamic
 * vertex ring, a material system and three textures. Two of those textures have distinct sizes, so
 * each bloom pass can be told apart by its viewport. The tests cover the Gaussian blur weights,
 * the blur and box offsets, the screen-quad vertices and the order of the bloom passes.
 */
#include "RecordingDevice.h"

#include "render/effects/DynamicVertexBuffer.h"
#include "render/effects/PostEffects.h"
#include "render/materials/MaterialSystem.h"
#include "render/materials/Texture.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

using Vec4 = std::array<float, 4>;

// The device logs constants with six significant digits.
constexpr float kLogged = 1e-6f;

// The constants of one kind a call set: register -> value.
std::map<int, Vec4> ConstantsOf(const DeviceCall& call)
{
    // The argument string is the first register, the register count, then four floats per
    // register; for example "7 2 0.1 0 0 0 0.2 0 0 0" gives register 7 = (0.1,0,0,0) and register
    // 8 = (0.2,0,0,0).
    std::istringstream in(call.args);
    int first = 0, count = 0;
    in >> first >> count;
    std::map<int, Vec4> out;
    for (int r = 0; r < count; r++)
        for (float& f : out[first + r])
            in >> f;
    return out;
}

class PostEffectsTest : public testing::Test {
protected:
    void SetUp() override
    {
        // Any device error becomes a test failure instead of passing silently.
        device.SetErrorHandler([](const std::string& e) { ADD_FAILURE() << e; });
        ASSERT_TRUE(ring.Create(&device));
        extra1.width = 256;
        extra1.height = 128;
        extra2.width = 512;
        extra2.height = 64;
        targets.device = &device;
        targets.materials = &materials;
        targets.ring = &ring;
        targets.frameBuffer = &frameBuffer;
        targets.extra1 = &extra1;
        targets.extra2 = &extra2;
        targets.bloomThreshold = 0.7f;
        targets.bloomScale = 1.0f;
        // Clearing after the ring is created leaves only the calls each test makes in the log.
        device.Log().Clear();
    }

    // The latest value of every register, per kind, as the calls went.
    std::map<int, Vec4> Latest(const char* name) const
    {
        // Later calls overwrite earlier values for the same register, so a register set twice
        // shows its final value.
        std::map<int, Vec4> out;
        for (const DeviceCall* call : device.Log().Named(name))
            for (const auto& [reg, value] : ConstantsOf(*call))
                out[reg] = value;
        return out;
    }

    RecordingDevice device;
    MaterialSystem materials { &device };
    DynamicVertexBuffer ring;
    Texture frameBuffer, extra1, extra2;
    PostEffectTargets targets;
    PostEffects effects;
};

TEST_F(PostEffectsTest, WeightsFollowTheGaussianAndChangeOnlyWithNewValues)
{
    // The defaults compute nothing.
    effects.UpdateWeights(1.0f, 1.0f);
    // Weights start at zero and the arguments 1 and 1 count as unchanged, so nothing is computed
    // yet.
    EXPECT_EQ(effects.GetWeights()[0], 0.0f);

    effects.UpdateWeights(1.0f, 4.0f);
    // Weight i is the scale times exp(-i²/(2·4²)) / (4·√(2π)): weight 0 is 1 / (4 · 2.5066) =
    // 0.09974, weight 1 is 0.09974 · exp(-1/32) = 0.09667, and weight 6 is 0.09974 · exp(-36/32) =
    // 0.03238.
    const float expected[] = { 0.09974f, 0.09667f, 0.08802f, 0.07528f, 0.06049f, 0.04566f, 0.03238f };
    for (int i = 0; i < 7; i++)
        EXPECT_NEAR(effects.GetWeights()[i], expected[i], 5e-6f) << i;

    // The first argument scales every weight, so doubling it doubles weight 0.
    effects.UpdateWeights(2.0f, 4.0f);
    EXPECT_NEAR(effects.GetWeights()[0], 2 * 0.09974f, 1e-5f);

    effects.SendWeights(device);
    const std::map<int, Vec4> sent = Latest("SetPixelShaderConstants");
    ASSERT_EQ(sent.size(), 7u);
    // There are seven fragment registers, one per weight, each holding the weight in x, y and z
    // and 1 in w.
    EXPECT_EQ(sent.at(6), (Vec4 { effects.GetWeights()[6], effects.GetWeights()[6], effects.GetWeights()[6], 1.0f }));
}

TEST_F(PostEffectsTest, BlurOffsetsSpreadSixTapsOverBothProgramKinds)
{
    PostEffects::SetHorizontalOffsets(device, 512);
    const std::map<int, Vec4> vertex = Latest("SetVertexShaderConstants");
    const std::map<int, Vec4> fragment = Latest("SetPixelShaderConstants");
    // Each tap moves 1.25 texels, so tap 6 at width 512 lies 7.5 / 512 ≈ 0.01465 away in texture
    // units.
    const float step = 1.25f / 512;
    // Taps 1-3 in vertex registers 20-22; taps 4-6 in fragment 7-9 and vertex 40-42.
    const struct {
        const std::map<int, Vec4>& kind;
        int reg;
        int tap;
    } cases[] = { { vertex, 20, 1 }, { vertex, 22, 3 }, { fragment, 7, 4 }, { fragment, 9, 6 },
                  { vertex, 40, 4 }, { vertex, 42, 6 } };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.reg);
        ASSERT_TRUE(c.kind.count(c.reg));
        EXPECT_NEAR(c.kind.at(c.reg)[0], step * static_cast<float>(c.tap), kLogged);
        EXPECT_EQ(c.kind.at(c.reg)[1], 0.0f);
        EXPECT_EQ(c.kind.at(c.reg)[2], 0.0f);
        EXPECT_EQ(c.kind.at(c.reg)[3], 0.0f);
    }
    // This confirms that no register beyond the nine named above is set by the horizontal call.
    EXPECT_EQ(vertex.size() + fragment.size(), 9u);

    device.Log().Clear();
    PostEffects::SetVerticalOffsets(device, 64);
    // Vertical offsets go into y, scaled by the height: 6 · 1.25 / 64 ≈ 0.117, with x left at
    // zero.
    EXPECT_NEAR(Latest("SetPixelShaderConstants").at(9)[1], 1.25f / 64 * 6, kLogged);
    EXPECT_EQ(Latest("SetPixelShaderConstants").at(9)[0], 0.0f);
}

TEST_F(PostEffectsTest, BoxOffsetsStraddleTheTexelCentre)
{
    // A 2x2 box starting at register 3 fills registers 3-6, each half a texel off the centre: -0.5
    // / 100 = -0.005 across and 0.5 / 50 = 0.01 down.
    PostEffects::SetBoxOffsets2x2(device, 3, 100, 50);
    std::map<int, Vec4> set = Latest("SetPixelShaderConstants");
    EXPECT_EQ(set.size(), 4u);
    EXPECT_FLOAT_EQ(set.at(3)[0], -0.005f);
    EXPECT_FLOAT_EQ(set.at(6)[1], 0.01f);
    device.Log().Clear();
    // A 4x4 box reaches 1.5 texels to either side: -1.5 / 100 = -0.015 for register 0 and 1.5 / 50
    // = 0.03 for register 15.
    PostEffects::SetBoxOffsets4x4(device, 0, 100, 50);
    set = Latest("SetPixelShaderConstants");
    EXPECT_EQ(set.size(), 16u);
    EXPECT_FLOAT_EQ(set.at(0)[0], -0.015f);
    EXPECT_FLOAT_EQ(set.at(15)[1], 0.03f);
}

TEST_F(PostEffectsTest, TheScreenQuadShiftsTexturesByHalfATexel)
{
    const int first = PostEffects::SetupScreenQuad(targets, 256, 256);
    // The first quad written into the freshly created ring starts at vertex 0.
    EXPECT_EQ(first, 0);
    PostEffects::SetupScreenQuad(targets, 256, 256);
    // The screen quad binds the ring with no index buffer.
    EXPECT_EQ(device.Log().Args("SetVertexBuffer").back(), std::to_string(ring.GetHandle()) + " " +
                                                               std::to_string(RenderDevice::kNoHandle));
    // This is half a texel of a 256-wide target, 0.5 / 256 ≈ 0.00195, added to both texture
    // coordinates.
    const float h = 0.5f / 256;
    device.DrawPrimitive(2, first, 2, -1, -1, 0);
    const DeviceCall* draw = device.Log().Last("DrawPrimitive");
    ASSERT_EQ(draw->floatsPerVertex, 6);
    const float expected[4][4] = { { -1, 1, h, h }, { 1, 1, 1 + h, h }, { -1, -1, h, 1 + h }, { 1, -1, 1 + h, 1 + h } };
    for (int k = 0; k < 4; k++) {
        SCOPED_TRACE(k);
        // Each vertex is six floats: x, y, z, a colour word, then u and v.
        const float* v = &draw->vertices[static_cast<size_t>(6 * k)];
        EXPECT_EQ(v[0], expected[k][0]);
        EXPECT_EQ(v[1], expected[k][1]);
        EXPECT_FLOAT_EQ(v[2], 0.1f);
        uint32_t colour;
        // The colour is stored as raw bits in a float slot, so it is copied out rather than
        // converted.
        memcpy(&colour, &v[3], 4);
        EXPECT_EQ(colour, 0xFFFFFFFFu);
        EXPECT_FLOAT_EQ(v[4], expected[k][2]);
        EXPECT_FLOAT_EQ(v[5], expected[k][3]);
    }
}

TEST_F(PostEffectsTest, BloomSamplesAheadThenAddsTheTapsBehind)
{
    effects.RenderBloom(targets);
    // At each draw: the x of vertex constants 20-23 in texels of the first
    // extra texture, and the blend mode in force.
    std::map<int, Vec4> vertex;
    int blend = -1;
    std::vector<std::pair<std::vector<float>, int>> draws;
    // The log is replayed in order, so each draw sees the constants and blend state current when
    // it was issued.
    for (const DeviceCall& call : device.Log().All()) {
        if (call.name == "SetVertexShaderConstants")
            for (const auto& [reg, value] : ConstantsOf(call))
                vertex[reg] = value;
        if (call.name == "SetRenderStates" && call.state)
            blend = call.state->GetBlend();
        if (call.name == "DrawPrimitive") {
            std::vector<float> taps;
            for (int r = 20; r < 24; r++)
                taps.push_back(std::round(vertex[r][0] * 256 + vertex[r][1] * 128));
            draws.push_back({ taps, blend });
        }
    }
    // There are six draws, and taps are compared on draws 0, 1, 3 and 4.
    ASSERT_EQ(draws.size(), 6u);
    const std::vector<float> ahead { 1, 2, 3, 4 }, behind { -1, 0, 1, 2 };
    EXPECT_EQ(draws[0].first, ahead);
    EXPECT_EQ(draws[1].first, behind);
    // The draw taking the taps behind runs with blend mode 2, unlike the draw sampling ahead.
    EXPECT_EQ(draws[1].second, 2);
    EXPECT_EQ(draws[3].first, ahead); // the vertical pass, in texels of its height
    EXPECT_EQ(draws[4].first, behind);
    EXPECT_EQ(draws[5].second, 2);
    // Bright-pass threshold, the targets in turn, and the default state at the end.
    EXPECT_EQ(Latest("SetPixelShaderConstants").at(0)[3], 1.0f); // overwritten by the centre weight
    EXPECT_EQ(device.Log().Count("SetRenderTarget"), 2);
    // The second extra texture (512 x 64) is targeted first, then the first one (256 x 128).
    EXPECT_EQ(device.Log().Args("SetViewport"), (std::vector<std::string> { "0 0 512 64 0 1", "0 0 256 128 0 1" }));
    EXPECT_EQ(blend, 0);
    EXPECT_EQ(device.Log().Count("RestoreRenderTarget"), 1);
}

TEST_F(PostEffectsTest, BloomPassesOnlySetConstantsAndRestoreTheTarget)
{
    effects.RenderBloomPasses(targets);
    EXPECT_EQ(device.Log().Count("DrawPrimitive"), 0);
    EXPECT_EQ(device.Log().Count("RestoreRenderTarget"), 1);
    // The passes compute the same weights that UpdateWeights(1, 4) gives.
    EXPECT_NEAR(effects.GetWeights()[0], 0.09974f, 5e-6f);
    const DeviceCall* brightPass = device.Log().Named("SetPixelShaderConstants").front();
    // The first pixel constants sent are three colour weights, with the bright-pass threshold 0.7
    // from SetUp in w.
    EXPECT_EQ(ConstantsOf(*brightPass).at(0), (Vec4 { 0.3f, 0.6f, 0.11f, 0.7f }));
}

}
