#include "math/ColorARGB.h"

#include <cmath>

ColorARGB::ColorARGB(float red, float green, float blue, float alpha)
    : b(FloatToByte(blue)), g(FloatToByte(green)), r(FloatToByte(red)), a(FloatToByte(alpha))
{
}

uint8_t ColorARGB::FloatToByte(float value)
{
    // A 16-bit conversion out of range (or of NaN) yields 0x8000, whose low
    // byte is 0; inside the range the low byte of the truncated value stays.
    float t = std::trunc(value * 255.0f);
    if (!(t >= -32768.0f && t <= 32767.0f))
        return 0;
    return static_cast<uint8_t>(static_cast<int32_t>(t) & 0xFF);
}

void ColorARGB::SetPacked(uint32_t value)
{
    b = static_cast<uint8_t>(value);
    g = static_cast<uint8_t>(value >> 8);
    r = static_cast<uint8_t>(value >> 16);
    a = static_cast<uint8_t>(value >> 24);
}

uint32_t ColorARGB::GetValue() const
{
    return static_cast<uint32_t>(a) << 24 | static_cast<uint32_t>(r) << 16 |
           static_cast<uint32_t>(g) << 8 | static_cast<uint32_t>(b);
}

Vector3 ColorARGB::ToVector3() const
{
    const float inv255 = 0.003921569f;
    return Vector3(r * inv255, g * inv255, b * inv255);
}

ColorARGB ColorToBGRA(const float rgba[4])
{
    return ColorARGB(rgba[0], rgba[1], rgba[2], rgba[3]);
}
