#pragma once

#include "WpsFixture.h"

#include <cstdint>
#include <string>

// Little-endian bytes of a floors file, written by hand from the format:
// i32 floor count; per floor i32 corner count, corners (3 x f32 each), i32
// contour count; per contour i32 point count, points, u8 outer.
struct FloorsBytes {
    FloorsBytes& I32(int32_t v)
    {
        out.I32(v);
        return *this;
    }
    FloorsBytes& F32(float f)
    {
        out.F32(f);
        return *this;
    }
    FloorsBytes& U8(uint8_t v)
    {
        out.U8(v);
        return *this;
    }
    FloorsBytes& Point(float x, float y, float z) { return F32(x).F32(y).F32(z); }
    // One floor of one triangle at height y, with one outer contour of the
    // same three corners.
    FloorsBytes& TriangleFloor(float y)
    {
        I32(3).Point(0, y, 0).Point(4, y, 0).Point(0, y, 4);
        return I32(1).I32(3).Point(0, y, 0).Point(4, y, 0).Point(0, y, 4).U8(1);
    }
    const std::string& Bytes() const { return out.bytes; }
    void WriteTo(const std::string& path) const { out.WriteTo(path); }

    WpsBytes out;
};
