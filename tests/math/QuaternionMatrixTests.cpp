/*
 * Checks Quaternion, stored w first, and Matrix4, whose Data() is row-major and which transforms
 * row vectors. So translation sits in elements 12 to 14, and a product A * B applies A first. The
 * helpers compare component by component with an absolute tolerance. FromRows lays out a 16-float
 * array in the same order Data() uses, so literal arrays read as rows. Quaternion tests cover
 * products, axis-angle, exact equivalence and Slerp; the matrix tests tie Matrix4(q) and
 * Quaternion(Matrix4) to the row-vector convention, then cover construction, transforms,
 * inversion, transposition and Orthonormalize.
 */
#include "math/Matrix4.h"
#include "math/Quaternion.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// sqrt(0.5) is both cos 45° and sin 45°, so (kHalfSqrt2, 0, 0, kHalfSqrt2) is a 90-degree turn
// about z in w-first order.
const float kHalfSqrt2 = std::sqrt(0.5f);

// Absolute tolerance per component, and passing 0 demands exact equality. A quaternion and its
// negation count as different here, so tests that allow either sign flip one first.
void ExpectQuat(const Quaternion& e, const Quaternion& q, float tol = 1e-6f)
{
    EXPECT_NEAR(e.w, q.w, tol);
    EXPECT_NEAR(e.x, q.x, tol);
    EXPECT_NEAR(e.y, q.y, tol);
    EXPECT_NEAR(e.z, q.z, tol);
}

void ExpectVec(const Vector3& e, const Vector3& v, float tol = 1e-6f)
{
    EXPECT_NEAR(e.x, v.x, tol);
    EXPECT_NEAR(e.y, v.y, tol);
    EXPECT_NEAR(e.z, v.z, tol);
}

// The default tolerance is 0, so without an argument every element must match exactly.
void ExpectMatrix(const float (&e)[16], const Matrix4& m, float tol = 0.0f)
{
    for (int i = 0; i < 16; i++)
        EXPECT_NEAR(e[i], m.Data()[i], tol) << "element " << i;
}

void ExpectMatrix(const Matrix4& e, const Matrix4& m, float tol = 0.0f)
{
    for (int i = 0; i < 16; i++)
        EXPECT_NEAR(e.Data()[i], m.Data()[i], tol) << "element " << i;
}

// Row r takes e[4r] to e[4r+3], which is the same index Data() gives element (r, c), namely 4r +
// c.
Matrix4 FromRows(const float (&e)[16])
{
    return Matrix4(Vector4(e[0], e[1], e[2], e[3]), Vector4(e[4], e[5], e[6], e[7]),
                   Vector4(e[8], e[9], e[10], e[11]), Vector4(e[12], e[13], e[14], e[15]));
}

// Small integers multiply exactly in float, so EXPECT_EQ is used. Worked: (1,2,3,4)(5,6,7,8) has w
// = 1*5 - (2*6 + 3*7 + 4*8) = -60 and x = 1*6 + 2*5 + 3*8 - 4*7 = 12. Swapping the factors flips
// only the cross-product part, giving (-60, 20, 14, 32).
TEST(Quaternion, HamiltonProductWithWFirst)
{
    struct Case { Quaternion a, b, product; };
    const Case cases[] = {
        {{0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}},    // i j = k
        {{0, 0, 1, 0}, {0, 1, 0, 0}, {0, 0, 0, -1}},   // j i = -k
        {{0, 0, 1, 0}, {0, 0, 0, 1}, {0, 1, 0, 0}},    // j k = i
        {{0, 0, 0, 1}, {0, 1, 0, 0}, {0, 0, 1, 0}},    // k i = j
        {{0, 1, 0, 0}, {0, 1, 0, 0}, {-1, 0, 0, 0}},   // i i = -1
        {{1, 2, 3, 4}, {5, 6, 7, 8}, {-60, 12, 30, 24}},
        {{5, 6, 7, 8}, {1, 2, 3, 4}, {-60, 20, 14, 32}},
    };
    for (const Case& c : cases) {
        Quaternion p = c.a * c.b;
        EXPECT_EQ(c.product.w, p.w);
        EXPECT_EQ(c.product.x, p.x);
        EXPECT_EQ(c.product.y, p.y);
        EXPECT_EQ(c.product.z, p.z);
    }
}

