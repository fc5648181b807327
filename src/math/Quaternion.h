#pragma once

#include "math/Vector3.h"

class Matrix4;

// Rotation quaternion stored w first, then x, y, z. Default construction
// leaves the components unset.
class Quaternion {
public:
    float w, x, y, z;

    Quaternion() = default;
    constexpr Quaternion(float w_, float x_, float y_, float z_) : w(w_), x(x_), y(y_), z(z_) {}
    // Reads the rotation back from a matrix built by Matrix4(const Quaternion&):
    // gives that quaternion or its negation.
    explicit Quaternion(const Matrix4& m);

    void SetIdentity() { w = 1.0f; x = 0.0f; y = 0.0f; z = 0.0f; }
    // (cos(a/2), axis * sin(a/2)); the axis is used as given, not normalised.
    void FromAxisAngle(float angle, const Vector3& axis);

    // v turned by the rotation matrix of q (Matrix4(q) applied to v as a
    // point): for a body's rotation as read back from the physics kit, the
    // body-frame vector in the world.
    Vector3 RotateVector(const Vector3& v) const;
    // Scales q to unit length and returns its old length. A squared length of
    // exactly 1 changes nothing (returns 1); exactly 0 makes q the identity
    // (returns 0).
    float SafeNormalize();

    // Hamilton product.
    Quaternion operator*(const Quaternion& q) const;
    Quaternion operator+(const Quaternion& q) const { return Quaternion(w + q.w, x + q.x, y + q.y, z + q.z); }
    Quaternion operator-(const Quaternion& q) const { return Quaternion(w - q.w, x - q.x, y - q.y, z - q.z); }
    Quaternion Scaled(float s) const { return Quaternion(w * s, x * s, y * s, z * s); }
    Quaternion Negated() const { return Quaternion(-w, -x, -y, -z); }

    float Dot(const Quaternion& q) const { return w * q.w + x * q.x + y * q.y + z * q.z; }
    static float Dot(const Quaternion& a, const Quaternion& b) { return a.Dot(b); }

    // Exactly equal, or exactly opposite in all four components (same rotation).
    bool IsEquivalent(const Quaternion& q) const;

    // Spherical blend from a (t = 0) to b (t = 1) along the shorter arc; the
    // result is not normalised.
    static Quaternion Slerp(float t, const Quaternion& a, const Quaternion& b);
};
