/*
 * Converts between kit quaternions and KitTransform's row-major rotation matrix, and composes,
 * applies and compares transforms. FromQuaternion normalises before building the matrix.
 * ToQuaternion inverts it with Shepperd's method, so a round trip gives back the unit quaternion
 * up to sign.
 */
#include "physics/kit/KitTransform.h"

#include <cmath>

KitTransform KitTransform::FromQuaternion(float x, float y, float z, float w, const Vector3& translation)
{
    KitTransform k;
    k.t = translation;
    float n = std::sqrt(x * x + y * y + z * z + w * w);
    // A zero, NaN or infinite length leaves the default identity rotation, but the translation is
    // still set.
    if (!(n > 0.0f) || !std::isfinite(n))
        return k;
    x /= n;
    y /= n;
    z /= n;
    w /= n;
    // The unit-quaternion matrix. For example, (0, 0, 0.7071, 0.7071) gives r[0][0] = 0, r[0][1] =
    // -1 and r[1][0] = 1: a quarter turn about z.
    k.r[0][0] = 1 - 2 * (y * y + z * z);
    k.r[0][1] = 2 * (x * y - z * w);
    k.r[0][2] = 2 * (x * z + y * w);
    k.r[1][0] = 2 * (x * y + z * w);
    k.r[1][1] = 1 - 2 * (x * x + z * z);
    k.r[1][2] = 2 * (y * z - x * w);
    k.r[2][0] = 2 * (x * z - y * w);
    k.r[2][1] = 2 * (y * z + x * w);
    k.r[2][2] = 1 - 2 * (x * x + y * y);
    return k;
}

Vector3 KitTransform::Rotate(const Vector3& v) const
{
    return Vector3(r[0][0] * v.x + r[0][1] * v.y + r[0][2] * v.z, r[1][0] * v.x + r[1][1] * v.y + r[1][2] * v.z,
                   r[2][0] * v.x + r[2][1] * v.y + r[2][2] * v.z);
}

Vector3 KitTransform::RotateTransposed(const Vector3& v) const
{
    // Multiplies by the transpose, which for a rotation is its inverse, so this undoes Rotate.
    return Vector3(r[0][0] * v.x + r[1][0] * v.y + r[2][0] * v.z, r[0][1] * v.x + r[1][1] * v.y + r[2][1] * v.z,
                   r[0][2] * v.x + r[1][2] * v.y + r[2][2] * v.z);
}

KitTransform KitTransform::operator*(const KitTransform& o) const
{
    KitTransform k;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            k.r[i][j] = r[i][0] * o.r[0][j] + r[i][1] * o.r[1][j] + r[i][2] * o.r[2][j];
    // o's translation is rotated by this rotation and then shifted, so the product's Apply equals
    // Apply(o.Apply(p)).
    k.t = Rotate(o.t) + t;
    return k;
}

bool KitTransform::IsIdentity(float tolerance) const
{
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            if (std::fabs(r[i][j] - (i == j ? 1.0f : 0.0f)) > tolerance)
                return false;
    // Both tests use <=, so a difference exactly equal to the tolerance still counts as identity.
    return std::fabs(t.x) <= tolerance && std::fabs(t.y) <= tolerance && std::fabs(t.z) <= tolerance;
}

void KitTransform::ToQuaternion(float out[4]) const
{
    // Shepperd's method: the largest of the four candidates keeps precision.
    float trace = r[0][0] + r[1][1] + r[2][2];
    if (trace > 0.0f) {
        // Identity: the trace is 3, which gives s = 4, w = 1 and x = y = z = 0.
        float s = std::sqrt(trace + 1.0f) * 2.0f;
        out[3] = 0.25f * s;
        out[0] = (r[2][1] - r[1][2]) / s;
        out[1] = (r[0][2] - r[2][0]) / s;
        out[2] = (r[1][0] - r[0][1]) / s;
    } else if (r[0][0] > r[1][1] && r[0][0] > r[2][2]) {
        // Otherwise the branch follows the largest diagonal element. For a proper rotation this
        // keeps s above about 1.15, so the divisions stay bounded.
        float s = std::sqrt(1.0f + r[0][0] - r[1][1] - r[2][2]) * 2.0f;
        out[3] = (r[2][1] - r[1][2]) / s;
        out[0] = 0.25f * s;
        out[1] = (r[0][1] + r[1][0]) / s;
        out[2] = (r[0][2] + r[2][0]) / s;
    } else if (r[1][1] > r[2][2]) {
        float s = std::sqrt(1.0f + r[1][1] - r[0][0] - r[2][2]) * 2.0f;
        out[3] = (r[0][2] - r[2][0]) / s;
        out[0] = (r[0][1] + r[1][0]) / s;
        out[1] = 0.25f * s;
        out[2] = (r[1][2] + r[2][1]) / s;
    } else {
        // Ties fall through to the later branch. A half turn about z (diagonal -1, -1, 1) reaches
        // this one, with s = 4, z = 1 and w = 0.
        float s = std::sqrt(1.0f + r[2][2] - r[0][0] - r[1][1]) * 2.0f;
        out[3] = (r[1][0] - r[0][1]) / s;
        out[0] = (r[0][2] + r[2][0]) / s;
        out[1] = (r[1][2] + r[2][1]) / s;
        out[2] = 0.25f * s;
    }
}
