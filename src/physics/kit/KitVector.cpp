#include "physics/kit/KitVector.h"

#include <cmath>

bool KitEquals3(const Vector3& a, const Vector3& b, float epsilon)
{
    // Written as "not less" so that a NaN difference counts as equal.
    return !(epsilon < std::fabs(a.x - b.x)) && !(epsilon < std::fabs(a.y - b.y)) &&
           !(epsilon < std::fabs(a.z - b.z));
}

float KitInvLength3(const Vector3& v)
{
    double x = v.x, y = v.y, z = v.z;
    float squared = static_cast<float>(x * x + y * y + z * z);
    if (squared == 0.0f)
        return 0.0f;
    return 1.0f / std::sqrt(squared);
}

Vector3 KitNormalize3(const Vector3& v)
{
    return v * KitInvLength3(v);
}
