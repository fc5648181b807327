/*
 * Scales all four components of a Vector4 in place, w included.
 */
#include "math/Vector4.h"

Vector4& Vector4::operator*=(float s)
{
    x *= s;
    y *= s;
    z *= s;
    w *= s;
    return *this;
}
