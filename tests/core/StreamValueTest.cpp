/*
 * Fixes the byte layout that WriteValue and ReadValue give each type on a ByteStream. Scalars are
 * little-endian and bool takes one byte; math types stream as floats in a set order; a String is a
 * 32-bit count that includes the terminator, followed by its bytes. Reads that run out of bytes or
 * meet a malformed String leave the destination as it was, and ReadCount rejects counts the
 * remaining bytes cannot hold. Both calls return the stream, so values chain in write order and
 * read back in the same order.
 */
#include "ByteStream.h"
#include "core/StreamValue.h"
#include "core/String.h"

#include <gtest/gtest.h>

#include <vector>

using Bytes = std::vector<uint8_t>;

namespace {

template <class T>
Bytes Written(const T& value)
{
    ByteStream s;
    WriteValue(s, value);
    return s.data;
}

// start is taken by value and returned, so a read that fails shows the starting value unchanged.
template <class T>
T ReadBack(const Bytes& bytes, T start)
{
    ByteStream s(bytes);
    ReadValue(s, start);
    return start;
}

} // namespace

TEST(StreamValue, ScalarsAreLittleEndianByteForByte)
{
    EXPECT_EQ(Written(true), (Bytes{ 0x01 }));
    EXPECT_EQ(Written(false), (Bytes{ 0x00 }));
    EXPECT_EQ(Written(int8_t(-2)), (Bytes{ 0xFE }));
    EXPECT_EQ(Written(uint8_t(0xAB)), (Bytes{ 0xAB }));
    EXPECT_EQ(Written(int16_t(-2)), (Bytes{ 0xFE, 0xFF }));
    EXPECT_EQ(Written(uint16_t(0x1234)), (Bytes{ 0x34, 0x12 }));
    EXPECT_EQ(Written(int32_t(-2)), (Bytes{ 0xFE, 0xFF, 0xFF, 0xFF }));
    EXPECT_EQ(Written(uint32_t(0x12345678)), (Bytes{ 0x78, 0x56, 0x34, 0x12 }));
    EXPECT_EQ(Written(1.0f), (Bytes{ 0x00, 0x00, 0x80, 0x3F }));
    EXPECT_EQ(Written(-2.5f), (Bytes{ 0x00, 0x00, 0x20, 0xC0 }));

    EXPECT_EQ(ReadBack(Bytes{ 0x34, 0x12 }, uint16_t(0)), 0x1234);
    EXPECT_EQ(ReadBack(Bytes{ 0xFE, 0xFF, 0xFF, 0xFF }, int32_t(0)), -2);
    EXPECT_EQ(ReadBack(Bytes{ 0x78, 0x56, 0x34, 0x12 }, uint32_t(0)), 0x12345678u);
    EXPECT_EQ(ReadBack(Bytes{ 0x00, 0x00, 0x20, 0xC0 }, 0.0f), -2.5f);
    EXPECT_EQ(ReadBack(Bytes{ 0x02 }, false), true);   // any non-zero byte is true
}

TEST(StreamValue, MathTypesKeepTheirFileOrder)
{
    // Memory holds w first; streams hold x, y, z, w.
    const Quaternion q(1.0f, 2.0f, 3.0f, 4.0f);
    ByteStream expected;
    // Quaternion(1, 2, 3, 4) puts 1 in w, so the stream expects 2, 3 and 4, and then 1.
    for (float f : { 2.0f, 3.0f, 4.0f, 1.0f })
        WriteValue(expected, f);
    EXPECT_EQ(Written(q), expected.data);
    const Quaternion back = ReadBack(expected.data, Quaternion(0, 0, 0, 0));
    EXPECT_EQ(back.w, 1.0f);
    EXPECT_EQ(back.x, 2.0f);
    EXPECT_EQ(back.y, 3.0f);
    EXPECT_EQ(back.z, 4.0f);

    const AABB box(Vector3(-1, -2, -3), Vector3(4, 5, 6));
    ByteStream boxBytes;
    // An AABB streams its min corner and then its max corner, three floats each.
    for (float f : { -1.0f, -2.0f, -3.0f, 4.0f, 5.0f, 6.0f })
        WriteValue(boxBytes, f);
    EXPECT_EQ(Written(box), boxBytes.data);
    const AABB boxBack = ReadBack(boxBytes.data, AABB(Vector3(0, 0, 0), Vector3(0, 0, 0)));
    EXPECT_EQ(boxBack.min.z, -3.0f);
    EXPECT_EQ(boxBack.max.x, 4.0f);

    Matrix4 m = Matrix4::Identity();
    m(3, 0) = 7.0f;   // translation x sits at float 12
    const Bytes matrixBytes = Written(m);
    ASSERT_EQ(matrixBytes.size(), 64u);
    // Float 12 starts at byte 48 of the 64-byte block.
    EXPECT_EQ(Bytes(matrixBytes.begin() + 48, matrixBytes.begin() + 52), Written(7.0f));
    EXPECT_EQ(ReadBack(matrixBytes, Matrix4::Identity())(3, 0), 7.0f);
}

