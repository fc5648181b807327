/*
 * A 4 x 4 float matrix used with row vectors: a point maps as x*m[0] + y*m[4] + z*m[8] + m[12],
 * and so on, so the translation sits in m[12..14]. Builders make translations, scales, z
 * rotations, look-at views and rotations from quaternions. Inverse works through Cofactor and
 * Determinant, and SetRigid strips a matrix down to an orthonormal rotation.
 */
#include "math/Matrix4.h"

#include <cmath>

// constinit makes the identity constant-initialised, so it is ready before any dynamic
// initialisation reads it.
constinit const Matrix4 gIdentityMatrix = Matrix4::Identity();

Matrix4::Matrix4(const Quaternion& q)
{
    // The products are doubled once here; the identity quaternion (0,0,0,1) makes all of them 0
    // and gives the identity matrix.
    float xx = 2.0f * q.x * q.x, yy = 2.0f * q.y * q.y, zz = 2.0f * q.z * q.z;
    float xy = 2.0f * q.x * q.y, xz = 2.0f * q.x * q.z, yz = 2.0f * q.y * q.z;
    float wx = 2.0f * q.w * q.x, wy = 2.0f * q.w * q.y, wz = 2.0f * q.w * q.z;
    *this = Matrix4(Vector4(1.0f - (yy + zz), xy - wz, xz + wy, 0.0f),
                    Vector4(xy + wz, 1.0f - (xx + zz), yz - wx, 0.0f),
                    Vector4(xz - wy, yz + wx, 1.0f - (xx + yy), 0.0f),
                    Vector4(0.0f, 0.0f, 0.0f, 1.0f));
}

Matrix4 Matrix4::MakeTranslation(float x, float y, float z)
{
    Matrix4 r = Identity();
    r.m[12] = x;
    r.m[13] = y;
    r.m[14] = z;
    return r;
}

Matrix4 Matrix4::MakeScale(const Vector3& s)
{
    Matrix4 r = Identity();
    r.m[0] = s.x;
    r.m[5] = s.y;
    r.m[10] = s.z;
    return r;
}

Matrix4 Matrix4::MakeRotationZ(float a)
{
    Matrix4 r = Identity();
    float c = std::cos(a), s = std::sin(a);
    r.m[0] = c;
    // As a row vector, (1,0,0) maps to (c, s, 0), so a = pi/2 turns x onto y.
    r.m[1] = s;
    r.m[4] = -s;
    r.m[5] = c;
    return r;
}

Matrix4 Matrix4::MakeLookAt(const Vector3& eye, const Vector3& target, const Vector3& up)
{
    // z points from the target to the eye; up must not be parallel to it, or the cross product is
    // zero.
    Vector3 z = (eye - target).Normalized();
    Vector3 x = Vector3::Cross(up, z).Normalized();
    Vector3 y = Vector3::Cross(z, x);
    Matrix4 view(Vector4(x.x, y.x, z.x, 0.0f), Vector4(x.y, y.y, z.y, 0.0f), Vector4(x.z, y.z, z.z, 0.0f),
                 Vector4(-Vector3::Dot(x, eye), -Vector3::Dot(y, eye), -Vector3::Dot(z, eye), 1.0f));
    // The last row moves the eye to the origin, and the scale then flips z, so a point at distance
    // d in front of the eye gets z = +d instead of -d.
    return view * MakeScale(Vector3(1.0f, 1.0f, -1.0f));
}

Matrix4 Matrix4::operator*(const Matrix4& b) const
{
    Matrix4 r;
    for (int i = 0; i < 4; i++) {
        for (int j = 0; j < 4; j++) {
            float sum = 0.0f;
            for (int k = 0; k < 4; k++)
                sum += (*this)(i, k) * b(k, j);
            r(i, j) = sum;
        }
    }
    return r;
}

