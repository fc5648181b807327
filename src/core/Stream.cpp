/*
 * Computes the checksum of the whole stream from offset 0 and then returns to the old position.
 */
#include "core/Stream.h"

#include "core/Crc.h"

uint32_t Stream::ComputeCrc()
{
    int old = Tell();
    Seek(0, 0);
    uint32_t crc = 0;
    uint64_t length = 0;
    uint8_t piece[1024];
    // The running byte count is passed to CrcFinish along with the CRC.
    for (int n; (n = Read(piece, sizeof piece)) > 0; length += static_cast<uint64_t>(n))
        crc = CrcUpdate(crc, piece, static_cast<size_t>(n));
    Seek(old, 0);
    return CrcFinish(crc, length);
}