TEST(StreamValue, StringsCarryTheirCountAndTerminator)
{
    // A String with no buffer writes count 0 and no bytes, while the empty text writes count 1 and
    // its NUL. "ab" writes 3, then a, b and NUL.
    EXPECT_EQ(Written(String()), (Bytes{ 0, 0, 0, 0 }));
    EXPECT_EQ(Written(String("")), (Bytes{ 1, 0, 0, 0, 0 }));
    EXPECT_EQ(Written(String("ab")), (Bytes{ 3, 0, 0, 0, 'a', 'b', 0 }));

    const String back = ReadBack(Bytes{ 3, 0, 0, 0, 'a', 'b', 0 }, String());
    // The String that is read back is sized exactly to the stored count, terminator included.
    EXPECT_EQ(back.Size(), 3);
    EXPECT_EQ(back.Capacity(), 3);
    EXPECT_STREQ(back.c_str(), "ab");

    // A stored count of 0 leaves the destination's text in place.
    EXPECT_STREQ(ReadBack(Bytes{ 0, 0, 0, 0 }, String("keep")).c_str(), "keep");
}

TEST(StreamValue, BrokenStringsAreRefusedAndLeaveTheDestination)
{
    struct Case {
        const char* what;
        Bytes bytes;
    };
    // Each case breaks one rule: a count beyond the remaining bytes, a count that is huge or has
    // its top bit set, a last byte that is not NUL, a count cut short, or no bytes at all.
    const Case cases[] = {
        { "count past the end", { 9, 0, 0, 0, 'a', 'b', 0 } },
        { "huge count", { 0xFF, 0xFF, 0xFF, 0xFF, 'a', 0 } },
        { "negative-looking count", { 0x00, 0x00, 0x00, 0x80, 'a', 0 } },
        { "no terminator", { 2, 0, 0, 0, 'a', 'b' } },
        { "truncated count", { 2, 0 } },
        { "empty stream", {} },
    };
    for (const Case& c : cases) {
        ByteStream s(c.bytes);
        String value("old");
        EXPECT_FALSE(ReadString(s, value)) << c.what;
        EXPECT_STREQ(value.c_str(), "old") << c.what;
    }
}

TEST(StreamValue, ShortReadsLeaveTheDestination)
{
    EXPECT_EQ(ReadBack(Bytes{ 1, 2, 3 }, uint32_t(77)), 77u);
    EXPECT_EQ(ReadBack(Bytes{ 1 }, uint16_t(77)), 77);
    EXPECT_EQ(ReadBack(Bytes{}, 5.0f), 5.0f);
    // Eleven bytes are one short of three floats, so no component is written, not even x.
    const Vector3 v = ReadBack(Bytes(11, 0xFF), Vector3(1, 2, 3));
    EXPECT_EQ(v.x, 1.0f);
    EXPECT_EQ(v.z, 3.0f);
}

TEST(StreamValue, CountsAreBoundByTheBytesThatRemain)
{
    struct Case {
        Bytes bytes;
        uint32_t elementSize;
        bool ok;
        uint32_t count;
    };
    // ReadCount accepts only when count × elementSize fits in the bytes after the count: 2 × 4 = 8
    // fits eight bytes, but 3 × 4 does not. On any failure, count is set to 0.
    const Case cases[] = {
        { { 2, 0, 0, 0, 1, 2, 3, 4, 5, 6, 7, 8 }, 4, true, 2 },
        { { 3, 0, 0, 0, 1, 2, 3, 4, 5, 6, 7, 8 }, 4, false, 0 },
        { { 0xFF, 0xFF, 0xFF, 0xFF, 1, 2, 3, 4 }, 4, false, 0 },
        { { 0xFF, 0xFF, 0xFF, 0xFF }, 0x10000, false, 0 },   // no 32-bit wrap of count * size
        { { 0, 0, 0, 0 }, 12, true, 0 },
        { { 5, 0, 0 }, 1, false, 0 },
    };
    for (const Case& c : cases) {
        ByteStream s(c.bytes);
        uint32_t count = 99;
        EXPECT_EQ(ReadCount(s, count, c.elementSize), c.ok);
        EXPECT_EQ(count, c.count);
    }
}

TEST(StreamValue, ChainedCallsRoundTrip)
{
    ByteStream s;
    WriteValue(WriteValue(WriteValue(s, int16_t(-7)), String("name")), Vector3(1.5f, 2.5f, 3.5f));
    // The int16 takes 2 bytes, "name" takes a 4-byte count plus 5 bytes with its NUL, and the
    // Vector3 takes 12.
    EXPECT_EQ(s.data.size(), 2u + 4u + 5u + 12u);
    s.pos = 0;
    int16_t a = 0;
    String b;
    Vector3 c(0, 0, 0);
    ReadValue(ReadValue(ReadValue(s, a), b), c);
    EXPECT_EQ(a, -7);
    EXPECT_STREQ(b.c_str(), "name");
    EXPECT_EQ(c.y, 2.5f);
}
