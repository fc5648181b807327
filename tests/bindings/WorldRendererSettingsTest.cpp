// The WORLD entries whose settings a renderer reads (fog, render targets,
// dynamic lights), with a renderer over the recording device set into the
// Engine as a client has one.
#include "bindings/BindingFixture.h"

#include "RecordingDevice.h"
#include "render/Renderer.h"
#include "render/materials/Texture.h"
#include "world/Environment.h"

#include <cstdint>
#include <string>

namespace {

class WorldRendererSettings : public BindingFixture {
protected:
    void SetUp() override
    {
        BindingFixture::SetUp();
        // Any error the recording device reports fails the test.
        factory.SetErrorHandler([](const std::string& e) { ADD_FAILURE() << "device: " << e; });
        ASSERT_TRUE(renderer.CreateDevice(1, 0, 0, 0, 0));
        // Latest is the device this renderer just created, so tests can set its capability level.
        device = factory.Latest();
        ASSERT_NE(device, nullptr);
        // Setting the renderer into the Engine is what makes the fog, target and light entries act
        // as on a client.
        engine.renderer = &renderer;
    }
    void TearDown() override
    {
        engine.renderer = nullptr;
        // The tests point these slots at Textures on their own stack, which are gone after the
        // test, so the slots are cleared before teardown.
        for (Texture*& target : world.screenTargets)
            target = nullptr;
        BindingFixture::TearDown();
    }

