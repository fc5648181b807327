#include "core/Crc.h"

namespace {

constexpr std::array<uint32_t, 256> MakeCrcTable()
{
    std::array<uint32_t, 256> table{};
    for (uint32_t i = 0; i < 256; i++) {
        uint32_t c = i << 24;
        for (int bit = 0; bit < 8; bit++)
            c = (c & 0x80000000u) ? (c << 1) ^ 0x04C11DB7u : c << 1;
        table[i] = c;
    }
    return table;
}

inline uint32_t CrcStep(uint32_t crc, uint32_t byte)
{
    return (crc << 8) ^ gCrcTable[((crc >> 24) ^ byte) & 0xFF];
}

} // namespace

constexpr std::array<uint32_t, 256> gCrcTable = MakeCrcTable();

uint32_t CrcString(const char* text)
{
    uint32_t crc = 0;
    uint32_t n = 0;
    if (text != nullptr) {
        for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p != 0; p++) {
            crc = CrcStep(crc, *p);
            n++;
        }
    }
    for (; n != 0; n >>= 8)
        crc = CrcStep(crc, n & 0xFF);
    return ~crc;
}
