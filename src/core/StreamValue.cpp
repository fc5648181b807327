/*
 * Little-endian value encoding over a Stream. Every fixed-size read goes through ReadBytes, which
 * copies into the destination only after a full read. Integers are built and split through their
 * unsigned types, and floats move as raw 32-bit patterns. Strings and counts are checked against
 * BytesRemaining before anything is allocated. The writers ignore what Write returns.
 */
#include "core/StreamValue.h"

#include "core/String.h"

#include <type_traits>
#include <utility>

namespace {

// All n bytes or none: a short read leaves the destination untouched.
bool ReadBytes(Stream& stream, uint8_t* out, int n)
{
    // Every caller in this file asks for at most 64 bytes.
    uint8_t buffer[64];
    if (stream.Read(buffer, n) != n)
        return false;
    memcpy(out, buffer, size_t(n));
    return true;
}

uint32_t LoadU32(const uint8_t* b)
{
    return uint32_t(b[0]) | (uint32_t(b[1]) << 8) | (uint32_t(b[2]) << 16) | (uint32_t(b[3]) << 24);
}

void StoreU32(uint8_t* b, uint32_t v)
{
    b[0] = uint8_t(v);
    b[1] = uint8_t(v >> 8);
    b[2] = uint8_t(v >> 16);
    b[3] = uint8_t(v >> 24);
}

template <class T>
Stream& ReadInteger(Stream& stream, T& value)
{
    uint8_t b[sizeof(T)];
    if (ReadBytes(stream, b, int(sizeof(T)))) {
        // Building in the unsigned type keeps the shifts and ORs well defined for signed T. For
        // example, int16 bytes 0xFE 0xFF give 0xFFFE, which converts to -2.
        std::make_unsigned_t<T> v = 0;
        for (size_t i = 0; i < sizeof(T); ++i)
            v = std::make_unsigned_t<T>(v | (std::make_unsigned_t<T>(b[i]) << (8 * i)));
        value = T(v);
    }
    return stream;
}

template <class T>
Stream& WriteInteger(Stream& stream, T value)
{
    uint8_t b[sizeof(T)];
    // Negative values go out in two's complement: -2 as int16 becomes 0xFFFE, written FE FF.
    const auto v = std::make_unsigned_t<T>(value);
    for (size_t i = 0; i < sizeof(T); ++i)
        b[i] = uint8_t(v >> (8 * i));
    stream.Write(b, int(sizeof(T)));
    return stream;
}

} // namespace

Stream& ReadValue(Stream& stream, bool& value)
{
    uint8_t b;
    // Any nonzero byte reads as true, though the writer only ever stores 1 or 0.
    if (ReadBytes(stream, &b, 1))
        value = b != 0;
    return stream;
}

Stream& ReadValue(Stream& stream, int8_t& value) { return ReadInteger(stream, value); }
Stream& ReadValue(Stream& stream, uint8_t& value) { return ReadInteger(stream, value); }
Stream& ReadValue(Stream& stream, int16_t& value) { return ReadInteger(stream, value); }
Stream& ReadValue(Stream& stream, uint16_t& value) { return ReadInteger(stream, value); }
Stream& ReadValue(Stream& stream, int32_t& value) { return ReadInteger(stream, value); }
Stream& ReadValue(Stream& stream, uint32_t& value) { return ReadInteger(stream, value); }

Stream& ReadValue(Stream& stream, float& value)
{
    ReadFloats(stream, &value, 1);
    return stream;
}

Stream& ReadValue(Stream& stream, String& value)
{
    ReadString(stream, value);
    return stream;
}

Stream& WriteValue(Stream& stream, bool value) { return WriteInteger(stream, uint8_t(value ? 1 : 0)); }
Stream& WriteValue(Stream& stream, int8_t value) { return WriteInteger(stream, value); }
Stream& WriteValue(Stream& stream, uint8_t value) { return WriteInteger(stream, value); }
Stream& WriteValue(Stream& stream, int16_t value) { return WriteInteger(stream, value); }
Stream& WriteValue(Stream& stream, uint16_t value) { return WriteInteger(stream, value); }
Stream& WriteValue(Stream& stream, int32_t value) { return WriteInteger(stream, value); }
Stream& WriteValue(Stream& stream, uint32_t value) { return WriteInteger(stream, value); }

Stream& WriteValue(Stream& stream, float value)
{
    WriteFloats(stream, &value, 1);
    return stream;
}

Stream& WriteValue(Stream& stream, const String& value)
{
    // The count is Size(), which includes the NUL. "ab" writes 3, then 'a', 'b', 0; a default
    // String writes 0 and nothing after it.
    WriteInteger(stream, uint32_t(value.Size()));
    if (value.Size() >= 1)
        stream.Write(value.c_str(), value.Size());
    return stream;
}

int BytesRemaining(Stream& stream)
{
    const int size = stream.GetSize();
    const int pos = stream.Tell();
    // Gives 0 when Tell fails with a negative value or the position is at or past the end.
    return pos >= 0 && size > pos ? size - pos : 0;
}

bool ReadU32(Stream& stream, uint32_t& value)
{
    uint8_t b[4];
    if (!ReadBytes(stream, b, 4))
        return false;
    value = LoadU32(b);
    return true;
}

bool ReadString(Stream& stream, String& value)
{
    uint32_t count;
    if (!ReadU32(stream, count))
        return false;
    if (count == 0)
        return true;
    // Checking before Resize stops an oversized count from causing a large allocation.
    if (count > uint32_t(BytesRemaining(stream)))
        return false;

    String text;
    text.Resize(int(count));
    // Only the last byte is tested: for count 3, "ab\0" passes and "abc" is refused.
    if (stream.Read(text.Data(), int(count)) != int(count) || text.Data()[count - 1] != '\0')
        return false;
    // The destination changes only after every check has passed.
    value = std::move(text);
    return true;
}

bool ReadCount(Stream& stream, uint32_t& count, uint32_t elementSize)
{
    count = 0;
    uint32_t stored;
    if (!ReadU32(stream, stored))
        return false;
    // The 64-bit product cannot wrap; in 32 bits, 0x40000000 × 16 would wrap to 0 and pass.
    if (uint64_t(stored) * elementSize > uint64_t(BytesRemaining(stream)))
        return false;
    count = stored;
    return true;
}

bool ReadFloats(Stream& stream, float* out, int n)
{
    uint8_t b[64];
    // The limit of 16 keeps 4 * n within the 64-byte buffer.
    if (n < 0 || n > 16 || !ReadBytes(stream, b, 4 * n))
        return false;
    for (int i = 0; i < n; ++i) {
        // Building the bits from bytes makes the stream order independent of host byte order;
        // memcpy carries the float's bit pattern across unchanged.
        const uint32_t bits = LoadU32(b + 4 * i);
        memcpy(&out[i], &bits, 4);
    }
    return true;
}

void WriteFloats(Stream& stream, const float* values, int n)
{
    uint8_t b[64];
    // An out-of-range n writes nothing and gives no sign of it.
    if (n < 0 || n > 16)
        return;
    for (int i = 0; i < n; ++i) {
        uint32_t bits;
        memcpy(&bits, &values[i], 4);
        StoreU32(b + 4 * i, bits);
    }
    stream.Write(b, 4 * n);
}
