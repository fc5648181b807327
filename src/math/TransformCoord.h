#pragma once

#include "math/Matrix4.h"
#include "math/Vector3.h"

// The point (p, 1) times m as a row vector, then x, y and z times the
// single-precision reciprocal of the resulting w. Nothing guards w = 0.
Vector3 TransformCoord(const Matrix4& m, const Vector3& p);
