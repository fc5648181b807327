#pragma once

#include "math/Matrix4.h"
#include "math/Vector4.h"

#include <cmath>

// A left-handed perspective projection for points as rows: a vertical field
// of view of fovY radians, the width/height aspect, and clip depth 0 at the
// near distance and w at the far one.
inline Matrix4 TestPerspective(float fovY, float aspect, float zNear, float zFar)
{
    const float ys = 1.0f / std::tan(fovY / 2.0f);
    const float xs = ys / aspect;
    const float q = zFar / (zFar - zNear);
    return Matrix4(Vector4(xs, 0, 0, 0), Vector4(0, ys, 0, 0), Vector4(0, 0, q, 1), Vector4(0, 0, -zNear * q, 0));
}
