/*
 * Checks RotationAxis through TransformCoord on row vectors: a turn by the angle about the axis,
 * counter-clockwise when seen from the axis tip. The axis length is normalised out, a negated axis
 * turns the other way, a point on the axis stays put, and a near-zero axis gives the identity.
 */
#include "math/TransformCoord.h"
#include "render/effects/EffectHelpers.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

TEST(RotationAxis, TurnsRowVectorsAboutTheAxis)
{
    const float a = 0.7f;
    const struct {
        const char* what;
        Vector3 axis, in, out;
    } cases[] = {
        {"about +z", {0, 0, 1}, {1, 0, 0}, {std::cos(a), std::sin(a), 0}},
        {"about +z, unnormalised", {0, 0, 5}, {1, 0, 0}, {std::cos(a), std::sin(a), 0}},
        {"about -z turns the other way", {0, 0, -1}, {1, 0, 0}, {std::cos(a), -std::sin(a), 0}},
        {"about +x", {1, 0, 0}, {0, 1, 0}, {0, std::cos(a), std::sin(a)}},
        {"general axis keeps its own direction", {1, 1, 1}, {2, 2, 2}, {2, 2, 2}},
        {"too short an axis gives the identity", {0.00001f, 0.00001f, 0}, {1, 2, 3}, {1, 2, 3}},
    };
    for (const auto& c : cases) {
        // Each case rotates its input point and compares the result to the expected point per
        // coordinate, within 1e-5.
        const Vector3 got = TransformCoord(RotationAxis(a, c.axis.x, c.axis.y, c.axis.z), c.in);
        EXPECT_NEAR(got.x, c.out.x, 1e-5f) << c.what;
        EXPECT_NEAR(got.y, c.out.y, 1e-5f) << c.what;
        EXPECT_NEAR(got.z, c.out.z, 1e-5f) << c.what;
    }
}

}  // namespace
