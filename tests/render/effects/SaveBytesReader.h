#pragma once

// The tests' own reader of saved bytes: little-endian, every read
// bounds-checked, written apart from the engine's record reader so that a
// fault there shows.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

// Reads saved bytes on its own terms; every read is bounds-checked.
class LeReader {
public:
    explicit LeReader(const std::vector<uint8_t>& bytes, size_t end) : bytes(bytes), end(end) {}
    uint32_t Le(int width)
    {
        uint32_t v = 0;
        for (int i = 0; i < width; i++)
            v |= static_cast<uint32_t>(Byte()) << (8 * i);
        return v;
    }
    uint8_t U8() { return static_cast<uint8_t>(Le(1)); }
    uint16_t U16() { return static_cast<uint16_t>(Le(2)); }
    uint32_t U32() { return Le(4); }
    float F32()
    {
        const uint32_t bits = U32();
        float f;
        std::memcpy(&f, &bits, 4);
        return f;
    }
    std::string Str()
    {
        const uint32_t n = U32();
        std::string s;
        for (uint32_t i = 0; i < n; i++)
            s.push_back(static_cast<char>(Byte()));
        if (!s.empty() && s.back() == '\0')
            s.pop_back();
        return s;
    }
    void Skip(size_t n)
    {
        for (size_t i = 0; i < n; i++)
            Byte();
    }
    size_t at = 0;
    bool overrun = false;

private:
    uint8_t Byte()
    {
        if (at >= end) {
            overrun = true;
            return 0;
        }
        return bytes[at++];
    }
    const std::vector<uint8_t>& bytes;
    size_t end;
};
