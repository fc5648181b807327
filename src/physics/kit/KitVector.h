#pragma once

#include "math/Vector3.h"

// Vector rules of the kit layer that differ from the engine's Vector3 ones.

// Equal when |a - b| <= epsilon on each of x, y and z; a difference equal to
// epsilon still counts as equal, and a NaN difference does not make the
// vectors unequal.
bool KitEquals3(const Vector3& a, const Vector3& b, float epsilon);
// 0 for a squared length of exactly 0, else 1 / length (squared length
// summed in double precision, rounded to single).
float KitInvLength3(const Vector3& v);
// v times KitInvLength3(v): a zero vector stays zero (no division, no NaN),
// and a tiny one is still normalised.
Vector3 KitNormalize3(const Vector3& v);
