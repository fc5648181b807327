/*
 * Converts between the scripts' lists of numbers and vectors or quaternions, and between
 * quaternions and Euler angles. It also rotates vectors through a quaternion's matrix and
 * normalizes quaternions without dividing by zero.
 */
#include "bindings/ScriptMath.h"

#include "math/Vector4.h"
#include "script/Script.h"

#include <cmath>

// Nil or missing arguments read as 0. Values pass unchecked; finiteness is FiniteArgs' concern.
Vector3 ReadVectorArgs(Script& script, int first)
{
    float x = script.GetFloat(first, 0.0f);
    float y = script.GetFloat(first + 1, 0.0f);
    float z = script.GetFloat(first + 2, 0.0f);
    return Vector3(x, y, z);
}

Quaternion ReadQuaternionArgs(Script& script, int first)
{
    // w defaults to 0 too, so a call with no arguments reads the zero quaternion, not the
    // identity.
    float w = script.GetFloat(first, 0.0f);
    float x = script.GetFloat(first + 1, 0.0f);
    float y = script.GetFloat(first + 2, 0.0f);
    float z = script.GetFloat(first + 3, 0.0f);
    return Quaternion(w, x, y, z);
}

int PushVector(Script& script, const Vector3& v)
{
    script.PushFloat(v.x);
    script.PushFloat(v.y);
    script.PushFloat(v.z);
    return 3;
}

int PushQuaternion(Script& script, const Quaternion& q)
{
    script.PushFloat(q.w);
    script.PushFloat(q.x);
    script.PushFloat(q.y);
    script.PushFloat(q.z);
    return 4;
}

Quaternion EulerToQuaternion(const Vector3& angles)
{
    // Half angles are taken in double precision and then narrowed to float.
    float ca = static_cast<float>(cos(angles.x * 0.5)), sa = static_cast<float>(sin(angles.x * 0.5));
    float cb = static_cast<float>(cos(angles.y * 0.5)), sb = static_cast<float>(sin(angles.y * 0.5));
    float cc = static_cast<float>(cos(angles.z * 0.5)), sc = static_cast<float>(sin(angles.z * 0.5));
    // Example: angles (0, 0, 0) give every cosine 1 and every sine 0, so the result is the
    // identity (1, 0, 0, 0).
    float p = cb * cc;
    float q = sb * sc;
    return Quaternion(ca * p + sa * q, sa * p - ca * q, ca * sb * cc + sa * cb * sc, ca * cb * sc - sa * sb * cc);
}

Vector3 QuaternionToEuler(const Quaternion& q)
{
    // s is the sine of the second angle. The threshold on c2 keeps rounding with |s| just past 1
    // away from sqrtf, and because c is never negative, b stays within [-pi/2, pi/2].
    float s = 2.0f * q.w * q.y - 2.0f * q.x * q.z;
    float c2 = 1.0f - s * s;
    float c = c2 > 1e-7f ? sqrtf(c2) : 0.0f;
    if (fabsf(c) > 1e-7f) {
        float a = atan2f((2.0f * q.w * q.x + 2.0f * q.y * q.z) / c, (1.0f - 2.0f * q.x * q.x - 2.0f * q.y * q.y) / c);
        float b = atan2f(s, c);
        float g = atan2f((2.0f * q.w * q.z + 2.0f * q.x * q.y) / c, (1.0f - 2.0f * q.y * q.y - 2.0f * q.z * q.z) / c);
        return Vector3(a, b, g);
    }
    // Looking straight up or down: the third angle folds into the first.
    float a = atan2f(2.0f * q.w * q.x - 2.0f * q.y * q.z, 1.0f - 2.0f * q.x * q.x - 2.0f * q.z * q.z);
    // atan2f(s, 0) gives +pi/2 or -pi/2 by the sign of s; for s = 1, b = pi/2.
    return Vector3(a, atan2f(s, 0.0f), 0.0f);
}

Vector3 RotateByQuaternion(const Quaternion& q, const Vector3& v)
{
    // Builds a full 4x4 matrix on every call.
    return Matrix4(q).TransformVector(v);
}

Quaternion SafeNormalized(const Quaternion& q)
{
    // A NaN length also fails the test, so a NaN quaternion becomes the identity as well.
    float length = sqrtf(q.Dot(q));
    if (length > 0.0f)
        return q.Scaled(1.0f / length);
    return Quaternion(1.0f, 0.0f, 0.0f, 0.0f);
}