Vector3 Matrix4::TransformPoint(const Vector3& p) const
{
    return Vector3(p.x * m[0] + p.y * m[4] + p.z * m[8] + m[12],
                   p.x * m[1] + p.y * m[5] + p.z * m[9] + m[13],
                   p.x * m[2] + p.y * m[6] + p.z * m[10] + m[14]);
}

Vector3 Matrix4::TransformVector(const Vector3& v) const
{
    // Like TransformPoint but without m[12..14], so directions are not translated.
    return Vector3(v.x * m[0] + v.y * m[4] + v.z * m[8],
                   v.x * m[1] + v.y * m[5] + v.z * m[9],
                   v.x * m[2] + v.y * m[6] + v.z * m[10]);
}

Vector4 Matrix4::TransformVector4(const Vector4& v) const
{
    return Vector4(v.x * m[0] + v.y * m[4] + v.z * m[8] + v.w * m[12],
                   v.x * m[1] + v.y * m[5] + v.z * m[9] + v.w * m[13],
                   v.x * m[2] + v.y * m[6] + v.z * m[10] + v.w * m[14],
                   v.x * m[3] + v.y * m[7] + v.z * m[11] + v.w * m[15]);
}

float Matrix4::Cofactor(int row, int column) const
{
    // The 3 x 3 minor left after striking out the row and the column.
    int rows[3], cols[3];
    for (int i = 0, n = 0; i < 4; i++)
        if (i != row) rows[n++] = i;
    for (int i = 0, n = 0; i < 4; i++)
        if (i != column) cols[n++] = i;
    auto e = [&](int r, int c) { return (*this)(rows[r], cols[c]); };
    float minor = e(0, 0) * (e(1, 1) * e(2, 2) - e(1, 2) * e(2, 1))
                - e(0, 1) * (e(1, 0) * e(2, 2) - e(1, 2) * e(2, 0))
                + e(0, 2) * (e(1, 0) * e(2, 1) - e(1, 1) * e(2, 0));
    // Signs alternate: Cofactor(0,1) negates its minor, while Cofactor(1,1) keeps it.
    return ((row + column) & 1) ? -minor : minor;
}

float Matrix4::Determinant() const
{
    float d = 0.0f;
    // Expansion along row 0, with m[0..3] weighting their cofactors.
    for (int c = 0; c < 4; c++)
        d += m[c] * Cofactor(0, c);
    return d;
}

Matrix4 Matrix4::Inverse() const
{
    float d = Determinant();
    // Only an exactly zero determinant is caught, and then the identity comes back with no error.
    if (d == 0.0f)
        return Identity();
    float inv = 1.0f / d;
    Matrix4 r;
    for (int i = 0; i < 4; i++)
        for (int j = 0; j < 4; j++)
            r(i, j) = Cofactor(j, i) * inv;
    return r;
}

void Matrix4::Transpose()
{
    *this = Transposed();
}

Matrix4 Matrix4::Transposed() const
{
    Matrix4 r;
    for (int i = 0; i < 4; i++)
        for (int j = 0; j < 4; j++)
            r(i, j) = (*this)(j, i);
    return r;
}

void Matrix4::SetRigid(const Matrix4& source)
{
    *this = source;
    // The translation is cleared and m[15] set to 1; m[3], m[7] and m[11] keep the source values.
    m[12] = m[13] = m[14] = 0.0f;
    m[15] = 1.0f;
    Orthonormalize();
}

void Matrix4::Orthonormalize()
{
    Vector3 r0(m[0], m[1], m[2]);
    Vector3 r1(m[4], m[5], m[6]);
    r0.Normalize();
    r1.Normalize();
    // Row 2 is rebuilt from rows 0 and 1, so its old direction is lost; rows 0 and 1 are only
    // scaled to unit length.
    Vector3 r2 = Vector3::Cross(r0, r1).Normalized();
    m[0] = r0.x; m[1] = r0.y; m[2] = r0.z;
    m[4] = r1.x; m[5] = r1.y; m[6] = r1.z;
    m[8] = r2.x; m[9] = r2.y; m[10] = r2.z;
}
