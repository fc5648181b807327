#pragma once

#include "core/Array.h"
#include "world/RecordReader.h"
#include "world/RecordWriter.h"

#include <cstdint>

// Array fields of mesh records: a u32 element count, then the elements. A
// stored count below 1 leaves the array as it was; a count whose elements do
// not fit in the remaining bytes fails the reader.
template <typename T>
bool ReadBlockArray(RecordReader& in, Array<T>& out) {
    uint32_t n = in.U32();
    if (!in.Ok() || static_cast<int32_t>(n) < 1) {
        return in.Ok();
    }
    if (!in.Count(n, sizeof(T))) {
        return false;
    }
    Array<T> read;
    read.Resize(static_cast<int>(n));
    if (!in.Bytes(&read[0], static_cast<int64_t>(n) * sizeof(T))) {
        return false;
    }
    out = read;
    return true;
}

inline bool ReadIndexArray(RecordReader& in, Array<uint16_t>& out) {
    uint32_t n = in.U32();
    if (!in.Ok() || static_cast<int32_t>(n) < 1) {
        return in.Ok();
    }
    if (!in.Count(n, 2)) {
        return false;
    }
    Array<uint16_t> read;
    read.Resize(static_cast<int>(n));
    for (uint32_t i = 0; i < n; i++) {
        read[static_cast<int>(i)] = in.U16();
    }
    out = read;
    return in.Ok();
}

template <typename T>
bool WriteBlockArray(RecordWriter& out, const Array<T>& a) {
    out.U32(static_cast<uint32_t>(a.Count()));
    if (a.Count() > 0) {
        out.Bytes(&a[0], a.Count() * static_cast<int>(sizeof(T)));
    }
    return out.Ok();
}

inline bool WriteIndexArray(RecordWriter& out, const Array<uint16_t>& a) {
    out.U32(static_cast<uint32_t>(a.Count()));
    for (int i = 0; i < a.Count(); i++) {
        out.U16(a[i]);
    }
    return out.Ok();
}
