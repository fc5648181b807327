#include "world/Camera.h"

#include <cmath>

namespace {

// The mirror that turns the right-handed world into the left-handed view.
Matrix4 FlipZ()
{
    return Matrix4::MakeScale(Vector3(1.0f, 1.0f, -1.0f));
}

Vector3 AnglesInRadians(const Vector3& degrees)
{
    return degrees * Camera::kDegreesToRadians;
}

} // namespace

Matrix4 Camera::AngleRotation(const Vector3& radians)
{
    float cx = std::cos(radians.x), sx = std::sin(radians.x);
    float cy = std::cos(radians.y), sy = std::sin(radians.y);
    Matrix4 aboutY(Vector4(cx, 0.0f, -sx, 0.0f), Vector4(0.0f, 1.0f, 0.0f, 0.0f), Vector4(sx, 0.0f, cx, 0.0f),
                   Vector4(0.0f, 0.0f, 0.0f, 1.0f));
    Matrix4 aboutX(Vector4(1.0f, 0.0f, 0.0f, 0.0f), Vector4(0.0f, cy, sy, 0.0f), Vector4(0.0f, -sy, cy, 0.0f),
                   Vector4(0.0f, 0.0f, 0.0f, 1.0f));
    return aboutY * Matrix4::MakeRotationZ(radians.z) * aboutX;
}

void Camera::Update()
{
    view = Matrix4::MakeTranslation(GetPosition() * -1.0f) * AngleRotation(AnglesInRadians(GetAngles())) * FlipZ();
}

void Camera::SetAdditionalRotation(const Quaternion& q)
{
    view = Matrix4::MakeTranslation(GetPosition() * -1.0f) * Matrix4(q).Transposed() *
           AngleRotation(AnglesInRadians(GetAngles())) * FlipZ();
}
