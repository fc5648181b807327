#pragma once

#include <cstdint>

class AABB;
class Stream;
class String;
class Vector3;

// Reads little-endian values from a stream and never reads past what the
// stream holds: every read is checked against the bytes that remain, and the
// first short or oversized read makes the reader fail for good. Level and
// mesh files are outside input, so their loaders go through this.
class RecordReader {
public:
    explicit RecordReader(Stream& stream);

    bool Ok() const { return ok; }
    int64_t Size() const { return size; }
    void Fail() { ok = false; }
    // Bytes left between the position and the end of the stream.
    int64_t Remaining();
    bool Seek(int64_t offset);

    bool Bytes(void* out, int64_t count);
    uint8_t U8();
    int8_t I8() { return static_cast<int8_t>(U8()); }
    uint16_t U16();
    uint32_t U32();
    int32_t I32() { return static_cast<int32_t>(U32()); }
    float F32();
    Vector3 Vec3();
    // Minimum corner, then maximum corner; the box is set only when read.
    bool Box(AABB& out);
    // String: u32 count including the NUL, then the bytes. A count of 0 leaves
    // the destination as it was; a count past the data fails.
    bool Str(String& out);
    // An element count for elements of elementSize bytes: fails when the
    // count is negative or the elements cannot fit in what remains.
    bool Count(uint32_t stored, int64_t elementSize);

private:
    Stream& stream;
    int64_t size;
    int64_t pos;
    bool ok = true;
};