TEST(Quaternion, ComponentWiseOperations)
{
    Quaternion a(1, 2, 3, 4), b(0.5f, -1, 0, 2);
    ExpectQuat(Quaternion(1.5f, 1, 3, 6), a + b, 0);
    ExpectQuat(Quaternion(0.5f, 3, 3, 2), a - b, 0);
    ExpectQuat(Quaternion(2, 4, 6, 8), a.Scaled(2), 0);
    ExpectQuat(Quaternion(-1, -2, -3, -4), a.Negated(), 0);
    // Dot is 1*0.5 + 2*(-1) + 3*0 + 4*2 = 6.5, which is exact in float.
    EXPECT_EQ(6.5f, Quaternion::Dot(a, b));
    Quaternion i;
    i.SetIdentity();
    ExpectQuat(Quaternion(1, 0, 0, 0), i, 0);
}

// FromAxisAngle takes the angle first and scales the axis by sin(angle/2) without normalising it.
// So pi about (0,0,2) gives (cos pi/2, 0, 0, 2 sin pi/2) = (0, 0, 0, 2), which is not a unit
// quaternion.
TEST(Quaternion, FromAxisAngleKeepsTheAxisLength)
{
    Quaternion q;
    q.FromAxisAngle(static_cast<float>(M_PI), Vector3(0, 0, 2));
    ExpectQuat(Quaternion(0, 0, 0, 2), q);
    q.FromAxisAngle(static_cast<float>(M_PI / 2), Vector3(1, 0, 0));
    ExpectQuat(Quaternion(kHalfSqrt2, kHalfSqrt2, 0, 0), q);
}

// IsEquivalent has no tolerance: it accepts q and -q exactly, and nothing one float step away.
TEST(Quaternion, IsEquivalentIsExact)
{
    Quaternion q(0.5f, -0.5f, 0.5f, 0.5f);
    EXPECT_TRUE(q.IsEquivalent(q));
    EXPECT_TRUE(q.IsEquivalent(q.Negated()));
    Quaternion off = q;
    // nextafter moves z by a single float step toward 1.
    off.z = std::nextafter(off.z, 1.0f);
    EXPECT_FALSE(q.IsEquivalent(off));
    EXPECT_FALSE(q.IsEquivalent(off.Negated()));
    // Opposite in only some components is another rotation.
    EXPECT_FALSE(q.IsEquivalent(Quaternion(-0.5f, 0.5f, 0.5f, 0.5f)));
}

// Slerp takes the blend factor first, then the two endpoints.
TEST(Quaternion, Slerp)
{
    const Quaternion id(1, 0, 0, 0);
    const Quaternion quarterZ(kHalfSqrt2, 0, 0, kHalfSqrt2);
    // Opposite quaternions: linear branch with the far one subtracted.
    ExpectQuat(id, Quaternion::Slerp(0.5f, id, id.Negated()), 0);
    // Halfway along 90 degrees about z is 45 degrees about z.
    ExpectQuat(Quaternion(std::cos(static_cast<float>(M_PI / 8)), 0, 0, std::sin(static_cast<float>(M_PI / 8))),
               Quaternion::Slerp(0.5f, id, quarterZ));
    ExpectQuat(id, Quaternion::Slerp(0, id, quarterZ));
    ExpectQuat(quarterZ, Quaternion::Slerp(1, id, quarterZ));
    // The shorter arc: against -quarterZ the blend goes the same way.
    ExpectQuat(Quaternion::Slerp(0.25f, id, quarterZ), Quaternion::Slerp(0.25f, id, quarterZ.Negated()));
    // Nearly equal quaternions blend linearly and stay unnormalised.
    Quaternion q = Quaternion::Slerp(0.5f, Quaternion(1, 0, 0, 0), Quaternion(0.9995f, 0, 0, 0));
    // Linear blend: w is (1 + 0.9995) / 2 = 0.99975, which stays below unit length.
    EXPECT_FLOAT_EQ(0.99975f, q.w);
}

TEST(Matrix4, RotationMatrixOfQuaternion)
{
    struct Case { Quaternion q; float m[16]; };
    const Case cases[] = {
        {{1, 0, 0, 0}, {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}},
        // 180 degrees about x, y and z.
        {{0, 1, 0, 0}, {1, 0, 0, 0, 0, -1, 0, 0, 0, 0, -1, 0, 0, 0, 0, 1}},
        {{0, 0, 1, 0}, {-1, 0, 0, 0, 0, 1, 0, 0, 0, 0, -1, 0, 0, 0, 0, 1}},
        {{0, 0, 0, 1}, {-1, 0, 0, 0, 0, -1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}},
        // 120 degrees about (1,1,1): the axes cycle.
        {{0.5f, 0.5f, 0.5f, 0.5f}, {0, 0, 1, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 1}},
        {{0.5f, -0.5f, -0.5f, -0.5f}, {0, 1, 0, 0, 0, 0, 1, 0, 1, 0, 0, 0, 0, 0, 0, 1}},
        // 90 degrees about z.
        {{kHalfSqrt2, 0, 0, kHalfSqrt2}, {0, -1, 0, 0, 1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}},
    };
    // The 1e-6 tolerance is needed because kHalfSqrt2 squared is not exactly 0.5 in float.
    for (const Case& c : cases)
        ExpectMatrix(c.m, Matrix4(c.q), 1e-6f);
}

