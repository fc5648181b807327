/*
 * Frames save-stream sections with 2-byte little-endian tokens; CheckToken is the load-side check
 * that logs its message on a mismatch.
 */
#include "core/SaveToken.h"

#include "core/LogFile.h"
#include "core/Stream.h"

bool WriteToken(Stream& stream, uint16_t token)
{
    // For example, 24132 (0x5E44) is written as 0x44 then 0x5E.
    const uint8_t bytes[2] = { uint8_t(token & 0xFF), uint8_t(token >> 8) };
    // Either Write convention, 1 for a disk file or 2 for a memory file, counts as success.
    return stream.Write(bytes, 2) > 0;
}

bool ReadToken(Stream& stream, uint16_t expected)
{
    uint8_t bytes[2];
    // A lone byte at the end of the stream is no token.
    if (stream.Read(bytes, 2) != 2)
        return false;
    return uint16_t(bytes[0] | (bytes[1] << 8)) == expected;
}

bool CheckToken(Stream& stream, uint16_t expected, const char* failureMessage)
{
    if (ReadToken(stream, expected))
        return true;
    // The message goes in as a "%s" argument, so any % in it is printed as it stands.
    gLog.Printf("%s", failureMessage);
    return false;
}
