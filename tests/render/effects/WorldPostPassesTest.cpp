/*
 * Tests the world_post functions that draw full-screen quads through a PostEffectTargets bundle of
 * device, material system and vertex ring. SetUp creates the ring on a recording device and gives
 * five source textures a 200 × 100 size. It also registers the four materials the compose and blur
 * passes bind, then clears the log so each test sees only its own calls. The tests check which
 * material each pass picks and that it takes a reference, how many texture stages are bound, the
 * pixel constants, and the half-texel shift of the quad.
 */
#include "RecordingDevice.h"

#include "render/effects/DynamicVertexBuffer.h"
#include "render/effects/PostEffects.h"
#include "render/effects/WorldPostPasses.h"
#include "render/materials/Material.h"
#include "render/materials/MaterialSystem.h"
#include "render/materials/Texture.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace {

class WorldPostPassesTest : public testing::Test {
protected:
    void SetUp() override
    {
        device.SetErrorHandler([](const std::string& e) { ADD_FAILURE() << e; });
        // The passes draw their quad from this ring, so it must exist on the device before any
        // pass runs.
        ASSERT_TRUE(ring.Create(&device));
        for (Texture& s : sources) {
            s.width = 200;
            s.height = 100;
        }
        targets.device = &device;
        targets.materials = &materials;
        targets.ring = &ring;
        // ComposePass takes an array of texture pointers, so pointers mirrors sources.
        for (int i = 0; i < 5; i++)
            pointers[i] = &sources[i];
        // References dereferences the lookup without a null check, so every material a pass binds
        // must already be registered here.
        for (const char* name : { "compose2", "compose4", "blur", "blur_color" })
            ASSERT_NE(materials.GetOrCreateMaterial(name), nullptr);
        // Ring creation and material creation logged calls, and clearing the log keeps them out of
        // the counts.
        device.Log().Clear();
    }

    // Each pass takes one reference to the material it binds.
    int References(const char* name) { return (*materials.FindRegisteredMaterial(name))->referenceCount; }

    // Texture handles bound by the latest SetTextureTransform.
    int BoundStages() const { return static_cast<int>(device.Log().Last("SetTextureTransform")->stages.size()); }

    RecordingDevice device;
    // device is declared before materials, so it is already constructed when its address is passed
    // in.
    MaterialSystem materials { &device };
    DynamicVertexBuffer ring;
    Texture sources[5];
    Texture* pointers[5];
    PostEffectTargets targets;
};

TEST_F(WorldPostPassesTest, ComposeChoosesItsMaterialBySourceCountAndCutsAtFour)
{
    const float weights[5] = { 0.5f, 0.25f, 0.125f, 2.0f, 9.0f };
    const struct {
        int count;
        int bound;
        const char* material;
    } cases[] = { { 1, 1, "compose2" }, { 2, 2, "compose2" }, { 3, 3, "compose4" }, { 5, 4, "compose4" } };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.count);
        device.Log().Clear();
        const int before = References(c.material);
        world_post::ComposePass(targets, pointers, weights, c.count);
        EXPECT_EQ(References(c.material), before + 1);
        EXPECT_EQ(device.Log().Count("DrawPrimitive"), 1);
        EXPECT_EQ(BoundStages(), c.bound);
        // One constant is set per bound source, so five sources cut to four give four calls.
        EXPECT_EQ(device.Log().Count("SetPixelShaderConstants"), c.bound);
        // The last constant goes to register bound − 1, with that source's weight repeated four
        // times. For count 5 this is "3 1 2 2 2 2", so the fifth weight, 9, is never sent.
        EXPECT_EQ(device.Log().Args("SetPixelShaderConstants").back(),
                  (std::ostringstream() << c.bound - 1 << " 1 " << weights[c.bound - 1] << " "
                                        << weights[c.bound - 1] << " " << weights[c.bound - 1] << " "
                                        << weights[c.bound - 1])
                      .str());
    }
}

TEST_F(WorldPostPassesTest, BlurDividesTexelOffsetsOnlyByAScaleAboveTheLimit)
{
    const struct {
        bool colour;
        float scale;
        const char* material;
        const char* offsets;
    } cases[] = { { false, 2.0f, "blur", "0 1 0.0025 0.005 0 0" },
                  { true, 1e-8f, "blur_color", "0 1 0.005 0.01 0 0" },
                  { false, 0.5f, "blur", "0 1 0.01 0.02 0 0" } };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.scale);
        device.Log().Clear();
        const int before = References(c.material);
        world_post::BlurPass(targets, &sources[0], c.colour, c.scale);
        EXPECT_EQ(References(c.material), before + 1);
        EXPECT_EQ(device.Log().Args("SetPixelShaderConstants").back(), c.offsets);
        EXPECT_EQ(device.Log().Count("DrawPrimitive"), 1);
    }
}

TEST_F(WorldPostPassesTest, ATextureIsDrawnOnceThroughEveryPassOfTheMaterial)
{
    Material* material = materials.GetOrCreateMaterial("screen_copy");
    ASSERT_NE(material, nullptr);
    // Three passes make the draw count show one DrawPrimitive per pass.
    material->passCount = 3;
    world_post::DrawTexturePass(targets, &sources[0], *material);
    EXPECT_EQ(device.Log().Count("DrawPrimitive"), 3);
    // The quad is shifted by half a texel of the source.
    const DeviceCall* draw = device.Log().Last("DrawPrimitive");
    EXPECT_FLOAT_EQ(draw->vertices[4], 0.5f / 200);
    EXPECT_FLOAT_EQ(draw->vertices[5], 0.5f / 100);
}

}
