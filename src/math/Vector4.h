#pragma once

#include "math/Vector3.h"

// Four floats x, y, z, w: a matrix row or a plane. Default construction
// leaves the components unset.
class Vector4 {
public:
    float x, y, z, w;

    Vector4() = default;
    constexpr Vector4(float x_, float y_, float z_, float w_) : x(x_), y(y_), z(z_), w(w_) {}
    explicit constexpr Vector4(const Vector3& v) : x(v.x), y(v.y), z(v.z), w(1.0f) {}
    constexpr Vector4(const Vector3& v, float w_) : x(v.x), y(v.y), z(v.z), w(w_) {}

    Vector4& operator*=(float s);

    Vector3 XYZ() const { return Vector3(x, y, z); }
};
