/*
 * Tests Billboard's fade timing, its bounds, its drawing through a renderer backed by a recording
 * device, its creation by the installed effect maker, and its save and load. The drawing tests run
 * Tick then Render for each frame and read the device log. A corona traces a ray before it shows,
 * takes its size from its distance and skips depth testing.
 */
#include "EffectsTestUtil.h"

#include "render/effects/Billboard.h"
#include "render/effects/EffectInstall.h"
#include "world/EffectMakers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

// Fade steps: a zero fade time acts as 0.0001, and a change of direction
// continues from the current intensity.
TEST(BillboardFade, StepsFollowTheFadeTimesAndTurnAtTheCurrentIntensity)
{
    // Full intensity here is 0.4, scaled by timer over fade time: 0.25 s of a 0.5 s fade-in gives
    // 0.2. Turning at 0.2 under a 1 s fade-out, then stepping 0.1 s, leaves a timer of 0.4 and
    // intensity 0.4 * 0.4 = 0.16; a 0.6 s fade-out step against a 0.5 s timer stops at 0.
    const struct {
        const char* what;
        float fadeIn, fadeOut;
        std::vector<std::pair<bool, float>> steps;
        float intensity, timer;
    } cases[] = {
        {"zero fade-in is at full after one frame", 0.0f, 0.5f, {{true, 0.016f}}, 0.4f, 0.0001f},
        {"half a fade-in", 0.5f, 0.5f, {{true, 0.25f}}, 0.2f, 0.25f},
        {"fade-in reaches its end exactly", 0.5f, 0.5f, {{true, 0.25f}, {true, 0.25f}}, 0.4f, 0.5f},
        // Turning at 0.2 with a 1 s fade-out restarts the timer at 0.5.
        {"turns halfway", 0.5f, 1.0f, {{true, 0.25f}, {false, 0.1f}}, 0.16f, 0.4f},
        {"fades out to nothing", 0.5f, 0.5f, {{true, 0.5f}, {false, 0.6f}}, 0.0f, 0.0f},
    };
    for (const auto& c : cases) {
        Billboard b;
        b.fadeInTime = c.fadeIn;
        b.fadeOutTime = c.fadeOut;
        for (const auto& [visible, dt] : c.steps)
            b.UpdateFade(visible, dt);
        EXPECT_NEAR(b.intensity, c.intensity, 1e-5f) << c.what;
        EXPECT_NEAR(b.fadeTimer, c.timer, 1e-5f) << c.what;
    }
}

// Radius is size / 2 with a floor of 0.2: sizes 0.3 and 0.4 give 0.15 and 0.2, both reported as
// 0.2, while 2.0 gives 1.0. The box is symmetric, so min.z is the negative radius.
TEST(BillboardBounds, HalfTheSizeButNeverBelowPointTwo)
{
    const struct {
        float size, radius;
    } cases[] = {{0.3f, 0.2f}, {0.4f, 0.2f}, {2.0f, 1.0f}};
    for (const auto& c : cases) {
        Billboard b;
        b.size = c.size;
        b.UpdateBounds();
        EXPECT_FLOAT_EQ(b.localBox.max.x, c.radius) << c.size;
        EXPECT_FLOAT_EQ(b.localBox.min.z, -c.radius) << c.size;
    }
}

class BillboardDraw : public EffectsRendererTest {
protected:
    // A billboard at (0, 0, z) in front of the camera, which sees everything.
    Billboard& Place(float z, bool corona)
    {
        camera.viewVolume.count = 0;
        billboard.SetCorona(corona);
        billboard.SetPosition(Vector3(0.0f, 0.0f, z));
        billboard.UpdateTransform(false);
        return billboard;
    }
    // One frame: tick, then draw; whether a square was drawn.
    bool Frame(float dt)
    {
        // Clearing first makes the count cover this frame only.
        Device().Log().Clear();
        billboard.Tick(dt);
        billboard.Render(renderer->GetDevice(), 0);
        // Exactly one DrawPrimitive means the square was drawn.
        return Device().Log().Count("DrawPrimitive") == 1;
    }
    Billboard billboard;
};

