#pragma once

#include "math/Quaternion.h"
#include "math/Vector3.h"
#include "math/Vector4.h"

// Four rows of four floats; element (r, c) is float r * 4 + c. Points are row
// vectors multiplied on the left (p' = p * M), so rows 0..2 are the images of
// the axes and row 3 holds the translation. A * B applies A first, then B.
// Default construction leaves the elements unset.
class Matrix4 {
public:
    Matrix4() = default;
    constexpr Matrix4(const Vector4& r0, const Vector4& r1, const Vector4& r2, const Vector4& r3)
        : m{r0.x, r0.y, r0.z, r0.w, r1.x, r1.y, r1.z, r1.w,
            r2.x, r2.y, r2.z, r2.w, r3.x, r3.y, r3.z, r3.w} {}
    // The rotation matrix of a quaternion; with row vectors it turns points
    // by the inverse of the quaternion's right-handed rotation.
    explicit Matrix4(const Quaternion& q);

    static constexpr Matrix4 Identity()
    {
        return Matrix4(Vector4(1.0f, 0.0f, 0.0f, 0.0f), Vector4(0.0f, 1.0f, 0.0f, 0.0f),
                       Vector4(0.0f, 0.0f, 1.0f, 0.0f), Vector4(0.0f, 0.0f, 0.0f, 1.0f));
    }
    static Matrix4 MakeTranslation(float x, float y, float z);
    static Matrix4 MakeTranslation(const Vector3& t) { return MakeTranslation(t.x, t.y, t.z); }
    static Matrix4 Translation2D(float x, float y) { return MakeTranslation(x, y, 0.0f); }
    static Matrix4 MakeScale(const Vector3& s);
    static Matrix4 MakeUniformScale(float s) { return MakeScale(Vector3(s, s, s)); }
    // The rotation by a radians about Z: rows (cos, sin, 0), (-sin, cos, 0).
    static Matrix4 MakeRotationZ(float a);
    // The view matrix from eye toward target: a right-handed look-at whose
    // z column is then negated, so the viewing direction maps to +z.
    static Matrix4 MakeLookAt(const Vector3& eye, const Vector3& target, const Vector3& up);

    Matrix4 operator*(const Matrix4& b) const;
    Matrix4& operator*=(const Matrix4& b) { return *this = *this * b; }

    float& operator()(int row, int column) { return m[row * 4 + column]; }
    float operator()(int row, int column) const { return m[row * 4 + column]; }
    float* Data() { return m; }
    const float* Data() const { return m; }

    Vector3 GetTranslation() const { return Vector3(m[12], m[13], m[14]); }
    void SetTranslation(const Vector3& t) { m[12] = t.x; m[13] = t.y; m[14] = t.z; }

    // p * M with the translation row, no division by w.
    Vector3 TransformPoint(const Vector3& p) const;
    // p * M without the translation row.
    Vector3 TransformVector(const Vector3& v) const;
    // The full row vector v * M: x * row0 + y * row1 + z * row2 + w * row3.
    Vector4 TransformVector4(const Vector4& v) const;

    float Determinant() const;
    // The general inverse (adjugate over determinant); a matrix whose
    // determinant is exactly 0 inverts to the identity.
    Matrix4 Inverse() const;
    void Transpose();
    Matrix4 Transposed() const;
    // Normalises rows 0 and 1 and rebuilds row 2 as their normalised cross
    // product; row 1 is not made perpendicular to row 0, the w column stays.
    void Orthonormalize();
    // This becomes the rotation of m with its scale removed: rows 0 to 2 of m
    // orthonormalised, row 3 (0, 0, 0, 1).
    void SetRigid(const Matrix4& m);

private:
    float m[16];
    // The signed cofactor of element (row, column).
    float Cofactor(int row, int column) const;
};

// Constant-initialised, so it is usable from other static initialisers.
extern const Matrix4 gIdentityMatrix;
