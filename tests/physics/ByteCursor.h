#pragma once

#include "math/Vector3.h"

#include <cstdint>
#include <cstring>
#include <vector>

// Reads little-endian values at a cursor, as a save-stream layout gives
// them; a read past the end throws (std::out_of_range).
struct ByteCursor {
    const std::vector<uint8_t>& b;
    size_t at = 0;
    uint32_t U32()
    {
        uint32_t v = b.at(at) | b.at(at + 1) << 8 | b.at(at + 2) << 16 | static_cast<uint32_t>(b.at(at + 3)) << 24;
        at += 4;
        return v;
    }
    float F32()
    {
        uint32_t u = U32();
        float f;
        std::memcpy(&f, &u, 4);
        return f;
    }
    uint16_t U16()
    {
        uint16_t v = static_cast<uint16_t>(b.at(at) | b.at(at + 1) << 8);
        at += 2;
        return v;
    }
    uint8_t U8() { return b.at(at++); }
    Vector3 Vec()
    {
        const float x = F32(), y = F32(), z = F32();
        return Vector3(x, y, z);
    }
};
