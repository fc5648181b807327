#pragma once

#include "math/Vector3.h"

#include <cstdint>

// The point of the segment a-b closest to p; a point level with a (or
// before it) gives a, one at or past b gives b.
Vector3 ClosestPointOnSegment(const Vector3& p, const Vector3& a, const Vector3& b);

// A packed colour 0xAARRGGBB from its components, summed in unsigned 32-bit
// arithmetic without masking (a component above 255 spills into the next),
// read back as signed.
int32_t PackColor(int r, int g, int b, int a);
