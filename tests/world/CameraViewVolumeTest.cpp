#include "world/Camera.h"
#include "world/PerspectiveFixture.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

constexpr float kPi = 3.14159265f;

// An eye at (2, 3, 8.5) turned to look along +x, 90 degrees wide and high,
// seeing from 0.5 to 100 ahead.
Camera LookingAlongX()
{
    Camera camera;
    camera.position = Vector3(2, 3, 8.5f);
    camera.angles = Vector3(90, 0, 0);
    camera.projection = TestPerspective(kPi / 2, 1.0f, 0.5f, 100.0f);
    camera.Update();
    return camera;
}

TEST(CameraViewVolume, UpdateGivesTheFrustumOfViewAndProjection)
{
    Camera camera = LookingAlongX();
    const ConvexVolume& v = camera.viewVolume;
    ASSERT_EQ(6, v.count);
    // Near and far face along the view axis, at their distances from the eye.
    EXPECT_NEAR(-1.0f, v.planes[4].x, 1e-5f);
    EXPECT_NEAR(-2.5f, v.planes[4].w, 1e-4f);
    EXPECT_NEAR(1.0f, v.planes[5].x, 1e-5f);
    EXPECT_NEAR(102.0f, v.planes[5].w, 1e-2f);
    for (int i = 0; i < 6; i++)
        EXPECT_NEAR(1.0f, v.planes[i].Normal().Length(), 1e-5f) << i;

    struct Case {
        Vector3 p;
        bool inside;
    } cases[] = {
        {{10, 3, 8.5f}, true},
        {{10, 3, 16}, true},        // 7.5 aside at 8 ahead: within 45 degrees
        {{10, 3, 17}, false},       // 8.5 aside: outside the +z side
        {{10, 11.5f, 8.5f}, false}, // above
        {{0, 3, 8.5f}, false},      // behind
        {{2.4f, 3, 8.5f}, false},   // nearer than the near plane
        {{101, 3, 8.5f}, true},
        {{103, 3, 8.5f}, false},    // beyond the far plane
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.inside, v.ContainsPoint(c.p)) << c.p.x << " " << c.p.y << " " << c.p.z;
    // The volume agrees with the clip-space test of the view-projection.
    const Vector4 clip = camera.viewProjection.TransformVector4(Vector4(Vector3(10, 3, 8.5f), 1.0f));
    EXPECT_NEAR(8.0f, clip.w, 1e-4f);
}

TEST(CameraViewVolume, AnExtraTurnTurnsTheVolume)
{
    // A half turn about Y on top of looking along +x looks along -x.
    Camera camera = LookingAlongX();
    camera.SetAdditionalRotation(Quaternion(0, 0, 1, 0));
    EXPECT_TRUE(camera.viewVolume.ContainsPoint(Vector3(-6, 3, 8.5f)));
    EXPECT_FALSE(camera.viewVolume.ContainsPoint(Vector3(10, 3, 8.5f)));
    camera.Update();
    EXPECT_TRUE(camera.viewVolume.ContainsPoint(Vector3(10, 3, 8.5f)));
}

} // namespace