TEST_F(BillboardDraw, ANewCoronaWaitsForItsFirstRay)
{
    // A new corona starts occluded; after 0.05 s nothing is drawn, after 0.1 s the trace clears it
    // and the trace timer reads 0.1.
    Place(5.0f, true);
    EXPECT_FALSE(Frame(0.05f));
    EXPECT_EQ(billboard.occluded, 1);
    EXPECT_TRUE(Frame(0.05f));  // 0.1 s: the ray finds the way clear
    EXPECT_EQ(billboard.occluded, 0);
    EXPECT_NEAR(billboard.traceTimer, 0.1f, 1e-6f);
}

// At the maximum distance, or while the Renderer's second option is 0, no
// ray is cast and the corona stays hidden.
TEST_F(BillboardDraw, CoronasAtOrBeyondTheMaximumDistanceStayHidden)
{
    const struct {
        float z;
        uint8_t secondOption;
        bool drawn;
    } cases[] = {{5.0f, 1, false}, {4.99f, 1, true}, {1.0f, 0, false}};
    for (const auto& c : cases) {
        Place(c.z, true);
        billboard.maxDistance = 5.0f;
        // Every case starts from the same occluded, dark state; the first frame runs the trace and
        // the second is the one checked.
        billboard.occluded = 1;
        billboard.intensity = 0.0f;
        billboard.traceTimer = 0.1f;
        renderer->secondOption = c.secondOption;
        Frame(0.1f);
        EXPECT_EQ(Frame(0.1f), c.drawn) << "z " << c.z << " option " << int(c.secondOption);
    }
}

TEST_F(BillboardDraw, CoronaSizeFollowsTheDistanceBetweenNearAndFar)
{
    const struct {
        float z, size;
    } cases[] = {{1.0f, 0.5f}, {10.0f, 4.0f}, {5.5f, 2.25f}, {0.5f, 0.5f}, {20.0f, 4.0f}};
    for (const auto& c : cases) {
        Place(c.z, true);
        // No fade-in and no trace wait, so the first frame draws.
        billboard.fadeInTime = 0.0f;
        billboard.traceTimer = 0.0f;
        ASSERT_TRUE(Frame(0.001f)) << c.z;
        EXPECT_NEAR(billboard.size, c.size, 1e-5f) << c.z;
    }
}

// A plain billboard is drawn depth-tested at full strength; a corona is not
// depth-tested. Either way two triangles of six ring vertices, facing the
// camera.
TEST_F(BillboardDraw, PlainBillboardsTestDepthAndCoronasDoNot)
{
    for (bool corona : {false, true}) {
        Place(5.0f, corona);
        billboard.fadeInTime = 0.0f;
        billboard.traceTimer = 0.0f;
        billboard.size = 2.0f;
        ASSERT_TRUE(Frame(0.001f)) << corona;
        const DeviceCall* states = Device().Log().Last("SetRenderStates");
        ASSERT_NE(states, nullptr);
        // Depth test is on exactly when the billboard is not a corona, and depth write is off for
        // both.
        EXPECT_EQ((states->state->switches & RenderState::kDepthTest) != 0, !corona);
        EXPECT_EQ(states->state->switches & RenderState::kDepthWrite, 0);
        EXPECT_EQ(states->state->blendMode, 1);
        const DeviceCall* draw = Device().Log().Last("DrawPrimitive");
        const std::vector<Vector3> corners = draw->Positions();
        ASSERT_EQ(corners.size(), 6u);
        // A corona five units away takes the size of its distance.
        const float half = corona ? 0.5f + 3.5f * 4.0f / 9.0f : 2.0f;
        EXPECT_NEAR(std::fabs(corners[0].x), half, 1e-4f) << corners[0].x << " " << corners[0].y << " " << corners[0].z;
        EXPECT_NEAR(std::fabs(corners[0].y), half, 1e-4f);
        // The two triangles share a diagonal: vertices 0 and 5 coincide, as do 2 and 3.
        EXPECT_EQ(corners[0], corners[5]);
        EXPECT_EQ(corners[2], corners[3]);
        EXPECT_FLOAT_EQ(corners[1].z, 5.0f);
    }
}

