#pragma once

#include "math/Vector3.h"

// A rigid placement of the kit layer: a 3x3 rotation (rows, applied to
// column vectors: r * v) and a translation. Scene readers build these from
// file rotations; transform shapes and joint frames take them.
struct KitTransform {
    float r[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    Vector3 t{0.0f, 0.0f, 0.0f};

    // From a kit quaternion (x, y, z, w), normalised first (a zero one gives
    // the identity rotation).
    static KitTransform FromQuaternion(float x, float y, float z, float w, const Vector3& translation);

    Vector3 Rotate(const Vector3& v) const;
    Vector3 RotateTransposed(const Vector3& v) const;
    Vector3 Apply(const Vector3& p) const { return Rotate(p) + t; }
    // this * o: o applied first.
    KitTransform operator*(const KitTransform& o) const;
    // Rotation within tolerance per element of the identity, translation
    // within tolerance per coordinate of zero.
    bool IsIdentity(float tolerance) const;
    // The rotation as a kit quaternion (x, y, z, w).
    void ToQuaternion(float out[4]) const;
};
