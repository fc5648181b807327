/*
 * Computes the cksum-style CRC-32 from a 256-entry table built at compile time: CrcUpdate feeds
 * bytes through CrcStep, then CrcFinish appends the length bytes and complements the result.
 */
#include "core/Crc.h"

#include <cstring>

namespace {

constexpr std::array<uint32_t, 256> MakeCrcTable()
{
    std::array<uint32_t, 256> table{};
    for (uint32_t i = 0; i < 256; i++) {
        // The byte starts in the top eight bits and is shifted through eight polynomial steps,
        // because the most significant bit goes first.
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

uint32_t CrcUpdate(uint32_t crc, const void* bytes, size_t length)
{
    const unsigned char* p = static_cast<const unsigned char*>(bytes);
    for (size_t i = 0; i < length; i++)
        crc = CrcStep(crc, p[i]);
    return crc;
}

uint32_t CrcFinish(uint32_t crc, uint64_t length)
{
    // The length goes in low byte first, using only as many bytes as it needs; a length of 0 adds
    // none.
    for (; length != 0; length >>= 8)
        crc = CrcStep(crc, static_cast<uint32_t>(length & 0xFF));
    return ~crc;
}

uint32_t CrcBuffer(const void* bytes, size_t length)
{
    return CrcFinish(CrcUpdate(0, bytes, length), length);
}

uint32_t CrcString(const char* text)
{
    if (text == nullptr)
        return CrcBuffer("", 0);
    return CrcBuffer(text, std::strlen(text));
}