// The factory makes billboards only with a Renderer.
TEST_F(EffectsRendererTest, TheFactoryMakesBillboardsOnlyWithARenderer)
{
    // The billboard maker is removed again at the end so later tests start without it.
    InstallEffects();
    Entity* made = world.CreateEntity(ENTITY_BILLBOARD, "", "glow", 1.0f, false);
    ASSERT_NE(dynamic_cast<Billboard*>(made), nullptr);
    EXPECT_EQ(made->renderPass, 4);
    world.AddEntity(made);
    // With no renderer on the host the maker gives null.
    host.renderer = nullptr;
    EXPECT_EQ(world.CreateEntity(ENTITY_BILLBOARD, "", "glow", 1.0f, false), nullptr);
    gEffectMakers[ENTITY_BILLBOARD] = nullptr;
}

TEST_F(EffectsRendererTest, BillboardsRoundTripThroughTheWorldsSave)
{
    InstallEffects();
    auto* b = dynamic_cast<Billboard*>(world.CreateEntity(ENTITY_BILLBOARD, "", "glow", 1.0f, false));
    ASSERT_NE(b, nullptr);
    world.AddEntity(b);
    b->SetPosition(Vector3(1.0f, 2.0f, 3.0f));
    b->SetCorona(true);
    b->blendMode = 3;
    b->textureName = String("flare");
    b->colour.SetPacked(0x80FF4020);
    b->fadeInTime = 0.25f;
    b->farSize = 6.0f;
    b->maxDistance = 40.0f;
    b->wasVisible = 1;
    b->occluded = 0;
    b->traceTimer = 0.05f;

    // A 64 KiB save buffer.
    SaveBuffer s(1 << 16);
    ASSERT_TRUE(world.SaveEntities(s.file));
    s.Rewind();
    World other;
    // The host is pointed at the loading world for the load and restored afterwards.
    host.world = &other;
    ASSERT_TRUE(other.LoadEntities(s.file));
    auto* loaded = dynamic_cast<Billboard*>(other.GetEntityByIndex(b->index));
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(loaded->position, Vector3(1.0f, 2.0f, 3.0f));
    EXPECT_EQ(loaded->billboardFlags, Billboard::kFlagCorona);
    EXPECT_EQ(loaded->blendMode, 3);
    EXPECT_STREQ(loaded->textureName.Text(), "flare");
    // The texture is found again from the saved name.
    EXPECT_NE(loaded->texture, nullptr);
    EXPECT_EQ(loaded->colour.GetValue(), 0x80FF4020u);
    EXPECT_FLOAT_EQ(loaded->fadeInTime, 0.25f);
    EXPECT_FLOAT_EQ(loaded->size, 6.0f);  // the far size after a load
    EXPECT_FLOAT_EQ(loaded->maxDistance, 40.0f);
    EXPECT_EQ(loaded->wasVisible, 1);
    EXPECT_EQ(loaded->occluded, 0);
    EXPECT_FLOAT_EQ(loaded->traceTimer, 0.05f);
    other.Release();
    host.world = &world;
    gEffectMakers[ENTITY_BILLBOARD] = nullptr;
}

TEST(BillboardLoad, AWrongTokenIsLoggedAndReadsNothingElse)
{
    SaveBuffer s;
    // 24211 written as two little-endian bytes, a token that is not the billboard's; LoadEntity
    // must fail and log a single line.
    const uint8_t particleToken[2] = {24211 & 0xFF, 24211 >> 8};
    s.file.Write(particleToken, 2);
    s.Rewind();
    LogCapture log;
    Billboard b;
    EXPECT_FALSE(b.LoadEntity(s.file));
    EXPECT_EQ(LogCapture::Lines(), (std::vector<std::string>{"Token test failure: Billboard::LoadEntity()\n"}));
}

}  // namespace