TEST(Matrix4, QuaternionTurnsRowVectorsByTheInverseRotation)
{
    // 90 degrees about +z maps x to -y with row vectors.
    Matrix4 m(Quaternion(kHalfSqrt2, 0, 0, kHalfSqrt2));
    // Row vector (1,0,0) picks out row 0 of the matrix, (0,-1,0), as listed in the table above.
    ExpectVec(Vector3(0, -1, 0), m.TransformPoint(Vector3(1, 0, 0)));
    ExpectVec(Vector3(1, 0, 0), m.TransformPoint(Vector3(0, 1, 0)));
    // So the matrix of qa * qb turns by qa's matrix first, then by qb's:
    // the quaternion product and the matrix product keep the same order.
    Quaternion qa(kHalfSqrt2, 0, 0, kHalfSqrt2), qb(kHalfSqrt2, kHalfSqrt2, 0, 0);
    Vector3 p(0.3f, -0.7f, 1.1f);
    // The two sides round differently along their chains of products, hence the looser 1e-5.
    ExpectVec(Matrix4(qb).TransformPoint(Matrix4(qa).TransformPoint(p)),
              Matrix4(qa * qb).TransformPoint(p), 1e-5f);
    Matrix4 product = Matrix4(qa) * Matrix4(qb);
    ExpectMatrix(product, Matrix4(qa * qb), 1e-6f);
}

// The identity has trace 3, which is above 0, so it takes the trace branch. Each 180-degree case
// has trace -1, and i is the index of its +1 diagonal entry, the largest one.
TEST(Quaternion, FromMatrixTakesEachBranch)
{
    struct Case { float m[16]; Quaternion q; };
    const Case cases[] = {
        {{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}, {1, 0, 0, 0}},
        {{1, 0, 0, 0, 0, -1, 0, 0, 0, 0, -1, 0, 0, 0, 0, 1}, {0, 1, 0, 0}},  // i = 0
        {{-1, 0, 0, 0, 0, 1, 0, 0, 0, 0, -1, 0, 0, 0, 0, 1}, {0, 0, 1, 0}},  // i = 1
        {{-1, 0, 0, 0, 0, -1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}, {0, 0, 0, 1}},  // i = 2
        // Trace exactly 0 is not above 0: the diagonal branch with i = 0.
        {{0, 0, 1, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 1}, {0.5f, 0.5f, 0.5f, 0.5f}},
        // There the diagonal component comes out positive, so the matrix of
        // (0.5, -0.5, -0.5, -0.5) reads back negated.
        {{0, 1, 0, 0, 0, 0, 1, 0, 1, 0, 0, 0, 0, 0, 0, 1}, {-0.5f, 0.5f, 0.5f, 0.5f}},
        // Translation plays no part.
        {{0, -1, 0, 0, 1, 0, 0, 0, 0, 0, 1, 0, 7, 8, 9, 1}, {kHalfSqrt2, 0, 0, kHalfSqrt2}},
    };
    for (const Case& c : cases)
        ExpectQuat(c.q, Quaternion(FromRows(c.m)));
}

// Each quaternion is normalised first so that its matrix is a pure rotation that can read back as
// q. The result may come back as -q, the same rotation, so it is flipped when the dot product is
// negative.
TEST(Quaternion, MatrixRoundTripGivesTheQuaternionOrItsNegation)
{
    const Quaternion cases[] = {
        {0.9f, 0.1f, -0.3f, 0.2f}, {0.1f, 0.9f, 0.3f, -0.2f}, {-0.2f, 0.3f, -0.9f, 0.1f},
        {0.05f, -0.1f, 0.2f, 0.95f}, {-0.7f, 0.1f, 0.1f, 0.7f},
    };
    for (Quaternion q : cases) {
        q = q.Scaled(1.0f / std::sqrt(Quaternion::Dot(q, q)));
        Quaternion back{Matrix4(q)};
        if (Quaternion::Dot(back, q) < 0)
            back = back.Negated();
        ExpectQuat(q, back, 1e-5f);
    }
}

