/*
 * Length and normalisation, component-wise bounds, validity and sign tests, and choosing an axis
 * that is not parallel to a vector.
 */
#include "math/Vector3.h"

#include <cfloat>
#include <cmath>

float Vector3::Length() const
{
    return std::sqrt(x * x + y * y + z * z);
}

float Vector3::Normalize()
{
    float length = Length();
    // The threshold keeps near-zero vectors from dividing into huge or NaN components. The 0
    // return tells the caller that nothing changed.
    if (length > 1e-7f) {
        x /= length;
        y /= length;
        z /= length;
        return length;
    }
    return 0.0f;
}

Vector3 Vector3::Normalized() const
{
    Vector3 v = *this;
    v.Normalize();
    return v;
}

void Vector3::Maximize(const Vector3& o)
{
    if (o.x > x) x = o.x;
    if (o.y > y) y = o.y;
    if (o.z > z) z = o.z;
}

void Vector3::Minimize(const Vector3& o)
{
    if (o.x < x) x = o.x;
    if (o.y < y) y = o.y;
    if (o.z < z) z = o.z;
}

bool Vector3::IsValid() const
{
    // NaN fails every comparison, so one test covers both conditions.
    return x < FLT_MAX && y < FLT_MAX && z < FLT_MAX;
}

int Vector3::SignMask() const
{
    return (x >= 0.0f ? 1 : 0) | (y >= 0.0f ? 2 : 0) | (z >= 0.0f ? 4 : 0);
}

Vector3 Vector3::LeastAxis() const
{
    float ax = std::fabs(x), ay = std::fabs(y), az = std::fabs(z);
    // Example: for (3, 1, 2), ay <= ax and az > ay, so the Y axis is chosen.
    if (ay <= ax)
        return az > ay ? Vector3(0.0f, 1.0f, 0.0f) : Vector3(0.0f, 0.0f, 1.0f);
    return az > ax ? Vector3(1.0f, 0.0f, 0.0f) : Vector3(0.0f, 0.0f, 1.0f);
}
