#pragma once

#include "core/Stream.h"
#include "math/Vector3.h"

#include <cstdint>
#include <cstring>

// Reads the little-endian values of a save-stream section until the stream
// runs short; from then on nothing more is read, every value reads as zero
// and Ok() stays false. Loaders read a whole section first and apply it only
// when Ok(), so a short section changes nothing.
class SectionReader {
public:
    explicit SectionReader(Stream& s) : stream(s) {}
    bool Ok() const { return ok; }
    // Marks the section as refused (a value that does not fit the live object).
    void Fail() { ok = false; }

    template <class T>
    T Get()
    {
        T value{};
        uint8_t bytes[sizeof(T)];
        if (ok && stream.Read(bytes, sizeof(T)) == static_cast<int>(sizeof(T)))
            std::memcpy(&value, bytes, sizeof(T));
        else
            ok = false;
        return value;
    }
    Vector3 Vec()
    {
        const float x = Get<float>(), y = Get<float>(), z = Get<float>();
        return Vector3(x, y, z);
    }

private:
    Stream& stream;
    bool ok = true;
};

static_assert(sizeof(float) == 4 && sizeof(uint32_t) == 4, "four-byte values");
