/*
 * Reads and writes the navigation files' little-endian integers and floats on a Stream, whatever
 * the host's byte order. Multi-word values go through two local helpers that move a whole run of
 * 4-byte words in one stream call, assembling or splitting each word byte by byte; floats cross as
 * their 32-bit patterns.
 */
#include "nav/NavFileValues.h"

#include "core/Array.h"
#include "core/Stream.h"

#include <cstring>

namespace {

// count 4-byte words, decoded from little-endian bytes.
bool ReadWords(Stream& stream, uint32_t* out, int count)
{
    // A negative count fails, and zero succeeds without touching the stream.
    if (count <= 0)
        return count == 0;
    Array<uint8_t> bytes;
    bytes.Add(count * 4);
    // A short read fails before anything is decoded, so out is left as it was.
    if (stream.Read(bytes.Data(), count * 4) != count * 4)
        return false;
    const uint8_t* b = bytes.Data();
    // Bytes 01 02 03 04 decode to the word 0x04030201.
    for (int i = 0; i < count; i++, b += 4)
        out[i] = uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24;
    return true;
}

bool WriteWords(Stream& stream, const uint32_t* values, int count)
{
    // A count of zero or less writes nothing and reports false, unlike ReadWords, which accepts
    // zero.
    if (count <= 0)
        return false;
    Array<uint8_t> bytes;
    bytes.Add(count * 4);
    uint8_t* b = bytes.Data();
    for (int i = 0; i < count; i++, b += 4) {
        b[0] = uint8_t(values[i]);
        b[1] = uint8_t(values[i] >> 8);
        b[2] = uint8_t(values[i] >> 16);
        b[3] = uint8_t(values[i] >> 24);
    }
    // Any nonzero result of Write counts as success.
    return stream.Write(bytes.Data(), count * 4) != 0;
}

} // namespace

bool ReadU8(Stream& stream, uint8_t& value)
{
    return stream.Read(&value, 1) == 1;
}

bool ReadU16(Stream& stream, uint16_t& value)
{
    uint8_t b[2];
    if (stream.Read(b, 2) != 2)
        return false;
    // Bytes 0x34 0x12 give 0x1234.
    value = uint16_t(b[0] | b[1] << 8);
    return true;
}

bool ReadI32(Stream& stream, int32_t& value)
{
    uint32_t w;
    if (!ReadWords(stream, &w, 1))
        return false;
    value = int32_t(w);
    return true;
}

bool ReadI32Array(Stream& stream, int32_t* values, int count)
{
    static_assert(sizeof(int32_t) == sizeof(uint32_t));
    return ReadWords(stream, reinterpret_cast<uint32_t*>(values), count);
}

bool ReadF32Array(Stream& stream, float* values, int count)
{
    if (count <= 0)
        return count == 0;
    Array<uint32_t> words;
    words.Add(count);
    if (!ReadWords(stream, words.Data(), count))
        return false;
    // The decoded words are copied bit for bit into the floats, so the file holds each float's
    // 32-bit pattern.
    memcpy(values, words.Data(), sizeof(float) * size_t(count));
    return true;
}

bool WriteU8(Stream& stream, uint8_t value)
{
    return stream.Write(&value, 1) != 0;
}

bool WriteU16(Stream& stream, uint16_t value)
{
    const uint8_t b[2] = { uint8_t(value), uint8_t(value >> 8) };
    return stream.Write(b, 2) != 0;
}

bool WriteI32(Stream& stream, int32_t value)
{
    const uint32_t w = uint32_t(value);
    return WriteWords(stream, &w, 1);
}

bool WriteI32Array(Stream& stream, const int32_t* values, int count)
{
    return WriteWords(stream, reinterpret_cast<const uint32_t*>(values), count);
}

bool WriteF32Array(Stream& stream, const float* values, int count)
{
    if (count <= 0)
        return false;
    Array<uint32_t> words;
    words.Add(count);
    memcpy(words.Data(), values, sizeof(float) * size_t(count));
    return WriteWords(stream, words.Data(), count);
}
