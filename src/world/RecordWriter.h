#pragma once

#include <cstdint>

class AABB;
class Stream;
class String;
class Vector3;

// Writes little-endian values to a stream, field by field; Ok() turns false
// at the first write the stream refuses.
class RecordWriter {
public:
    explicit RecordWriter(Stream& stream) : stream(stream) {}

    bool Ok() const { return ok; }
    int Tell();

    bool Bytes(const void* data, int count);
    bool U8(uint8_t v) { return Bytes(&v, 1); }
    bool I8(int8_t v) { return U8(static_cast<uint8_t>(v)); }
    bool U16(uint16_t v);
    bool U32(uint32_t v);
    bool I32(int32_t v) { return U32(static_cast<uint32_t>(v)); }
    bool F32(float v);
    bool Vec3(const Vector3& v);
    bool Box(const AABB& b);
    // u32 count including the NUL, then the bytes; a String without text
    // (count 0) is the count alone.
    bool Str(const String& s);

private:
    Stream& stream;
    bool ok = true;
};
