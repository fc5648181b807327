/*
 * Checks the pure geometry helpers that particle drawing builds on: choosing camera axes for a
 * pass, placing the four corners of a camera-facing quad, building an axis rotation, stretching
 * sparks along their velocity and packing colours. Each test calls a helper directly with
 * hand-picked numbers and compares the result with values worked out by hand, so no device or
 * renderer is involved. The corner order checked here (top-left, top-right, bottom-right,
 * bottom-left) is the order that the quad writer and the renderers use when they lay out vertices
 * and texture coordinates.
 */
#include "render/Renderer.h"
#include "render/effects/ParticleQuadGeometry.h"
#include "world/Camera.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

constexpr float kHalfPi = 1.57079632679f;

// Compares each component within a fixed 1e-5 tolerance and tags each failure with the caller's
// label, so a case table shows which entry broke.
void ExpectNear(const Vector3& actual, const Vector3& expected, const char* what)
{
    EXPECT_NEAR(actual.x, expected.x, 1e-5f) << what;
    EXPECT_NEAR(actual.y, expected.y, 1e-5f) << what;
    EXPECT_NEAR(actual.z, expected.z, 1e-5f) << what;
}

// A camera whose main view has right +X, up +Y, forward +Z and whose second
// view is turned so right is +Z and up is +X: any mix-up of the two shows.
Camera TwoViewCamera()
{
    Camera camera;
    camera.view = Matrix4::Identity();
    // Each axis of the second view is a different permutation of the main view's axes, so
    // returning the main axes, or swapping right and up, fails at least one check.
    camera.secondView = Matrix4(Vector4(0, 1, 0, 0), Vector4(0, 0, 1, 0), Vector4(1, 0, 0, 0), Vector4(0, 0, 0, 1));
    return camera;
}

TEST(ParticleQuadGeometryTest, PassFlagPicksTheSecondViewAxes)
{
    Camera camera = TwoViewCamera();
    ParticleViewAxes main = GetParticleViewAxes(camera, kPassParticles);
    ExpectNear(main.right, Vector3(1, 0, 0), "main right");
    ExpectNear(main.up, Vector3(0, 1, 0), "main up");
    ExpectNear(main.forward, Vector3(0, 0, 1), "main forward");
    ParticleViewAxes second = GetParticleViewAxes(camera, kPassParticles | kPassSecondView);
    ExpectNear(second.right, Vector3(0, 0, 1), "second right");
    ExpectNear(second.up, Vector3(1, 0, 0), "second up");
    ExpectNear(second.forward, Vector3(0, 1, 0), "second forward");
}

TEST(ParticleQuadGeometryTest, UnrotatedParticleSpansTheCameraAxesInCornerOrder)
{
    ParticleViewAxes axes{Vector3(1, 0, 0), Vector3(0, 1, 0), Vector3(0, 0, 1)};
    Vector3 right, up, corners[4];
    // A size of 2 scales both axes to length 2, and the corners sit at the centre minus or plus
    // right and plus or minus up: corner 0 is (10-2, 20+2, 30) = (8, 22, 30).
    GetParticleCorners(axes, Vector3(10, 20, 30), 2.0f, 0.0f, right, up, corners);
    ExpectNear(right, Vector3(2, 0, 0), "right");
    ExpectNear(up, Vector3(0, 2, 0), "up");
    // Corner 0 top-left, 1 top-right, 2 bottom-right, 3 bottom-left, so the
    // texture coordinates (0,1) (1,1) (1,0) (0,0) map the image upright.
    ExpectNear(corners[0], Vector3(8, 22, 30), "corner 0");
    ExpectNear(corners[1], Vector3(12, 22, 30), "corner 1");
    ExpectNear(corners[2], Vector3(12, 18, 30), "corner 2");
    ExpectNear(corners[3], Vector3(8, 18, 30), "corner 3");
}

TEST(ParticleQuadGeometryTest, QuarterTurnMovesRightOntoTheUpAxis)
{
    ParticleViewAxes axes{Vector3(1, 0, 0), Vector3(0, 1, 0), Vector3(0, 0, 1)};
    Vector3 right, up, corners[4];
    // The quad spins about the forward axis, and only magnitudes are checked, so the test passes
    // for either turning direction.
    GetParticleCorners(axes, Vector3(0, 0, 0), 1.0f, kHalfPi, right, up, corners);
    // Right turns into up (or its opposite) and up into right's line; the
    // quad stays square and in the view plane.
    EXPECT_NEAR(std::fabs(right.y), 1.0f, 1e-5f);
    EXPECT_NEAR(right.x, 0.0f, 1e-5f);
    EXPECT_NEAR(std::fabs(up.x), 1.0f, 1e-5f);
    EXPECT_NEAR(up.y, 0.0f, 1e-5f);
    for (const Vector3& c : corners)
        EXPECT_NEAR(c.z, 0.0f, 1e-5f);
}

