/*
 * Pins the default values of RenderState and TextureTransformState, and checks that RenderState's
 * setters change only their own field.
 */
#include "render/device/RenderState.h"
#include "render/device/TextureTransformState.h"

#include <gtest/gtest.h>

#include <tuple>

TEST(RenderState, DefaultsAreTheMaterialPassDefaults)
{
    RenderState s;
    EXPECT_EQ(s.switches, 0x07);   // depth test, depth write, colour write
    EXPECT_EQ(s.moreSwitches, 0x01);    // normalise normals
    // 3 is the "lessequal" entry and 7 the "always" entry of the compare table.
    EXPECT_EQ(s.depthFunc, 3);
    EXPECT_EQ(s.alphaFunc, 7);
    EXPECT_EQ(s.alphaRef, 0);
    EXPECT_EQ(s.stencilFunc, 7);
    EXPECT_EQ(s.stencilRef, 0);
    // All eight mask bits set.
    EXPECT_EQ(s.stencilMask, 255);
    EXPECT_EQ(s.stencilFailOp, 0);
    EXPECT_EQ(s.stencilDepthFailOp, 0);
    EXPECT_EQ(s.stencilPassOp, 0);
    EXPECT_EQ(s.blendMode, 0);
    EXPECT_EQ(s.cullMode, 1);
    EXPECT_EQ(s.fillMode, 0);
    EXPECT_EQ(s.constColor, 0u);
    EXPECT_EQ(s.ambientColor, 0u);
    EXPECT_EQ(s.lastWord, 0u);
}

TEST(RenderState, SettersTouchOnlyTheirField)
{
    RenderState s;
    // Alpha test is bit 0x20: 0x07 | 0x20 = 0x27, and clearing it gives back 0x07.
    s.SetAlphaTest(true);
    EXPECT_EQ(s.switches, 0x27);
    s.SetAlphaTest(false);
    EXPECT_EQ(s.switches, 0x07);

    s.SetBlend(2);
    s.SetCull(0);
    EXPECT_EQ(s.GetBlend(), 2);
    s.SetConstColor(0x80000000u);
    EXPECT_EQ(s.constColor, 0x80000000u);
    EXPECT_EQ(s.cullMode, 0);
    EXPECT_EQ(s.fillMode, 0);
    // The blend, cull and colour setters leave fill mode and switches at their defaults.
    EXPECT_EQ(s.switches, 0x07);
}

TEST(TextureTransformState, ConstructionGivesStageAndIdentityTransforms)
{
    // One construction from a stage alone, whose texture defaults to 0, and one from stage and
    // texture; both must give zeroed byte fields, unit tiling, no pan or rotation, and identity
    // matrices.
    for (auto [built, stage, texture] : { std::tuple{TextureTransformState(3), 3, 0},
                                          std::tuple{TextureTransformState(-1, 42), -1, 42} }) {
        EXPECT_EQ(built.stage, stage);
        EXPECT_EQ(built.texture, texture);
        for (uint8_t byte : { built.colorOp, built.colorArg, built.alphaOp, built.alphaArg, built.filter,
                              built.address, built.transformFlags, built.coordinates })
            EXPECT_EQ(byte, 0);
        EXPECT_EQ(built.reserved, 0u);
        EXPECT_EQ(built.tile[0], 1.0f);
        EXPECT_EQ(built.tile[1], 1.0f);
        EXPECT_EQ(built.pan[0], 0.0f);
        EXPECT_EQ(built.pan[1], 0.0f);
        EXPECT_EQ(built.rotation, 0.0f);
        EXPECT_EQ(built.transformSource, 0u);
        EXPECT_EQ(built.transformOptions, 0u);
        // All 16 entries: 1 on the diagonal, 0 elsewhere.
        for (int r = 0; r < 4; ++r)
            for (int c = 0; c < 4; ++c) {
                EXPECT_EQ(built.baseMatrix(r, c), r == c ? 1.0f : 0.0f);
                EXPECT_EQ(built.currentMatrix(r, c), r == c ? 1.0f : 0.0f);
            }
    }
}
