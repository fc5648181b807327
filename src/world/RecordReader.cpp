/*
 * Tracks the stream's size and its own position, so each read is checked against the remaining
 * bytes before the stream is touched. Every value reader goes through Bytes, and a failure leaves
 * ok false for the rest of the reader's life.
 */
#include "world/RecordReader.h"

#include "core/Stream.h"
#include "core/String.h"
#include "math/AABB.h"

#include <cstring>

RecordReader::RecordReader(Stream& s) : stream(s) {
    size = stream.GetSize();
    pos = stream.Tell();
    if (size < 0 || pos < 0) {
        ok = false;
    }
}

int64_t RecordReader::Remaining() {
    // A failed reader reports nothing left, so every later read fails too.
    return ok && pos <= size ? size - pos : 0;
}

bool RecordReader::Seek(int64_t offset) {
    if (!ok || offset < 0 || offset > size || stream.Seek(static_cast<int>(offset), 0) != 0) {
        ok = false;
        return false;
    }
    pos = offset;
    return true;
}

bool RecordReader::Bytes(void* out, int64_t count) {
    if (!ok || count < 0 || count > Remaining()) {
        ok = false;
        return false;
    }
    if (count == 0) {
        return true;
    }
    if (stream.Read(out, static_cast<int>(count)) != count) {
        ok = false;
        return false;
    }
    pos += count;
    return true;
}

uint8_t RecordReader::U8() {
    uint8_t b = 0;
    Bytes(&b, 1);
    return b;
}

uint16_t RecordReader::U16() {
    // The bytes start at zero, so a failed read returns 0 rather than stack contents.
    uint8_t b[2] = {0, 0};
    Bytes(b, 2);
    return static_cast<uint16_t>(b[0] | (b[1] << 8));
}

uint32_t RecordReader::U32() {
    uint8_t b[4] = {0, 0, 0, 0};
    Bytes(b, 4);
    return static_cast<uint32_t>(b[0]) | (static_cast<uint32_t>(b[1]) << 8) |
           (static_cast<uint32_t>(b[2]) << 16) | (static_cast<uint32_t>(b[3]) << 24);
}

float RecordReader::F32() {
    uint32_t bits = U32();
    float f;
    std::memcpy(&f, &bits, 4);
    return f;
}

bool RecordReader::Count(uint32_t stored, int64_t elementSize) {
    if (!ok || static_cast<int32_t>(stored) < 0 ||
        static_cast<int64_t>(stored) * elementSize > Remaining()) {
        ok = false;
        return false;
    }
    return true;
}

bool RecordReader::Str(String& out) {
    uint32_t count = U32();
    if (!ok) {
        return false;
    }
    if (count == 0) {
        return true;
    }
    // Checked before allocating, so a stored count larger than the data never reaches new.
    if (!Count(count, 1)) {
        return false;
    }
    char* buffer = new char[count + 1];
    bool read = Bytes(buffer, count);
    // A stored text whose last byte is not NUL is cut at its count.
    buffer[count] = '\0';
    if (read) {
        out = String(buffer);
    }
    delete[] buffer;
    return read;
}

Vector3 RecordReader::Vec3() {
    float x = F32(), y = F32(), z = F32();
    return Vector3(x, y, z);
}

bool RecordReader::Box(AABB& out) {
    Vector3 a = Vec3();
    Vector3 b = Vec3();
    // Both corners are read before ok is checked, so a failure in either leaves the box untouched.
    if (ok) {
        out.min = a;
        out.max = b;
    }
    return ok;
}
