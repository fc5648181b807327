/*
 * Tests the trail system as a subsystem installed into the Renderer. The fixture installs it,
 * writes a one-key trail definition into a temporary game tree, and builds a Renderer over a
 * recording device whose errors fail the test. Start creates and initialises the device, then
 * points the global world host at a host carrying that renderer and world. The destructor restores
 * the saved host and nulls both maker entries. The tests cover the vertex ring and the entity
 * factory, how live steps become strip draws, and that the factory makes no trail without a
 * renderer.
 */
#include "RecordingDevice.h"

#include "fs/FsTestUtil.h"
#include "render/Renderer.h"
#include "render/effects/EffectHelpers.h"
#include "render/effects/Trail.h"
#include "render/effects/TrailSystem.h"
#include "world/EffectMakers.h"
#include "world/World.h"
#include "world/WorldHost.h"
#include "world/RenderingWorldHost.h"

#include <gtest/gtest.h>

namespace {

// A client game tree with the trail system installed before its Renderer.
class TrailSystemRenderer : public ::testing::Test {
protected:
    TrailSystemRenderer()
    {
        // The install runs before the Renderer is made on the last line, which is the order the
        // class comment requires.
        InstallTrailSystem();
        // The file name gives the type name "spark" that the tests pass to CreateEntity. The path
        // is relative to the tree, while the working directory is tree/bin.
        WriteBytes(tree / "data/scripts/trails/spark.ini", "[General]\nWidth = 0.5\n");
        factory.SetErrorHandler([](const std::string& e) { ADD_FAILURE() << "device: " << e; });
        renderer = std::make_unique<Renderer>();
    }
    ~TrailSystemRenderer() override
    {
        // When Start ran, saved holds the host it replaced; otherwise it holds whatever the test
        // stored there, or nullptr.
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
        // The old host is captured before it is overwritten, so the destructor can put it back.
        saved = gWorldHost;
        gWorldHost = &host;
    }

    TempDir tree;
    // The comma expression creates tree/bin before the WorkingDirectory is built from it. This
    // relies on tree being declared, and so constructed, before cwd.
    WorkingDirectory cwd{(std::filesystem::create_directories(tree / "bin"), tree / "bin")};
    RecordingDeviceFactory factory;
    std::unique_ptr<Renderer> renderer;
    World world;
    RenderingWorldHost host;
    WorldHost* saved = nullptr;
};

TEST_F(TrailSystemRenderer, InitMakesTheRingAndTheFactoryMakesTrailsOfTheDefinition)
{
    Start();
    TrailSystem* trails = GetTrailSystem(renderer.get());
    ASSERT_NE(trails, nullptr);
    EXPECT_NE(trails->GetVertexRing()->GetHandle(), DynamicVertexBuffer::kNoBuffer);
    EXPECT_EQ(trails->GetVertexRing()->GetCapacity(), 4096);

    // The fourth argument becomes trailScale, as checked below for the value 3.
    Entity* a = world.CreateEntity(ENTITY_TRAIL, "spark", "first", 3.0f, false);
    Entity* b = world.CreateEntity(ENTITY_TRAIL, "spark", "second", 1.0f, false);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    auto* first = static_cast<Trail*>(a);
    EXPECT_EQ(first->type, ENTITY_TRAIL);
    EXPECT_STREQ(first->name.Text(), "first");
    EXPECT_FLOAT_EQ(first->trailType->width, 0.5f);
    EXPECT_FLOAT_EQ(first->trailScale, 3.0f);
    // Both entities point at one TrailType and TypeCount stays 1, so the second "spark" reuses the
    // definition read for the first.
    EXPECT_EQ(static_cast<Trail*>(b)->trailType, first->trailType);  // one definition, read once
    EXPECT_EQ(trails->TypeCount(), 1);
}

TEST_F(TrailSystemRenderer, LiveStepsDrawAsOneStripPerBand)
{
    Start();
    RecordingDevice& device = *static_cast<RecordingDevice*>(renderer->GetDevice());
    struct Case {
        const char* what;
        int pointsPerStep;
        int steps;
        int draws;
        const char* lastArgs;  // of the last DrawPrimitive
    } cases[] = {
        {"one step draws nothing", 1, 1, 0, nullptr},
        {"two steps draw one quad", 1, 2, 1, "2 0 2 -1 -1 0"},
        {"three steps, two quads", 0, 3, 1, "2 0 4 -1 -1 0"},
        {"two joints, one band", 2, 2, 1, "2 0 2 -1 -1 0"},
        {"three joints, two bands", 3, 2, 2, "2 4 2 -1 -1 0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Trail* trail = GetTrailSystem(renderer.get())->SpawnTrail("t", "spark");
        trail->pointsPerStep = c.pointsPerStep;
        // Each step row is StepWidth() points wide, and the ring is 8 steps deep.
        trail->Allocate(8, trail->StepWidth());
        // Band trails put joint j at y = j on every step, giving each band a visible width;
        // one-point rows just advance along x.
        for (int s = 0; s < c.steps; s++)
            for (int j = 0; j < trail->StepWidth(); j++)
                trail->points[s * trail->StepWidth() + j] =
                    c.pointsPerStep >= 2 ? Vector3(float(s), float(j), 0.0f) : Vector3(float(s), 0.0f, 0.0f);
        for (int s = 1; s < c.steps; s++)
            trail->points[s * 2 + 1] = Vector3(1.0f, 0.0f, 0.0f);  // direction of travel (one-point rows)
        trail->head = c.steps;
        // A fresh ring for each case, so starts are comparable.
        GetTrailSystem(renderer.get())->Release();
        ASSERT_TRUE(GetTrailSystem(renderer.get())->Init(*renderer));
        device.Log().Clear();
        trail->Render(&device, 0);
        EXPECT_EQ(device.Log().Count("DrawPrimitive"), 0);  // effects flag not set
        // Each strip carries 2 vertices per step. For "three joints, two bands", 2 steps give 4
        // vertices per strip, so the last band's strip starts at 4.
        trail->Render(&device, 0x40000000);
        EXPECT_EQ(device.Log().Count("DrawPrimitive"), c.draws);
        if (c.lastArgs) {
            const DeviceCall* draw = device.Log().Last("DrawPrimitive");
            ASSERT_NE(draw, nullptr);
            EXPECT_EQ(draw->args, c.lastArgs);
            EXPECT_EQ(draw->Positions().size(), static_cast<size_t>(2 * c.steps));
        }
        // The spawned trail belongs to the test, which deletes it at the end of each case.
        delete trail;
    }
}

TEST_F(TrailSystemRenderer, WithoutARendererTheFactoryMakesNoTrail)
{
    // Start is not called, so no device is created, no Init runs and no renderer is assigned to
    // the host.
    host.world = &world;
    saved = gWorldHost;
    gWorldHost = &host;
    EXPECT_EQ(world.CreateEntity(ENTITY_TRAIL, "spark", "t", 1.0f, false), nullptr);
}

}  // namespace
