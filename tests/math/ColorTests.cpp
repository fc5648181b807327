/*
 * Checks the ARGB colour type: the float-to-byte conversion and its wrapping outside 0 to 1, the
 * memory order of the four channels, the packed 32-bit value in 0xAARRGGBB form, and the
 * conversion back to a vector.
 */
#include "math/ColorARGB.h"

#include <gtest/gtest.h>

#include <cstring>
#include <limits>

namespace {

TEST(ColorARGB, FloatToByteWrapsLikeA16BitConversion)
{
    struct Case { float value; int byte; };
    // Each value is scaled by 255, truncated to a signed 16-bit integer, and its low byte is kept.
    // Results beyond that range, infinity and NaN all give 0. For example, 1.5 gives 382, and 382
    // - 256 = 126.
    const Case cases[] = {
        {0.0f, 0},
        {-0.0f, 0},
        {1.0f, 255},
        {0.5f, 127},          // 127.5 truncates
        {0.999f, 254},
        {1.5f, 126},          // 382 mod 256
        {-0.1f, 231},         // -25 as a byte
        {-1.0f, 1},           // -255
        {2.0f, 254},          // 510
        {128.5f, 255},        // 32767, the top of the range
        {128.6f, 0},          // beyond 16 bits
        {-128.5f, 1},         // -32767
        {1000.0f, 0},
        {-1000.0f, 0},
        {std::numeric_limits<float>::infinity(), 0},
        {std::numeric_limits<float>::quiet_NaN(), 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.byte, ColorARGB::FloatToByte(c.value)) << c.value;
}

TEST(ColorARGB, BytesAreBlueGreenRedAlphaInMemory)
{
    ColorARGB c(1.0f, 0.5f, 0.0f, 1.0f);
    EXPECT_EQ(0, c.b);
    EXPECT_EQ(127, c.g);
    EXPECT_EQ(255, c.r);
    EXPECT_EQ(255, c.a);
    EXPECT_EQ(0xFFFF7F00u, c.GetValue());
    unsigned char bytes[4];
    static_assert(sizeof(ColorARGB) == 4);
    std::memcpy(bytes, &c, 4);
    EXPECT_EQ(0x00, bytes[0]);
    EXPECT_EQ(0x7F, bytes[1]);
    EXPECT_EQ(0xFF, bytes[2]);
    EXPECT_EQ(0xFF, bytes[3]);

    // Red 1.5 gives 0x7E, green -0.1 gives 231 = 0xE7, blue 0.2 gives 51 = 0x33, and alpha is 0.
    ColorARGB wrapped(1.5f, -0.1f, 0.2f, 0.0f);
    EXPECT_EQ(0x007EE733u, wrapped.GetValue());

    const float rgba[4] = {0.2f, 0.4f, 0.6f, 0.8f};
    // ColorToBGRA reads the array as red, green, blue, alpha. So 0.8 gives alpha 0xCC, 0.2 gives
    // red 0x33, 0.4 gives green 0x66 and 0.6 gives blue 0x99.
    EXPECT_EQ(ColorARGB(0.2f, 0.4f, 0.6f, 0.8f).GetValue(), ColorToBGRA(rgba).GetValue());
    EXPECT_EQ(0xCC336699u, ColorToBGRA(rgba).GetValue());
}

TEST(ColorARGB, PackedValueAndVector)
{
    ColorARGB c;
    c.SetPacked(0x80FF3300u);
    EXPECT_EQ(0x80, c.a);
    EXPECT_EQ(0xFF, c.r);
    EXPECT_EQ(0x33, c.g);
    EXPECT_EQ(0x00, c.b);
    EXPECT_EQ(0x80FF3300u, c.GetValue());
    c.Set(51, 51, 51, 255);
    EXPECT_EQ(0xFF333333u, c.GetValue());

    c.SetPacked(0x12FF3300u);
    // Alpha is dropped, and each channel is multiplied by the scale that maps 255 to 1.
    Vector3 v = c.ToVector3();
    EXPECT_EQ(255 * 0.003921569f, v.x);
    EXPECT_EQ(51 * 0.003921569f, v.y);
    EXPECT_EQ(0.0f, v.z);
    EXPECT_FLOAT_EQ(1.0f, v.x);
    EXPECT_FLOAT_EQ(0.2f, v.y);
}

} // namespace
