#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

// CRC-32 of the POSIX cksum utility: polynomial 0x04C11DB7, most significant
// bit first. Not zlib's reflected crc32.
extern const std::array<uint32_t, 256> gCrcTable;

// cksum of a NUL-terminated text: its bytes, then its length as bytes from the
// lowest upward while non-zero, complemented. Null hashes as the empty text.
uint32_t CrcString(const char* text);

// The two halves of a cksum over bytes that arrive in pieces: CrcUpdate over
// each piece in order (starting from 0), then CrcFinish with the total length.
uint32_t CrcUpdate(uint32_t crc, const void* bytes, size_t length);
uint32_t CrcFinish(uint32_t crc, uint64_t length);

// cksum of a byte buffer.
uint32_t CrcBuffer(const void* bytes, size_t length);