TEST(ParticleQuadGeometryTest, AxisRotationMatchesKnownTurns)
{
    struct Case {
        const char* name;
        float angle;
        Vector3 axis, in, out;
    } cases[] = {
        {"zero angle is identity", 0.0f, Vector3(0, 0, 1), Vector3(1, 2, 3), Vector3(1, 2, 3)},
        {"quarter turn about Z", kHalfPi, Vector3(0, 0, 1), Vector3(1, 0, 0), Vector3(0, 1, 0)},
        {"quarter turn about X", kHalfPi, Vector3(1, 0, 0), Vector3(0, 1, 0), Vector3(0, 0, 1)},
        {"quarter turn about Y", kHalfPi, Vector3(0, 1, 0), Vector3(0, 0, 1), Vector3(1, 0, 0)},
        {"axis itself is fixed", 1.0f, Vector3(0.6f, 0.8f, 0), Vector3(0.6f, 0.8f, 0), Vector3(0.6f, 0.8f, 0)},
    };
    for (const Case& c : cases) {
        // The quarter-turn cases follow the right-hand rule: X goes to Y about Z, Y to Z about X,
        // and Z to X about Y. A unit axis that is not a coordinate axis must map onto itself at
        // any angle.
        Matrix4 m = MakeAxisRotation(c.angle, c.axis.x, c.axis.y, c.axis.z);
        ExpectNear(m.TransformVector(c.in), c.out, c.name);
        // For every case the matrix keeps 1 at element (3,3) and 0 at (3,0).
        EXPECT_FLOAT_EQ(m(3, 3), 1.0f) << c.name;
        EXPECT_FLOAT_EQ(m(3, 0), 0.0f) << c.name;
    }
}

TEST(ParticleQuadGeometryTest, SparkRunsAlongItsVelocityAcrossTheLineOfSight)
{
    Vector3 direction, side, corners[4];
    // Moving along +X at speed 3, seen from +Z: the side lies along Y.
    GetSparkCorners(Vector3(1, 0, 0), Vector3(3, 0, 0), 2.0f, 0.5f, Vector3(1, 0, 10), direction, side, corners);
    // The direction is the velocity times the length, (3,0,0) * 2 = (6,0,0). Corners 0 and 1 carry
    // the side, and corners 2 and 3 lie on the path from (1,0,0) to (7,0,0).
    ExpectNear(direction, Vector3(6, 0, 0), "direction scales with speed");
    EXPECT_NEAR(std::fabs(side.y), 0.5f, 1e-5f);
    EXPECT_NEAR(side.x, 0.0f, 1e-5f);
    ExpectNear(corners[0], Vector3(1, 0, 0) + side, "corner 0");
    ExpectNear(corners[1], Vector3(7, 0, 0) + side, "corner 1");
    ExpectNear(corners[2], Vector3(7, 0, 0), "corner 2");
    ExpectNear(corners[3], Vector3(1, 0, 0), "corner 3");

    // The centred form reaches the direction both ways: twice as long.
    Vector3 centred[4];
    // The centred form spans from the position minus the direction to the position plus the
    // direction, 1-6 = -5 to 1+6 = 7. The side is added on corners 0 and 1 and subtracted on
    // corners 2 and 3.
    GetCentredSparkCorners(Vector3(1, 0, 0), direction, side, centred);
    ExpectNear(centred[0], Vector3(-5, 0, 0) + side, "centred 0");
    ExpectNear(centred[1], Vector3(7, 0, 0) + side, "centred 1");
    ExpectNear(centred[2], Vector3(7, 0, 0) - side, "centred 2");
    ExpectNear(centred[3], Vector3(-5, 0, 0) - side, "centred 3");
}

TEST(ParticleQuadGeometryTest, SparkAtRestIsDegenerate)
{
    Vector3 direction, side, corners[4];
    // With zero velocity the direction is zero, and every corner must collapse onto the position;
    // a NaN corner would fail the near check.
    GetSparkCorners(Vector3(4, 5, 6), Vector3(0, 0, 0), 2.0f, 0.5f, Vector3(0, 0, 0), direction, side, corners);
    for (const Vector3& c : corners)
        ExpectNear(c, Vector3(4, 5, 6), "corner at the position");
}

TEST(ParticleQuadGeometryTest, ColourPacksTruncatedChannels)
{
    struct Case {
        const char* name;
        uint8_t options;
        float bloomWeight, bloomBrightness;
        float r, g, b, a;
        uint32_t expected;
    } cases[] = {
        {"option bit 3 clear", 0, 1.25f, 0.5f, 1.0f, 0.5f, 0.0f, 0.5f, 0x7FFF7F00},
        {"bit 3 with zero bloom weight", Renderer::kOptionBit3, 0.0f, 0.5f, 1.0f, 0.5f, 0.0f, 0.5f, 0x7FFF7F00},
        // Brightness scales the colour but never the alpha.
        {"bit 3 with bloom weight", Renderer::kOptionBit3, 1.25f, 0.5f, 1.0f, 0.5f, 0.0f, 1.0f, 0xFF7F3F00},
        {"other options ignored", Renderer::kShadows, 1.25f, 0.5f, 1.0f, 1.0f, 1.0f, 1.0f, 0xFFFFFFFF},
        {"just below a step truncates", 0, 0.0f, 0.0f, 0.999f, 0.0f, 0.0f, 0.0f, 0x00FE0000},
    };
    for (const Case& c : cases) {
        // In these cases the scale is bloomBrightness only when kOptionBit3 is set and bloomWeight
        // is nonzero; otherwise it is 1. The scale multiplies the colour but not the alpha, and
        // each channel times 255 is truncated into ARGB bytes: alpha 0.5 gives 0x7F, and with
        // scale 0.5 red 1 gives 0x7F and green 0.5 gives 0x3F. Likewise 0.999 * 255 = 254.7
        // truncates to 0xFE.
        float scale = ParticleColorScale(c.options, c.bloomWeight, c.bloomBrightness);
        EXPECT_EQ(PackParticleColor(c.r, c.g, c.b, c.a, scale), c.expected) << c.name;
    }
}

} // namespace