// Worked first case: row 0 of a is (1,2,0,0), so row 0 of the product is 1*(2,0,1,0) + 2*(0,1,0,0)
// = (2,2,1,0).
TEST(Matrix4, ProductAppliesTheLeftFactorFirst)
{
    struct Case { float a[16], b[16], product[16]; };
    const Case cases[] = {
        {{1, 2, 0, 0, 0, 1, 3, 0, 4, 0, 1, 0, 1, 2, 3, 1},
         {2, 0, 1, 0, 0, 1, 0, 0, 1, 0, 0, 2, 0, 0, 0, 1},
         {2, 2, 1, 0, 3, 1, 0, 6, 9, 0, 4, 2, 5, 2, 1, 7}},
        {{2, 0, 1, 0, 0, 1, 0, 0, 1, 0, 0, 2, 0, 0, 0, 1},
         {1, 2, 0, 0, 0, 1, 3, 0, 4, 0, 1, 0, 1, 2, 3, 1},
         {6, 4, 1, 0, 0, 1, 3, 0, 3, 6, 6, 2, 1, 2, 3, 1}},
    };
    for (const Case& c : cases)
        ExpectMatrix(c.product, FromRows(c.a) * FromRows(c.b));

    // (1,0,0) is first moved to (2,2,3), then scaled by 2 to (4,4,6). The other order gives
    // 2*(1,0,0) + (1,2,3) = (3,2,3).
    Matrix4 m = Matrix4::MakeTranslation(1, 2, 3) * Matrix4::MakeUniformScale(2);
    EXPECT_EQ(Vector3(4, 4, 6), m.TransformPoint(Vector3(1, 0, 0)));
    Matrix4 n = Matrix4::MakeUniformScale(2) * Matrix4::MakeTranslation(1, 2, 3);
    EXPECT_EQ(Vector3(3, 2, 3), n.TransformPoint(Vector3(1, 0, 0)));
    Matrix4 p = Matrix4::MakeTranslation(1, 2, 3);
    // *= keeps the current matrix on the left, matching m built as translation times scale.
    p *= Matrix4::MakeUniformScale(2);
    ExpectMatrix(m, p);
}

TEST(Matrix4, Constructors)
{
    const float identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    ExpectMatrix(identity, Matrix4::Identity());
    ExpectMatrix(identity, gIdentityMatrix);
    ExpectMatrix({1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 4, 5, 6, 1}, Matrix4::MakeTranslation(Vector3(4, 5, 6)));
    ExpectMatrix({1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 4, 5, 0, 1}, Matrix4::Translation2D(4, 5));
    ExpectMatrix({2, 0, 0, 0, 0, 3, 0, 0, 0, 0, 4, 0, 0, 0, 0, 1}, Matrix4::MakeScale(Vector3(2, 3, 4)));
    ExpectMatrix({5, 0, 0, 0, 0, 5, 0, 0, 0, 0, 5, 0, 0, 0, 0, 1}, Matrix4::MakeUniformScale(5));
    Matrix4 m = Matrix4::Identity();
    // Element (2,1) is Data()[2*4 + 1] = Data()[9], so operator() takes row, then column.
    m(2, 1) = 9;
    EXPECT_EQ(9.0f, m.Data()[9]);
}

TEST(Matrix4, TransformsAndTranslation)
{
    Matrix4 m = FromRows({1, 2, 3, 10, 4, 5, 6, 11, 7, 8, 9, 12, 13, 14, 15, 16});
    // TransformPoint adds row 3 and does no division by w: x = 1*1 + 2*4 + 3*7 + 13 = 43, even
    // though column 3 is not (0,0,0,1).
    EXPECT_EQ(Vector3(13 + 1 + 8 + 21, 14 + 2 + 10 + 24, 15 + 3 + 12 + 27), m.TransformPoint(Vector3(1, 2, 3)));
    // TransformVector drops row 3, so the translation 13, 14, 15 is left out.
    EXPECT_EQ(Vector3(1 + 8 + 21, 2 + 10 + 24, 3 + 12 + 27), m.TransformVector(Vector3(1, 2, 3)));
    Vector4 v = m.TransformVector4(Vector4(1, 2, 3, -1));
    // With w = -1, row 3 is subtracted: x = 1 + 8 + 21 - 13 = 17, and column 3 gives w = 10 + 22 +
    // 36 - 16 = 52.
    EXPECT_EQ(1 + 8 + 21 - 13.0f, v.x);
    EXPECT_EQ(10 + 22 + 36 - 16.0f, v.w);
    EXPECT_EQ(Vector3(13, 14, 15), m.GetTranslation());
    // SetTranslation writes only elements 12 to 14; element 15 keeps its 16.
    m.SetTranslation(Vector3(-1, -2, -3));
    ExpectMatrix({1, 2, 3, 10, 4, 5, 6, 11, 7, 8, 9, 12, -1, -2, -3, 16}, m);
}

