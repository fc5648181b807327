#include "RecordingDevice.h"

#include "fs/FsTestUtil.h"
#include "render/Renderer.h"
#include "render/effects/EffectHelpers.h"
#include "render/effects/Trail.h"
#include "render/effects/TrailSystem.h"
#include "world/EffectMakers.h"
#include "world/World.h"
#include "world/WorldHost.h"

#include <gtest/gtest.h>

namespace {

class RendererHost : public WorldHost {
public:
    World* GetWorld() override { return world; }
    Renderer* GetRenderer() override { return renderer; }
    World* world = nullptr;
    Renderer* renderer = nullptr;
};

// A client game tree with the trail system installed before its Renderer.
class TrailSystemRenderer : public ::testing::Test {
protected:
    TrailSystemRenderer()
    {
        InstallTrailSystem();
        WriteBytes(tree / "data/scripts/trails/spark.ini", "[General]\nWidth = 0.5\n");
        factory.SetErrorHandler([](const std::string& e) { ADD_FAILURE() << "device: " << e; });
        renderer = std::make_unique<Renderer>();
    }
    ~TrailSystemRenderer() override
    {
        world.Release();
        gWorldHost = saved;
        renderer.reset();
        gRendererSystemMakers[RendererSystem::kTrails] = nullptr;
        gEffectMakers[ENTITY_TRAIL] = nullptr;
    }
    void Start()
    {
        ASSERT_TRUE(renderer->CreateDevice(1, 0, 0, 0, 0));
        ASSERT_TRUE(renderer->Init(0, 640, 480, 0));
        host.renderer = renderer.get();
        host.world = &world;
        saved = gWorldHost;
        gWorldHost = &host;
    }

    TempDir tree;
    WorkingDirectory cwd{(std::filesystem::create_directories(tree / "bin"), tree / "bin")};
    RecordingDeviceFactory factory;
    std::unique_ptr<Renderer> renderer;
    World world;
    RendererHost host;
    WorldHost* saved = nullptr;
};

TEST_F(TrailSystemRenderer, InitMakesTheRingAndTheFactoryMakesTrailsOfTheDefinition)
{
    Start();
    TrailSystem* trails = GetTrailSystem(renderer.get());
    ASSERT_NE(trails, nullptr);
    EXPECT_NE(trails->GetVertexRing()->GetHandle(), DynamicVertexBuffer::kNoBuffer);
    EXPECT_EQ(trails->GetVertexRing()->GetCapacity(), 4096);

    Entity* a = world.CreateEntity(ENTITY_TRAIL, "spark", "first", 3.0f, false);
    Entity* b = world.CreateEntity(ENTITY_TRAIL, "spark", "second", 1.0f, false);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    auto* first = static_cast<Trail*>(a);
    EXPECT_EQ(first->type, ENTITY_TRAIL);
    EXPECT_STREQ(first->name.Text(), "first");
    EXPECT_FLOAT_EQ(first->trailType->width, 0.5f);
    EXPECT_FLOAT_EQ(first->trailScale, 3.0f);
    EXPECT_EQ(static_cast<Trail*>(b)->trailType, first->trailType);  // one definition, read once
    EXPECT_EQ(trails->TypeCount(), 1);
}

TEST_F(TrailSystemRenderer, WithoutARendererTheFactoryMakesNoTrail)
{
    host.world = &world;
    saved = gWorldHost;
    gWorldHost = &host;
    EXPECT_EQ(world.CreateEntity(ENTITY_TRAIL, "spark", "t", 1.0f, false), nullptr);
}

}  // namespace
