/*
 * Checks Vector3 and Vector4 arithmetic, mostly with exact comparisons. It pins how Normalize,
 * Negated, Maximize/Minimize, IsValid, SignMask and LeastAxis treat signed zeros, NaN, infinities
 * and ties, running tables of cases through each method.
 */
#include "math/Vector3.h"
#include "math/Vector4.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <limits>

namespace {

// EXPECT_FLOAT_EQ allows a few units in the last place, unlike the exact == used elsewhere.
void ExpectVec(const Vector3& expected, const Vector3& actual)
{
    EXPECT_FLOAT_EQ(expected.x, actual.x);
    EXPECT_FLOAT_EQ(expected.y, actual.y);
    EXPECT_FLOAT_EQ(expected.z, actual.z);
}

// Normalize returns the length it divided by; when the length is not above 1e-7, it returns 0 and
// leaves the vector unchanged. For example, (3,4,0) has length 5 and becomes (0.6, 0.8, 0).
// Normalized follows the same rule on a copy.
TEST(Vector3, NormalizeLeavesTinyVectorsAlone)
{
    struct Case { Vector3 in; Vector3 out; float length; };
    const Case cases[] = {
        {{3, 4, 0}, {0.6f, 0.8f, 0}, 5},
        {{0, 0, -2}, {0, 0, -1}, 2},
        {{1e-8f, 0, 0}, {1e-8f, 0, 0}, 0},
        {{0, 0, 0}, {0, 0, 0}, 0},
        // 1e-7 itself is not above the threshold.
        {{1e-7f, 0, 0}, {1e-7f, 0, 0}, 0},
    };
    for (const Case& c : cases) {
        Vector3 v = c.in;
        EXPECT_EQ(c.length, v.Normalize());
        EXPECT_EQ(c.out, v);
        EXPECT_EQ(c.out, c.in.Normalized());
    }
}

TEST(Vector3, ProductsAndArithmetic)
{
    Vector3 a(1, 2, 3), b(4, 5, 6);
    // (1,2,3) x (4,5,6) = (2*6 - 3*5, 3*4 - 1*6, 1*5 - 2*4) = (-3, 6, -3); swapping the operands
    // flips the sign.
    EXPECT_EQ(Vector3(-3, 6, -3), Vector3::Cross(a, b));
    EXPECT_EQ(Vector3(3, -6, 3), b.Cross(a));
    EXPECT_EQ(Vector3(0, 0, 1), Vector3::Cross(Vector3(1, 0, 0), Vector3(0, 1, 0)));
    EXPECT_EQ(32.0f, Vector3::Dot(a, b));
    EXPECT_EQ(Vector3(5, 7, 9), a + b);
    EXPECT_EQ(Vector3(3, 3, 3), b - a);
    EXPECT_EQ(Vector3(2, 4, 6), a * 2);
    EXPECT_EQ(Vector3(1.5f, 2.5f, 3.5f), a.AddScalar(0.5f));
    Vector3 c = b;
    c /= 2;
    EXPECT_EQ(Vector3(2, 2.5f, 3), c);
    EXPECT_EQ(14.0f, a.LengthSquared());
    EXPECT_FLOAT_EQ(std::sqrt(14.0f), a.Length());
}

// This is a true negation: 0 becomes -0 and -0 becomes +0, whereas subtracting from zero would
// leave the first at +0.
TEST(Vector3, NegatedFlipsSignOfZero)
{
    Vector3 n = Vector3(0, -0.0f, 2).Negated();
    EXPECT_TRUE(std::signbit(n.x));
    EXPECT_FALSE(std::signbit(n.y));
    EXPECT_EQ(-2.0f, n.z);
}

TEST(Vector3, MaximizeMinimizeAreComponentWise)
{
    Vector3 v(1, 5, -3);
    v.Maximize(Vector3(2, 4, -3));
    EXPECT_EQ(Vector3(2, 5, -3), v);
    v.Minimize(Vector3(0, 6, -4));
    EXPECT_EQ(Vector3(0, 5, -4), v);
    // Equal components are kept, so +0 survives against -0.
    Vector3 z(0, 0, 0);
    z.Minimize(Vector3(-0.0f, -0.0f, -0.0f));
    EXPECT_FALSE(std::signbit(z.x));
}

TEST(Vector3, IndexAndExactEquality)
{
    Vector3 v(1, 2, 3);
    v[1] = 7;
    EXPECT_EQ(1.0f, v[0]);
    EXPECT_EQ(7.0f, v.y);
    EXPECT_EQ(3.0f, static_cast<const Vector3&>(v)[2]);
    // Equality is exact, so values one float step apart differ.
    EXPECT_FALSE(Vector3(1, 2, 3) == Vector3(1, 2, std::nextafter(3.0f, 4.0f)));
}

// IsValid rejects NaN and anything at or above FLT_MAX, including +infinity, but accepts -FLT_MAX
// and -infinity. The value one step below FLT_MAX passes.
TEST(Vector3, IsValidRejectsMaxAndNaN)
{
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case { Vector3 v; bool valid; };
    const Case cases[] = {
        {{0, 0, 0}, true},
        {{FLT_MAX, 0, 0}, false},
        {{0, 0, FLT_MAX}, false},
        {{-FLT_MAX, 0, 0}, true},
        {{-inf, -inf, -inf}, true},
        {{0, inf, 0}, false},
        {{0, nan, 0}, false},
        {{std::nextafter(FLT_MAX, 0.0f), 0, 0}, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.valid, c.v.IsValid()) << c.v.x << " " << c.v.y << " " << c.v.z;
}

// Bits 0, 1 and 2 are set for x, y and z when the component compares >= 0. So -0 counts, as in
// (-0, 1, -1) giving 1 + 2 = 3, while NaN fails the comparison and sets no bit.
TEST(Vector3, SignMask)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case { Vector3 v; int mask; };
    const Case cases[] = {
        {{-0.0f, 1, -1}, 3},
        {{1, 1, 1}, 7},
        {{-1, -1, -1}, 0},
        {{-1, 0, 2}, 6},
        {{nan, nan, 0}, 4},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.mask, c.v.SignMask());
}

// The axis of the smallest absolute component wins: (3,-4,1) gives Z from |1|, not Y from -4. On a
// tie the later axis is chosen, so (-2,3,2) gives Z.
TEST(Vector3, LeastAxisTiesGoToTheLaterAxis)
{
    const Vector3 X(1, 0, 0), Y(0, 1, 0), Z(0, 0, 1);
    struct Case { Vector3 v; Vector3 axis; };
    const Case cases[] = {
        {{0, 5, 5}, X},
        {{-5, 0.5f, 5}, Y},
        {{3, -4, 1}, Z},
        {{1, 1, 1}, Z},
        {{0, 0, 0}, Z},
        {{2, 2, 3}, Y},   // x and y tie below z
        {{2, 3, 2}, Z},   // x and z tie below y
        {{3, 2, 2}, Z},   // y and z tie below x
        {{-2, 3, 2}, Z},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.axis, c.v.LeastAxis()) << c.v.x << " " << c.v.y << " " << c.v.z;
        EXPECT_EQ(c.axis, Vector3::LeastAxis(c.v));
    }
}

TEST(Vector4, ConstructionAndScale)
{
    // Built from a Vector3 alone, w is 1; the second constructor sets w explicitly.
    Vector4 p(Vector3(1, 2, 3));
    EXPECT_EQ(1.0f, p.w);
    Vector4 d(Vector3(1, 2, 3), 0);
    d *= 2;
    EXPECT_EQ(Vector3(2, 4, 6), d.XYZ());
    EXPECT_EQ(0.0f, d.w);
    ExpectVec(Vector3(1, 2, 3), p.XYZ());
}

} // namespace
