#include "RecordingDevice.h"
#include "bindings/BindingFixture.h"

#include "render/Renderer.h"
#include "render/materials/MaterialSystem.h"
#include "render/materials/Texture.h"
#include "world/Light.h"
#include "world/RenderingWorldHost.h"

#include <memory>
#include <string>

namespace {

// LIGHT.SetProjector as a client runs it: the light entity exists (only a
// Renderer's World makes lights) and its texture comes from the Renderer's
// material system.
class LightProjectorRenderer : public BindingFixture {
protected:
    void SetUp() override
    {
        BindingFixture::SetUp();
        factory.SetErrorHandler([](const std::string& e) { ADD_FAILURE() << "device: " << e; });
        renderer = std::make_unique<Renderer>();
        ASSERT_TRUE(renderer->CreateDevice(1, 0, 0, 0, 0));
        ASSERT_TRUE(renderer->Init(0, 0, 0, 0));
        rendererHost.world = &world;
        rendererHost.renderer = renderer.get();
        gWorldHost = &rendererHost;
        light = new Light();
        world.SetSlot(light, world.lights.Push(light));
        world.AddEntity(light);
        spot = renderer->GetMaterialSystem()->CreateTexture(String("spot"), 8, 8, 32, 0);
        ASSERT_NE(spot, nullptr);
        base = spot->referenceCount;
    }
    void TearDown() override
    {
        // The light gives its texture back to the material system.
        world.Release();
        BindingFixture::TearDown();
        renderer.reset();
    }
    void SetProjector(const std::string& arguments)
    {
        Run(("LIGHT.SetProjector(" + std::to_string(light->index) + arguments + ")").c_str());
    }

    RecordingDeviceFactory factory;
    std::unique_ptr<Renderer> renderer;
    RenderingWorldHost rendererHost;
    Light* light = nullptr;
    Texture* spot = nullptr;
    int base = 0;
};

TEST_F(LightProjectorRenderer, TheNamedTextureIsHeldUntilAnotherNameReplacesIt)
{
    SetProjector(", 'spot'");
    EXPECT_EQ(light->projectorTexture, spot);
    EXPECT_EQ(spot->referenceCount, base + 1);
    EXPECT_STREQ(light->projectorTextureName.c_str(), "spot");

    // The same name again, and no name at all, leave it as it is.
    SetProjector(", 'spot'");
    SetProjector("");
    EXPECT_EQ(light->projectorTexture, spot);
    EXPECT_EQ(spot->referenceCount, base + 1);

    // A name with no file still gives a texture (the material system's
    // stand-in); the old one is given back.
    SetProjector(", 'nosuchprojector'");
    EXPECT_NE(light->projectorTexture, nullptr);
    EXPECT_NE(light->projectorTexture, spot);
    EXPECT_EQ(spot->referenceCount, base);

    // An empty name clears it.
    SetProjector(", ''");
    EXPECT_EQ(light->projectorTexture, nullptr);
}

TEST_F(LightProjectorRenderer, AnEntityThatIsNoLightIsLeftAlone)
{
    Entity* plain = NewEntity();
    Run(("LIGHT.SetProjector(" + std::to_string(plain->index) + ", 'spot')").c_str());
    Run("LIGHT.SetProjector(9999, 'spot')");
    EXPECT_EQ(spot->referenceCount, base);
    EXPECT_EQ(light->projectorTexture, nullptr);
}

}
