#pragma once

#include <array>
#include <cstdint>

// CRC-32 of the POSIX cksum utility: polynomial 0x04C11DB7, most significant
// bit first. Not zlib's reflected crc32.
extern const std::array<uint32_t, 256> gCrcTable;

// cksum of a NUL-terminated text: its bytes, then its length as bytes from the
// lowest upward while non-zero, complemented. Null hashes as the empty text.
uint32_t CrcString(const char* text);
