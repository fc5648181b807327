#include "EffectsTestUtil.h"

#include "render/effects/WorldPostPasses.h"
#include "render/materials/Material.h"
#include "render/materials/MaterialSystem.h"
#include "render/materials/Texture.h"
#include "world/WorldPostPassHooks.h"

#include <string>

namespace {

// The World's passes as a program runs them: installed by the effects
// library, drawing through the host Renderer's device and the decal
// system's vertex ring (the Renderer makes no shared ring of its own).
class WorldScreenPassesTest : public EffectsRendererTest {
protected:
    void SetUp() override
    {
        EffectsRendererTest::SetUp();
        saved = gWorldPostPassHooks;
        InstallWorldPostPasses();
        MaterialSystem& materials = *renderer->GetMaterialSystem();
        for (const char* name : { "compose2", "compose4", "blur", "blur_color" })
            ASSERT_NE(materials.GetOrCreateMaterial(String(name)), nullptr);
        copy = materials.GetOrCreateMaterial(String("screen_copy"));
        ASSERT_NE(copy, nullptr);
        copy->passCount = 2;
        source.width = 256;
        source.height = 128;
        Device().Log().Clear();
    }
    void TearDown() override
    {
        gWorldPostPassHooks = saved;
        EffectsRendererTest::TearDown();
    }

    // Runs the three passes once each.
    void RunPasses()
    {
        Texture* sources[3] = { &source, &source, &source };
        const float weights[3] = { 0.5f, 0.25f, 0.25f };
        world.ComposePass(sources, weights, 3);
        world.BlurPass(&source, false, 2.0f);
        world.DrawTexturePass(&source, *copy);
    }

    WorldPostPassHooks saved;
    Material* copy = nullptr;
    Texture source;
};

TEST_F(WorldScreenPassesTest, EachPassDrawsItsQuadFromTheDecalRing)
{
    RunPasses();
    // Compose and blur draw once, the two-pass material twice.
    EXPECT_EQ(Device().Log().Count("DrawPrimitive"), 4);
    const uint32_t ring = renderer->GetSystem(RendererSystem::kDecals)->GetVertexRing()->GetHandle();
    ASSERT_EQ(Device().Log().Count("SetVertexBuffer"), 3);
    for (const std::string& bound : Device().Log().Args("SetVertexBuffer"))
        EXPECT_EQ(bound.substr(0, bound.find(' ')), std::to_string(ring));
    // The quad is shifted by half a texel of the source.
    const DeviceCall* draw = Device().Log().Last("DrawPrimitive");
    EXPECT_FLOAT_EQ(draw->vertices[4], 0.5f / 256);
    EXPECT_FLOAT_EQ(draw->vertices[5], 0.5f / 128);
}

TEST_F(WorldScreenPassesTest, WithoutARingOrARendererNothingIsDrawn)
{
    // The server: no Renderer at all.
    host.renderer = nullptr;
    RunPasses();
    EXPECT_EQ(Device().Log().All().size(), 0u);

    // A Renderer with no decal system has no ring to draw the quad from.
    gRendererSystemMakers[RendererSystem::kDecals] = nullptr;
    Renderer bare;
    ASSERT_TRUE(bare.CreateDevice(1, 0, 0, 0, 0));
    ASSERT_TRUE(bare.Init(0, 0, 0, 0));
    ASSERT_EQ(bare.GetSharedVertexRing(), nullptr);
    for (const char* name : { "compose2", "compose4", "blur" })
        ASSERT_NE(bare.GetMaterialSystem()->GetOrCreateMaterial(String(name)), nullptr);
    host.renderer = &bare;
    Device().Log().Clear();
    RunPasses();
    EXPECT_EQ(Device().Log().Count("DrawPrimitive"), 0);
    host.renderer = renderer.get();
}

}
