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

// Column c of m as the plane coefficients (a, b, c, e) of a clip coordinate:
// the coordinate of point p is a p.x + b p.y + c p.z + e.
Vector4 ClipColumn(const Matrix4& m, int c)
{
    return Vector4(m(0, c), m(1, c), m(2, c), m(3, c));
}

// a + s b.
Vector4 Combine(const Vector4& a, float s, const Vector4& b)
{
    return Vector4(a.x + s * b.x, a.y + s * b.y, a.z + s * b.z, a.w + s * b.w);
}

// The plane on which the clip expression k is 0, facing where k < 0, scaled to
// a unit normal (a degenerate expression keeps its zero normal).
Plane OutwardPlane(const Vector4& k)
{
    Plane plane(-k.x, -k.y, -k.z, k.w);
    if (plane.Normal().Length() > 0.0f)
        plane.Normalize();
    return plane;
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
    UpdateViewVolume();
}

void Camera::UpdateViewVolume()
{
    viewProjection = view * projection;
    const Vector4 x = ClipColumn(viewProjection, 0);
    const Vector4 y = ClipColumn(viewProjection, 1);
    const Vector4 z = ClipColumn(viewProjection, 2);
    const Vector4 w = ClipColumn(viewProjection, 3);
    viewVolume.planes[0] = OutwardPlane(Combine(w, 1.0f, x));
    viewVolume.planes[1] = OutwardPlane(Combine(w, -1.0f, x));
    viewVolume.planes[2] = OutwardPlane(Combine(w, 1.0f, y));
    viewVolume.planes[3] = OutwardPlane(Combine(w, -1.0f, y));
    viewVolume.planes[4] = OutwardPlane(z);
    viewVolume.planes[5] = OutwardPlane(Combine(w, -1.0f, z));
    viewVolume.count = 6;
}

void Camera::SetAdditionalRotation(const Quaternion& q)
{
    view = Matrix4::MakeTranslation(GetPosition() * -1.0f) * Matrix4(q).Transposed() *
           AngleRotation(AnglesInRadians(GetAngles())) * FlipZ();
    UpdateViewVolume();
}
