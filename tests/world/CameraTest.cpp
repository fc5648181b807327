/*
 * Checks Camera's getters, which add the displacement offsets to the raw position and angles. Also
 * checks the view that Update builds from the angles, that an extra rotation lasts only until the
 * next Update, and that FogParams::CopyDisabled copies every field except the mode. Each test sets
 * public fields directly and reads results back through the getters or the forward vector.
 */
#include "world/Camera.h"
#include "world/Environment.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

void ExpectNear(const Vector3& got, const Vector3& want)
{
    EXPECT_NEAR(got.x, want.x, 1e-4f);
    EXPECT_NEAR(got.y, want.y, 1e-4f);
    EXPECT_NEAR(got.z, want.z, 1e-4f);
}

TEST(Camera, ReadsAddTheDisplacements)
{
    Camera camera;
    camera.position = Vector3(1, 2, 3);
    camera.positionDisplacement = Vector3(10, 20, 30);
    camera.angles = Vector3(5, 6, 7);
    camera.rotationDisplacement = Vector3(1, 1, 1);
    ExpectNear(camera.GetPosition(), Vector3(11, 22, 33));
    ExpectNear(camera.GetAngles(), Vector3(6, 7, 8));
    // GetRawAngles leaves the rotation displacement out.
    ExpectNear(camera.GetRawAngles(), Vector3(5, 6, 7));
}

// The view puts the eye at the origin; each angle turns the way Update
// composes them, seen through the forward vector (column 2).
TEST(Camera, UpdateTurnsTheViewByEachAngle)
{
    struct Case {
        Vector3 degrees;
        Vector3 forward;
    } cases[] = {
        {{0, 0, 0}, {0, 0, -1}},
        {{90, 0, 0}, {1, 0, 0}},    // x turns about Y
        {{0, 90, 0}, {0, -1, 0}},   // y turns about X
        {{0, 0, 90}, {0, 0, -1}},   // z rolls about the viewing axis
    };
    for (const Case& c : cases) {
        Camera camera;
        camera.position = Vector3(4, -2, 9);
        camera.angles = c.degrees;
        camera.Update();
        // Whatever the angles, the eye maps to the origin of view space.
        ExpectNear(camera.view.TransformPoint(camera.position), Vector3(0, 0, 0));
        ExpectNear(camera.GetForwardVector(), c.forward);
    }
}

TEST(Camera, AdditionalRotationIsDroppedByTheNextUpdate)
{
    Camera camera;
    // With w = cos 0.5 and y = sin 0.5 this turns one radian about Y, so the forward x becomes
    // about sin 1 = 0.84, well off -z.
    camera.SetAdditionalRotation(Quaternion(std::cos(0.5f), 0, std::sin(0.5f), 0));
    EXPECT_GT(std::fabs(camera.GetForwardVector().x), 0.5f);
    camera.Update();
    ExpectNear(camera.GetForwardVector(), Vector3(0, 0, -1));
}

TEST(FogParams, CopyDisabledTurnsOnlyTheModeOff)
{
    FogParams fog;
    fog.mode = 3;
    fog.start = 1.5f;
    fog.end = 99.0f;
    fog.density = 0.25f;
    fog.colour = 0x80112233;
    fog.start2 = 2.5f;
    fog.end2 = 7.0f;
    fog.colour2 = 0x01020304;
    FogParams off = FogParams::CopyDisabled(fog);
    EXPECT_EQ(off.mode, 0);
    EXPECT_EQ(fog.mode, 3);
    EXPECT_EQ(off.start, 1.5f);
    EXPECT_EQ(off.end, 99.0f);
    EXPECT_EQ(off.density, 0.25f);
    EXPECT_EQ(off.colour, 0x80112233u);
    EXPECT_EQ(off.start2, 2.5f);
    EXPECT_EQ(off.end2, 7.0f);
    EXPECT_EQ(off.colour2, 0x01020304u);
}

} // namespace
