/*
 * Checks single sprites and beams drawn through the particle system with a fixed camera and a 640
 * by 480 viewport. Sprites are checked for the render state, viewport and fog calls of their draw,
 * and for their strip of four vertices. Those vertices face the camera and turn by the sprite's
 * rotation, or follow the world axes when the sprite is oriented. Beams are checked for how their
 * mode chooses texture coordinates and the side each point is widened toward, and for drawing
 * nothing with a single point. Vertices are read back from the vertex ring.
 */
#include "ParticleDrawingTestUtil.h"

#include "render/device/RenderState.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

class ParticleSpriteBeamTest : public ParticleDrawingTest {
protected:
    void SetUp() override
    {
        ParticleDrawingTest::SetUp();
        camera.viewportWidth = 640;
        camera.viewportHeight = 480;
        // Clearing the log after the base set-up leaves only each test's own calls in it.
        Device().Log().Clear();
    }
    std::vector<StoredVertex> Drawn(int first, int count)
    {
        std::vector<StoredVertex> out;
        for (int i = 0; i < count; ++i)
            out.push_back(RingVertex(first + i));
        return out;
    }
};

TEST_F(ParticleSpriteBeamTest, ASpriteIsAStripInFrontOfTheScene)
{
    ParticleSprite sprite;
    sprite.position = Vector3(1, 2, 10);
    sprite.size = 2.0f;
    sprite.colour = 0x80FF0000u;
    sprite.blendMode = 2;
    sprite.texture = 77;
    UseRingUpTo(12);
    // DrawSprite sets the viewport twice, the second time with a last pair of 0 1, and sets fog
    // twice. It issues one strip draw starting at ring vertex 12.
    Particles().DrawSprite(camera, sprite, false);

    const DeviceCallLog& log = Device().Log();
    EXPECT_EQ(log.Args("SetViewport"), (std::vector<std::string>{"0 0 640 480 0 0.3", "0 0 640 480 0 1"}));
    EXPECT_EQ(log.Args("DrawPrimitive"), std::vector<std::string>{"2 12 2 -1 -1 0"});
    EXPECT_EQ(log.Args("SetFog").size(), 2u);
    const RenderState& state = *log.Last("SetRenderStates")->state;
    EXPECT_EQ(state.blendMode, 2);
    EXPECT_EQ(state.cullMode, 0);
    EXPECT_NE(state.switches & RenderState::kDepthTest, 0);
    EXPECT_EQ(state.switches & (RenderState::kDepthWrite | RenderState::kAlphaTest), 0);
    const auto* selected = log.Named("SetTextureTransform").back();
    ASSERT_EQ(selected->stages.size(), 1u);
    EXPECT_EQ(selected->stages[0].texture, 77);

    // Strip order: corners 0, 1, 3, 2.
    const Vector3 r = camera.GetRightVector() * 2.0f;
    const Vector3 u = camera.GetUpVector() * 2.0f;
    const Vector3 p = sprite.position;
    // Size acts as a half-extent: with size 2, each corner lies 2 along the camera's right and up
    // axes from the position.
    const Vector3 expected[4] = {p - r + u, p + r + u, p - r - u, p + r - u};
    const float tu[4] = {0, 1, 0, 1};
    const float tv[4] = {1, 1, 0, 0};
    std::vector<StoredVertex> v = Drawn(12, 4);
    for (int k = 0; k < 4; ++k) {
        SCOPED_TRACE(k);
        ExpectNear(v[k].position, expected[k]);
        EXPECT_EQ(v[k].colour, 0x80FF0000u);
        EXPECT_EQ(v[k].u, tu[k]);
        EXPECT_EQ(v[k].v, tv[k]);
    }
}

TEST_F(ParticleSpriteBeamTest, ASpriteTurnsAboutTheLineOfSightOrTakesItsOwnOrientation)
{
    ParticleSprite sprite;
    sprite.position = Vector3(0, 0, 10);
    sprite.size = 1.0f;
    // A quarter turn.
    sprite.rotation = 1.5707964f;
    Particles().DrawSprite(camera, sprite, false);
    std::vector<StoredVertex> v = Drawn(Particles().GetVertexRing()->GetLastStart(), 4);
    // Corner 1 - corner 0 is twice the turned right axis: a quarter turn
    // makes it the camera's up axis or its opposite.
    const Vector3 turnedRight = (v[1].position - v[0].position) * 0.5f;
    EXPECT_NEAR(std::fabs(turnedRight.Dot(camera.GetUpVector())), 1.0f, 1e-5f);
    EXPECT_NEAR(turnedRight.Dot(camera.GetRightVector()), 0.0f, 1e-5f);

    // Oriented: the world axes turned by the orientation, the camera ignored.
    sprite.rotation = 0.0f;
    // The camera angles change, but the oriented corners stay at x and y of plus or minus 1 around
    // (0,0,10), which shows they ignore the camera.
    camera.angles = Vector3(30, 40, 0);
    camera.Update();
    Particles().DrawSprite(camera, sprite, true);
    v = Drawn(Particles().GetVertexRing()->GetLastStart(), 4);
    ExpectNear(v[0].position, Vector3(-1, 1, 10));
    ExpectNear(v[1].position, Vector3(1, 1, 10));
    ExpectNear(v[2].position, Vector3(-1, -1, 10));
    ExpectNear(v[3].position, Vector3(1, -1, 10));
}

