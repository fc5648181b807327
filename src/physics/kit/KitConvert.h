#pragma once

#include "math/Vector3.h"

#include <LinearMath/btVector3.h>

// Vectors between the engine's type and the physics library's.
inline btVector3 ToKit(const Vector3& v)
{
    return btVector3(v.x, v.y, v.z);
}

inline Vector3 FromKit(const btVector3& v)
{
    return Vector3(v.x(), v.y(), v.z());
}
