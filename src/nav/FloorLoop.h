#pragma once

#include "core/Array.h"
#include "math/Vector3.h"

#include <cstdint>

// What the contours of both floor families share: one boundary loop seen
// from above (it closes from the last point back to the first) and its
// outer byte (1 an outer boundary, 0 a hole). The families read the byte and
// orient a loop each in their own way.
class FloorLoop {
public:
    FloorLoop() = default;
    FloorLoop(const FloorLoop&) = delete;
    FloorLoop& operator=(const FloorLoop&) = delete;

    // How many loop edges the test segment from p towards +z, far beyond any
    // level, crosses in x/z (the ends of both segments included).
    int CountCrossings(const Vector3& p) const;
    // The sum of the signed turns (-pi..pi each, accumulated in f32) around
    // the loop, closing turns included: about +2 pi one way round, -2 pi the
    // other. Needs three or more points.
    float TurnSum() const;

    void AddPoint(const Vector3& p) { points.Push(p); }
    void Scale(float factor);
    void FlipZ();

    Array<Vector3> points;
    uint8_t outer = 0;
};
