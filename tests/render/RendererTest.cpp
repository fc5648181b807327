#include "RecordingDevice.h"

#include "fs/FsTestUtil.h"
#include "render/Renderer.h"
#include "render/materials/Material.h"
#include "render/materials/MaterialSystem.h"
#include "script/Script.h"
#include "world/Camera.h"
#include "world/Entity.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// An empty game tree (no shader data at all), entered at its "bin" folder,
// and the recording devices' factory.
class RendererTest : public testing::Test {
protected:
    RendererTest() : cwd((std::filesystem::create_directories(tree / "bin"), tree / "bin"))
    {
        factory.SetErrorHandler([](const std::string& e) { ADD_FAILURE() << "device: " << e; });
    }

    // A renderer with a device of kind 1.
    void WithDevice(Renderer& renderer)
    {
        ASSERT_TRUE(renderer.CreateDevice(1, 0, 0, 0, 0));
    }

    TempDir tree;
    WorkingDirectory cwd;
    RecordingDeviceFactory factory;
};

TEST_F(RendererTest, InitChecksTheModeSizeBeforeMakingAnything)
{
    const struct {
        int width, height;
        bool ok;
    } cases[] = {
        {0, 0, true}, {0, 5000, true}, {5000, 0, true}, {3000, 3000, true},
        {3001, 480, false}, {640, 3001, false},
    };
    for (const auto& c : cases) {
        Renderer renderer;
        WithDevice(renderer);
        EXPECT_EQ(renderer.Init(0, c.width, c.height, 0), c.ok) << c.width << "x" << c.height;
        EXPECT_EQ(renderer.GetMaterialSystem() != nullptr, c.ok) << c.width << "x" << c.height;
        EXPECT_EQ(factory.Latest()->LiveBufferCount(), c.ok ? 1 : 0);
    }
}

TEST_F(RendererTest, AFailingLineBufferLeavesTheMaterialSystemStarted)
{
    Renderer renderer;
    WithDevice(renderer);
    factory.Latest()->FailNext("CreateDynamicVertexBuffer");
    EXPECT_FALSE(renderer.Init(0, 640, 480, 0));
    ASSERT_NE(renderer.GetMaterialSystem(), nullptr);
    EXPECT_NE(renderer.GetMaterialSystem()->FindMaterial(String("null")), nullptr);
    EXPECT_EQ(renderer.GetLineBuf().GetBuffer(), LineBuf::kNoBuffer);

    // A second Init keeps the material system it has.
    MaterialSystem* materials = renderer.GetMaterialSystem();
    EXPECT_TRUE(renderer.Init(0, 640, 480, 0));
    EXPECT_EQ(renderer.GetMaterialSystem(), materials);
}

TEST_F(RendererTest, CreateDeviceKeepsAKindAndReplacesAnother)
{
    Renderer renderer;
    EXPECT_TRUE(renderer.CreateDevice(1, 10, 20, 0x3, 40));
    RecordingDevice* first = factory.Latest();
    EXPECT_EQ(first->Log().Args("Init"), (std::vector<std::string>{"10 20 3 40"}));
    EXPECT_EQ(renderer.GetDeviceKind(), 1);
    EXPECT_EQ(renderer.options, Renderer::kShadows | Renderer::kFullScreen);

    // The same kind: the device is initialised again and bit 0 of c copied.
    EXPECT_TRUE(renderer.CreateDevice(1, 1, 2, 0x2, 4));
    EXPECT_EQ(renderer.GetDevice(), first);
    EXPECT_EQ(renderer.options, Renderer::kShadows);

    // A failing Init leaves the full-screen option alone.
    first->FailNext("Init");
    EXPECT_FALSE(renderer.CreateDevice(1, 0, 0, 1, 0));
    EXPECT_EQ(renderer.options, Renderer::kShadows);

    // Another kind: the old device is shut down and released first.
    EXPECT_TRUE(renderer.CreateDevice(2, 0, 0, 1, 0));
    EXPECT_EQ(renderer.GetDeviceKind(), 2);
    EXPECT_EQ(factory.Journal(), (std::vector<std::string>{"create 1 #1", "init #1", "init #1", "shutdown #1",
                                                           "release #1", "create 2 #2", "init #2"}));

    // No device of a kind: the call fails and the old one is gone all the same.
    factory.FailNextCreate();
    EXPECT_FALSE(renderer.CreateDevice(3, 0, 0, 0, 0));
    EXPECT_EQ(renderer.GetDevice(), nullptr);
    EXPECT_EQ(renderer.GetDeviceKind(), 0);
    EXPECT_EQ(factory.Journal().back(), "create 3 failed");
}

class CountedEffect : public Entity {
public:
    explicit CountedEffect(int& deleted) : deleted(deleted) {}
    ~CountedEffect() override { deleted++; }
    int& deleted;
};

TEST_F(RendererTest, EffectsAreOwnedOnceAndDeletedWithTheRenderer)
{
    int deleted = 0;
    auto* kept = new CountedEffect(deleted);
    auto* removed = new CountedEffect(deleted);
    auto* gone = new CountedEffect(deleted);
    {
        Renderer renderer;
        for (Entity* effect : {static_cast<Entity*>(kept), static_cast<Entity*>(removed), static_cast<Entity*>(kept),
                               static_cast<Entity*>(gone)})
            renderer.AddEffect(effect);
        EXPECT_EQ(renderer.GetEffects().Count(), 3);
        renderer.RemoveEffect(removed);
        renderer.DeleteEffect(gone);
        EXPECT_EQ(deleted, 1);
        EXPECT_EQ(renderer.GetEffects().Count(), 1);
    }
    EXPECT_EQ(deleted, 2);
    delete removed;
}

// The line buffer goes before the device: released afterwards its handle
// would be unknown to the device (an error that fails the test).
TEST_F(RendererTest, DestructionReleasesTheBufferThenTheDevice)
{
    {
        Renderer renderer;
        WithDevice(renderer);
        ASSERT_TRUE(renderer.Init(0, 0, 0, 0));
    }
    EXPECT_EQ(factory.Journal(), (std::vector<std::string>{"create 1 #1", "init #1", "shutdown #1", "release #1"}));
}

TEST_F(RendererTest, TweaksFillTheCameraDistances)
{
    ASSERT_TRUE(gScript.Init());
    gScript.DoString("Tweak = { Gfx = { DetailTextureDistance = 40.5, SkinShaderLODDistance = 12 } }");
    Renderer renderer;
    Camera camera;
    renderer.ReadTweaks(&camera);
    EXPECT_EQ(renderer.GetCamera(), &camera);
    EXPECT_EQ(camera.detailTextureDistance, 40.5f);
    EXPECT_EQ(camera.skinShaderLodDistance, 12.0f);
    gScript.DoString("Tweak = nil");
    renderer.ReadTweaks(&camera);
    EXPECT_EQ(camera.detailTextureDistance, 0.0f);
    gScript.Close();
}

}