TEST(Matrix4, DeterminantAndInverse)
{
    Matrix4 a = FromRows({1, 2, 0, 0, 0, 1, 3, 0, 4, 0, 1, 0, 1, 2, 3, 1});
    EXPECT_FLOAT_EQ(25, a.Determinant());
    // The inverse is compared after multiplying by the determinant 25, which keeps the expected
    // entries integers.
    const float inverseTimes25[16] = {1, -2, 6, 0, 12, 1, -3, 0, -4, 8, 1, 0, -13, -24, -3, 25};
    Matrix4 inv = a.Inverse();
    for (int i = 0; i < 16; i++)
        EXPECT_NEAR(inverseTimes25[i], inv.Data()[i] * 25, 1e-5f) << "element " << i;

    // Scale then translate: exactly representable inverse.
    Matrix4 st = Matrix4::MakeScale(Vector3(2, 4, 8)) * Matrix4::MakeTranslation(1, 2, 3);
    // The determinant is 2*4*8 = 64. With row vectors the inverse undoes the translation first:
    // (-1,-2,-3) scaled by (0.5, 0.25, 0.125) gives (-0.5, -0.5, -0.375). All of these are powers
    // of two, so the match below is exact.
    EXPECT_EQ(64.0f, st.Determinant());
    ExpectMatrix({0.5f, 0, 0, 0, 0, 0.25f, 0, 0, 0, 0, 0.125f, 0, -0.5f, -0.5f, -0.375f, 1}, st.Inverse());

    // Not a rigid transform: the general inverse is needed.
    Matrix4 shear = FromRows({1, 0, 0, 0, 2, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1});
    // Row 1 of the shear, (2,1,0,0), inverts to (-2,1,0,0).
    ExpectMatrix({1, 0, 0, 0, -2, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}, shear.Inverse());
}

// A zero determinant does not divide; Inverse returns the identity instead. This holds for two
// equal rows and for a scale of 0, whose determinant is 0*0*0*1.
TEST(Matrix4, SingularMatrixInvertsToIdentity)
{
    const float identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    Matrix4 twoEqualRows = FromRows({1, 2, 3, 4, 5, 6, 7, 8, 1, 2, 3, 4, 9, 1, 2, 3});
    EXPECT_EQ(0.0f, twoEqualRows.Determinant());
    ExpectMatrix(identity, twoEqualRows.Inverse());
    ExpectMatrix(identity, Matrix4::MakeUniformScale(0).Inverse());
}

TEST(Matrix4, Transpose)
{
    Matrix4 m = FromRows({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16});
    const float t[16] = {1, 5, 9, 13, 2, 6, 10, 14, 3, 7, 11, 15, 4, 8, 12, 16};
    // Transposed returns a new matrix while Transpose changes this one, and both must give the
    // same result.
    ExpectMatrix(t, m.Transposed());
    m.Transpose();
    ExpectMatrix(t, m);
}

TEST(Matrix4, OrthonormalizeRebuildsOnlyRowTwo)
{
    Matrix4 m = FromRows({2, 0, 0, 7, 1, 3, 0, 8, 5, 5, 5, 9, 1, 2, 3, 1});
    // Worked: row 0 (2,0,0) becomes (1,0,0), and row 1 (1,3,0) is only divided by sqrt 10. Row 2
    // is (1,0,0) x (1,3,0)/sqrt 10 = (0,0,3/sqrt 10), normalised to (0,0,1). Column 3 and row 3
    // keep 7, 8, 9 and 1, 2, 3, 1.
    m.Orthonormalize();
    const float r1 = 1 / std::sqrt(10.0f);
    // Row 1 stays skewed against row 0; row 2 is the unit cross product.
    ExpectMatrix({1, 0, 0, 7, r1, 3 * r1, 0, 8, 0, 0, 1, 9, 1, 2, 3, 1}, m, 1e-6f);
}

} // namespace