TEST_F(ParticleSpriteBeamTest, BeamTextureCoordinatesFollowTheMode)
{
    const struct {
        int mode;
        int points;
        std::vector<float> u;
    } cases[] = {
        {11, 2, {0, 1}},
        {11, 3, {0, 1, 0}},
        {0, 3, {0, 0.5f, 1}},
        {2, 5, {0, 0.25f, 0.5f, 0.75f, 1}},
    };
    // Mode 11 alternates u between 0 and 1 from point to point. Modes 0 and 2 spread u evenly,
    // with point i getting i / (points - 1), so five points step by 0.25.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mode);
        ParticleBeam beam;
        for (int i = 0; i < c.points; ++i)
            beam.points.Push(Vector3(float(i), 0, 10));
        beam.mode = c.mode;
        Device().Log().Clear();
        Particles().DrawBeam(camera, beam);
        const int first = Particles().GetVertexRing()->GetLastStart();
        // Each point adds two vertices, so the count argument 2 * points - 2 is the triangle count
        // of a strip of 2 * points vertices.
        EXPECT_EQ(Device().Log().Args("DrawPrimitive"),
                  std::vector<std::string>{"2 " + std::to_string(first) + " " + std::to_string(2 * c.points - 2) +
                                           " -1 -1 0"});
        std::vector<StoredVertex> v = Drawn(first, 2 * c.points);
        for (int i = 0; i < c.points; ++i) {
            EXPECT_EQ(v[2 * i].u, c.u[i]) << "point " << i;
            EXPECT_EQ(v[2 * i + 1].u, c.u[i]) << "point " << i;
            EXPECT_EQ(v[2 * i].v, 0.0f);
            EXPECT_EQ(v[2 * i + 1].v, 1.0f);
        }
        // Later quad batches start on a quad boundary.
        EXPECT_EQ(Particles().GetVertexRing()->GetUsed() % 4, 0);
    }
}

TEST_F(ParticleSpriteBeamTest, BeamSidesFollowTheMode)
{
    const Vector3 right = camera.GetRightVector();
    const Vector3 up = camera.GetUpVector();
    // Along x in front of the camera: across the line of sight is +-y.
    const struct {
        int mode;
        Vector3 side;
    } cases[] = {
        {1, right * 2.0f},
        {12, up * 2.0f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mode);
        ParticleBeam beam;
        beam.points.Push(Vector3(0, 0, 10));
        beam.points.Push(Vector3(4, 0, 10));
        beam.width = 4.0f;
        beam.mode = c.mode;
        Particles().DrawBeam(camera, beam);
        std::vector<StoredVertex> v = Drawn(Particles().GetVertexRing()->GetLastStart(), 4);
        ExpectNear(v[0].position, Vector3(0, 0, 10) + c.side);
        ExpectNear(v[1].position, Vector3(0, 0, 10) - c.side);
        ExpectNear(v[3].position, Vector3(4, 0, 10) - c.side);
    }
    // A beam left in its default mode takes a side perpendicular to both the segment and the view
    // ray.
    ParticleBeam beam;
    beam.points.Push(Vector3(0, 0, 10));
    beam.points.Push(Vector3(4, 0, 10));
    beam.width = 4.0f;
    Particles().DrawBeam(camera, beam);
    std::vector<StoredVertex> v = Drawn(Particles().GetVertexRing()->GetLastStart(), 4);
    // Perpendicular to the segment and to the view ray, half the width long;
    // the last point keeps the last segment's side.
    const Vector3 side = v[0].position - Vector3(0, 0, 10);
    // Half of width 4 is 2; the segment runs along x in front of the camera, so the whole side
    // lies along y.
    EXPECT_NEAR(side.Length(), 2.0f, 1e-5f);
    EXPECT_NEAR(std::fabs(side.y), 2.0f, 1e-5f);
    ExpectNear(v[2].position - Vector3(4, 0, 10), side);
}

TEST_F(ParticleSpriteBeamTest, ABeamOfOnePointDrawsNothing)
{
    ParticleBeam beam;
    beam.points.Push(Vector3(0, 0, 10));
    Particles().DrawBeam(camera, beam);
    // With a single point there is no segment, so nothing is drawn and the vertex buffer is never
    // locked.
    EXPECT_EQ(Device().Log().Count("DrawPrimitive"), 0);
    EXPECT_EQ(Device().Log().Count("LockVertexBuffer"), 0);
}

} // namespace
