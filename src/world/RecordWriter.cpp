/*
 * Encodes values little-endian byte by byte, so the written layout does not depend on the
 * machine's byte order and matches what RecordReader decodes.
 */
#include "world/RecordWriter.h"

#include "core/Stream.h"
#include "core/String.h"
#include "math/AABB.h"

#include <cstring>

int RecordWriter::Tell() {
    return stream.Tell();
}

bool RecordWriter::Bytes(const void* data, int count) {
    // An empty write succeeds without touching the stream.
    if (count <= 0) {
        return ok;
    }
    // ok only ever turns false, so any later call's result reflects every earlier write; this is
    // why Vec3 and Box can return the last field's result alone.
    if (stream.Write(data, count) <= 0) {
        ok = false;
    }
    return ok;
}

bool RecordWriter::U16(uint16_t v) {
    uint8_t b[2] = {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8)};
    return Bytes(b, 2);
}

bool RecordWriter::U32(uint32_t v) {
    uint8_t b[4] = {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8),
                    static_cast<uint8_t>(v >> 16), static_cast<uint8_t>(v >> 24)};
    return Bytes(b, 4);
}

bool RecordWriter::F32(float v) {
    uint32_t bits;
    std::memcpy(&bits, &v, 4);
    return U32(bits);
}

bool RecordWriter::Str(const String& s) {
    uint32_t count = static_cast<uint32_t>(s.Size());
    U32(count);
    if (count > 0) {
        Bytes(s.c_str(), static_cast<int>(count));
    }
    return ok;
}

bool RecordWriter::Vec3(const Vector3& v) {
    F32(v.x);
    F32(v.y);
    return F32(v.z);
}

bool RecordWriter::Box(const AABB& b) {
    Vec3(b.min);
    return Vec3(b.max);
}