    RecordingDeviceFactory factory{6};
    Renderer renderer;
    RecordingDevice* device = nullptr;
};

TEST_F(WorldRendererSettings, SetupFogStoresTheLevelFogWithARenderer)
{
    const struct {
        const char* call;
        uint8_t fogOn;
        uint8_t mode;
        float start, end, density;
        uint32_t colour;
    } cases[] = {
        {"WORLD.SetupFog(1, 2, 30, 0.5, 0x112233)", 1, 3, 2.0f, 30.0f, 0.5f, 0x112233u},
        {"WORLD.SetupFog(7, 1, 2, 3, 4)", 1, 3, 1.0f, 2.0f, 3.0f, 4u},
        {"WORLD.SetupFog(-2, 5, 6, 7, 9)", 1, 0xFE, 5.0f, 6.0f, 7.0f, 9u},
        // Mode 0 switches the fog off and keeps the stored values.
        {"WORLD.SetupFog(0, 8, 8, 8, 8)", 0, 0xFE, 5.0f, 6.0f, 7.0f, 9u},
    };
    for (const auto& c : cases) {
        Run(c.call);
        const FogParams& fog = world.defaultEnvironment.fog;
        EXPECT_EQ(world.fogOn, c.fogOn) << c.call;
        EXPECT_EQ(fog.mode, c.mode) << c.call;
        EXPECT_FLOAT_EQ(fog.start, c.start) << c.call;
        EXPECT_FLOAT_EQ(fog.end, c.end) << c.call;
        EXPECT_FLOAT_EQ(fog.density, c.density) << c.call;
        EXPECT_EQ(fog.colour, c.colour) << c.call;
    }

    // Without a renderer nothing changes.
    engine.renderer = nullptr;
    // fogOn stays 0 from the last case, and start stays 5.
    Run("WORLD.SetupFog(1, 9, 9, 9, 9)");
    EXPECT_EQ(world.fogOn, 0);
    EXPECT_FLOAT_EQ(world.defaultEnvironment.fog.start, 5.0f);
}

// With the renderer's bloom option and a positive bloom weight the colour
// is brightened as the post effects see it: each channel times the bloom
// brightness, alpha kept.
TEST_F(WorldRendererSettings, SetupFogConvertsTheColourForTheBloom)
{
    world.bloomParams.c = 0.5f;
    const struct {
        uint8_t options;
        float weight;
        uint32_t colour;
    } cases[] = {
        {Renderer::kOptionBit3, 1.25f, 0x7F081119u},
        {Renderer::kOptionBit3, 0.0f, 0x7F112233u},
        {0, 1.25f, 0x7F112233u},
    };
    for (const auto& c : cases) {
        renderer.options = c.options;
        world.bloomParams.b = c.weight;
        Run("WORLD.SetupFog(1, 0, 10, 0, 0x7F112233)");
        EXPECT_EQ(world.defaultEnvironment.fog.colour, c.colour) << int(c.options) << " " << c.weight;
    }
    // Brightness 4 shows clamping: 0x20 becomes 0x80, while 0x40 and 0x80 would pass 255 and stop
    // at 0xFF. The zero alpha is kept.
    world.bloomParams.c = 4.0f;
    renderer.options = Renderer::kOptionBit3;
    world.bloomParams.b = 1.0f;
    Run("WORLD.SetupFog(1, 0, 10, 0, 0x00204080)");
    EXPECT_EQ(world.defaultEnvironment.fog.colour, 0x0080FFFFu);
}

TEST_F(WorldRendererSettings, SetRenderTargetSelectsAScreenTargetAndItsPairs)
{
    Texture first, second, third;
    world.screenTargets[0] = &first;
    world.screenTargets[1] = &second;
    world.screenTargets[2] = &third;
    const Renderer::TargetSelection& selection = renderer.targetSelection;

    // The first argument picks a screen target counting from 1, so 2 selects the second slot. The
    // second argument is the pair count, followed by one target and weight per pair.
    Run("WORLD.SetRenderTarget(2, 2, 1, 0.5, 3, 0.25)");
    EXPECT_EQ(selection.target, &second);
    ASSERT_EQ(selection.pairCount, 2);
    EXPECT_EQ(selection.pairTargets[0], 1);
    EXPECT_FLOAT_EQ(selection.pairWeights[0], 0.5f);
    EXPECT_EQ(selection.pairTargets[1], 3);
    EXPECT_FLOAT_EQ(selection.pairWeights[1], 0.25f);

    // At most three pairs; the rest are not read.
    Run("WORLD.SetRenderTarget(3, 5, 1, 1, 2, 2, 3, 3, 'four', {})");
    EXPECT_EQ(selection.target, &third);
    EXPECT_EQ(selection.pairCount, 3);
    EXPECT_FLOAT_EQ(selection.pairWeights[2], 3.0f);

    // Indices 0 and 4 lie outside the three slots. Each loop pass first selects a valid target, so
    // the reset to null with no pairs is visible.
    for (const char* call : {"WORLD.SetRenderTarget(0, 2, 1, 1, 2, 2)", "WORLD.SetRenderTarget(4, 1, 1, 1)"}) {
        Run("WORLD.SetRenderTarget(1, 1, 2, 0.5)");
        EXPECT_EQ(selection.target, &first) << call;
        Run(call);
        EXPECT_EQ(selection.target, nullptr) << call;
        EXPECT_EQ(selection.pairCount, 0) << call;
    }
}

TEST_F(WorldRendererSettings, SetDrawDynLightsDrawsPerPixelInModeTwoAboveLevelFour)
{
    const struct {
        int level;
        int mode;
        uint8_t perPixel;
    } cases[] = {
        {5, 2, 1}, {6, 2, 1}, {4, 2, 0}, {6, 1, 0}, {6, 0, 0},
    };
    for (const auto& c : cases) {
        device->capabilityLevel = c.level;
        // The flag starts as the opposite of the expected value, so every case has to write it.
        world.dynamicLightsPerPixel = c.perPixel ? 0 : 1;
        Run(("WORLD.SetDrawDynLights(" + std::to_string(c.mode) + ")").c_str());
        EXPECT_EQ(world.dynamicLightsMode, c.mode);
        EXPECT_EQ(world.dynamicLightsPerPixel, c.perPixel) << "level " << c.level << " mode " << c.mode;
    }
}

} // namespace
