/*
 * Converts between quaternions and Matrix4 rotations, builds them from an axis and angle,
 * multiplies, compares, blends and renormalises them. RotateVector goes through the Matrix4
 * constructor, so it shares that matrix's convention with the reverse conversion below.
 */
#include "math/Quaternion.h"

#include "math/Matrix4.h"

#include <cmath>

Quaternion::Quaternion(const Matrix4& m)
{
    float trace = m(0, 0) + m(1, 1) + m(2, 2);
    // A positive trace makes s greater than 1, so the division by s is well conditioned. For the
    // identity, trace 3 gives s = 2, w = 1 and x = y = z = 0.
    if (trace > 0.0f) {
        float s = std::sqrt(trace + 1.0f);
        w = s / 2.0f;
        float t = 0.5f / s;
        x = t * (m(2, 1) - m(1, 2));
        y = t * (m(0, 2) - m(2, 0));
        z = t * (m(1, 0) - m(0, 1));
        return;
    }
    // Otherwise the largest diagonal element picks which of x, y, z is largest and is taken
    // straight from the diagonal. j and k follow i in cyclic order, which keeps the off-diagonal
    // signs right.
    static const int next[3] = {1, 2, 0};
    int i = 0;
    if (m(1, 1) > m(0, 0)) i = 1;
    if (m(2, 2) > m(i, i)) i = 2;
    int j = next[i];
    int k = next[j];
    float s = std::sqrt(m(i, i) - m(j, j) - m(k, k) + 1.0f);
    float v[3];
    v[i] = s / 2.0f;
    float t = 0.5f / s;
    w = t * (m(k, j) - m(j, k));
    v[j] = t * (m(j, i) + m(i, j));
    v[k] = t * (m(k, i) + m(i, k));
    x = v[0];
    y = v[1];
    z = v[2];
}

void Quaternion::FromAxisAngle(float angle, const Vector3& axis)
{
    float half = angle * 0.5f;
    float s = std::sin(half);
    w = std::cos(half);
    x = axis.x * s;
    y = axis.y * s;
    z = axis.z * s;
}

Quaternion Quaternion::operator*(const Quaternion& q) const
{
    return Quaternion(w * q.w - x * q.x - y * q.y - z * q.z,
                      w * q.x + x * q.w + y * q.z - z * q.y,
                      w * q.y + y * q.w + z * q.x - x * q.z,
                      w * q.z + z * q.w + x * q.y - y * q.x);
}

bool Quaternion::IsEquivalent(const Quaternion& q) const
{
    if (w == q.w && x == q.x && y == q.y && z == q.z)
        return true;
    return w == -q.w && x == -q.x && y == -q.y && z == -q.z;
}

Quaternion Quaternion::Slerp(float t, const Quaternion& a, const Quaternion& b)
{
    float c = Dot(a, b);
    bool flip = c < 0.0f;
    if (flip)
        c = -c;
    float s0, s1;
    // Nearly equal rotations blend linearly, because sinAngle would be close to zero.
    if (1.0f - c < 0.001f) {
        s0 = 1.0f - t;
        s1 = t;
    } else {
        float angle = std::acos(c);
        float sinAngle = std::sin(angle);
        s0 = std::sin((1.0f - t) * angle) / sinAngle;
        s1 = std::sin(t * angle) / sinAngle;
    }
    // Subtracting b's share blends toward -b, the same rotation reached along the shorter arc.
    return flip ? a.Scaled(s0) - b.Scaled(s1) : a.Scaled(s0) + b.Scaled(s1);
}

Vector3 Quaternion::RotateVector(const Vector3& v) const
{
    return Matrix4(*this).TransformPoint(v);
}

float Quaternion::SafeNormalize()
{
    float s = w * w + x * x + y * y + z * z;
    // Exact comparison only: a nearly unit quaternion is still rescaled.
    if (s == 1.0f)
        return 1.0f;
    if (s == 0.0f) {
        SetIdentity();
        return 0.0f;
    }
    float length = std::sqrt(s);
    float inverse = 1.0f / length;
    w *= inverse;
    x *= inverse;
    y *= inverse;
    z *= inverse;
    return length;
}
