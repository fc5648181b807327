#pragma once

#include "core/Stream.h"
#include "math/AABB.h"
#include "math/Matrix4.h"
#include "math/Quaternion.h"
#include "math/Vector3.h"

#include <cstdint>
#include <cstring>

class String;

// Raw values over a stream: little-endian, no padding, no tags. Every reader
// and writer returns the stream so that calls chain. A reader that meets the
// end of the stream before all of a value's bytes leaves its destination as
// it was.
//
// Strings are a u32 count including the NUL, then exactly count bytes (the
// text and its NUL); a default String (count 0) has no bytes after its count.

Stream& ReadValue(Stream& stream, bool& value);
Stream& ReadValue(Stream& stream, int8_t& value);
Stream& ReadValue(Stream& stream, uint8_t& value);
Stream& ReadValue(Stream& stream, int16_t& value);
Stream& ReadValue(Stream& stream, uint16_t& value);
Stream& ReadValue(Stream& stream, int32_t& value);
Stream& ReadValue(Stream& stream, uint32_t& value);
Stream& ReadValue(Stream& stream, float& value);
Stream& ReadValue(Stream& stream, String& value);

Stream& WriteValue(Stream& stream, bool value);
Stream& WriteValue(Stream& stream, int8_t value);
Stream& WriteValue(Stream& stream, uint8_t value);
Stream& WriteValue(Stream& stream, int16_t value);
Stream& WriteValue(Stream& stream, uint16_t value);
Stream& WriteValue(Stream& stream, int32_t value);
Stream& WriteValue(Stream& stream, uint32_t value);
Stream& WriteValue(Stream& stream, float value);
Stream& WriteValue(Stream& stream, const String& value);

// Bytes between the position and the end of the stream; 0 past the end.
int BytesRemaining(Stream& stream);

// Reads a u32 and says whether all 4 bytes were there; a short read leaves the
// destination as it was.
bool ReadU32(Stream& stream, uint32_t& value);

// Reads a String and says whether it was good. A stored count of 0 leaves the
// destination as it was and succeeds. Refused, with the destination left as
// it was: a count larger than the bytes that remain (nothing more is read),
// and a text whose last byte is not its NUL terminator (its bytes are
// consumed).
bool ReadString(Stream& stream, String& value);

// Reads a u32 element count and checks that count elements of elementSize
// bytes each fit in what remains of the stream. A count that does not fit is
// refused: false, and count becomes 0.
bool ReadCount(Stream& stream, uint32_t& count, uint32_t elementSize);

// Reads n floats (at most 16) in one call; false when the stream ended first.
bool ReadFloats(Stream& stream, float* out, int n);
void WriteFloats(Stream& stream, const float* values, int n);

inline Stream& ReadValue(Stream& stream, Vector3& v)
{
    float f[3];
    if (ReadFloats(stream, f, 3))
        v = Vector3(f[0], f[1], f[2]);
    return stream;
}

inline Stream& WriteValue(Stream& stream, const Vector3& v)
{
    const float f[3] = { v.x, v.y, v.z };
    WriteFloats(stream, f, 3);
    return stream;
}

// Streams hold x, y, z, then w; memory holds w first.
inline Stream& ReadValue(Stream& stream, Quaternion& q)
{
    float f[4];
    if (ReadFloats(stream, f, 4))
        q = Quaternion(f[3], f[0], f[1], f[2]);
    return stream;
}

inline Stream& WriteValue(Stream& stream, const Quaternion& q)
{
    const float f[4] = { q.x, q.y, q.z, q.w };
    WriteFloats(stream, f, 4);
    return stream;
}

// The 16 floats in memory order, row 0 first.
inline Stream& ReadValue(Stream& stream, Matrix4& m)
{
    float f[16];
    if (ReadFloats(stream, f, 16))
        memcpy(m.Data(), f, sizeof(f));
    return stream;
}

inline Stream& WriteValue(Stream& stream, const Matrix4& m)
{
    WriteFloats(stream, m.Data(), 16);
    return stream;
}

// Minimum corner, then maximum corner.
inline Stream& ReadValue(Stream& stream, AABB& box)
{
    float f[6];
    if (ReadFloats(stream, f, 6)) {
        box.min = Vector3(f[0], f[1], f[2]);
        box.max = Vector3(f[3], f[4], f[5]);
    }
    return stream;
}

inline Stream& WriteValue(Stream& stream, const AABB& box)
{
    const float f[6] = { box.min.x, box.min.y, box.min.z, box.max.x, box.max.y, box.max.z };
    WriteFloats(stream, f, 6);
    return stream;
}
