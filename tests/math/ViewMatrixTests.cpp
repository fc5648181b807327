/*
 * Checks the view and rotation builders of Matrix4 through TransformPoint and TransformVector. The
 * comparisons use tolerances because these builders rely on trigonometry and square roots.
 * ExpectNear reads elements through operator() as (row, column).
 */
#include "math/Matrix4.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

void ExpectNear(const Matrix4& got, const Matrix4& want)
{
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            EXPECT_NEAR(got(r, c), want(r, c), 1e-5f) << "element " << r << "," << c;
}

void ExpectNear(const Vector3& got, const Vector3& want)
{
    EXPECT_NEAR(got.x, want.x, 1e-4f);
    EXPECT_NEAR(got.y, want.y, 1e-4f);
    EXPECT_NEAR(got.z, want.z, 1e-4f);
}

// The view looks along +z, so looking down -z from the origin only mirrors z.
TEST(ViewMatrix, LookingDownMinusZFromTheOriginIsTheMirrorOfZ)
{
    ExpectNear(Matrix4::MakeLookAt(Vector3(0, 0, 0), Vector3(0, 0, -1), Vector3(0, 1, 0)),
               Matrix4::MakeScale(Vector3(1, 1, -1)));
}

// The eye maps to the origin, the target onto +z at its distance, up stays
// up and the right-hand side of the view is +x.
TEST(ViewMatrix, LookAtPutsTheTargetAheadOnPlusZ)
{
    struct Case {
        Vector3 eye, target;
    } cases[] = {
        {{1, 2, 3}, {1, 2, -7}},
        {{0, 0, 0}, {5, 0, 0}},
        {{-4, 1, 2}, {2, 9, -6}},
    };
    for (const Case& c : cases) {
        Matrix4 view = Matrix4::MakeLookAt(c.eye, c.target, Vector3(0, 1, 0));
        ExpectNear(view.TransformPoint(c.eye), Vector3(0, 0, 0));
        // The target's image has z equal to the eye-to-target distance.
        ExpectNear(view.TransformPoint(c.target), Vector3(0, 0, (c.target - c.eye).Length()));
        Vector3 forward = (c.target - c.eye).Normalized();
        // Right is forward x up, normalised, and its image must land with x = 1. Only the sign of
        // up's image is checked, because up is not perpendicular to forward in the last case.
        Vector3 right = Vector3::Cross(forward, Vector3(0, 1, 0)).Normalized();
        EXPECT_NEAR(view.TransformVector(right).x, 1.0f, 1e-5f);
        EXPECT_GT(view.TransformVector(Vector3(0, 1, 0)).y, 0.0f);
    }
}

TEST(ViewMatrix, RotationZTurnsXTowardY)
{
    Matrix4 r = Matrix4::MakeRotationZ(static_cast<float>(M_PI / 2));
    // In row-vector form this maps x to +y, the other way round from the matrix of a 90-degree
    // quaternion about z.
    ExpectNear(r.TransformVector(Vector3(1, 0, 0)), Vector3(0, 1, 0));
    ExpectNear(r.TransformVector(Vector3(0, 1, 0)), Vector3(-1, 0, 0));
    ExpectNear(r.TransformVector(Vector3(0, 0, 1)), Vector3(0, 0, 1));
}

// Scale and translation go; the rotation stays.
TEST(ViewMatrix, SetRigidKeepsOnlyTheRotation)
{
    Matrix4 rotation = Matrix4::MakeRotationZ(0.7f);
    // The scale here is uniform, and SetRigid leaves just the rotation part of this product.
    Matrix4 scaled = Matrix4::MakeScale(Vector3(3, 3, 3)) * rotation * Matrix4::MakeTranslation(5, -6, 7);
    Matrix4 rigid;
    rigid.SetRigid(scaled);
    ExpectNear(rigid, rotation);
}

} // namespace
