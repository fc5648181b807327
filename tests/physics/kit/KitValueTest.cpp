#include "math/Quaternion.h"
#include "physics/kit/KitBody.h"
#include "physics/kit/KitGroupFilter.h"
#include "physics/kit/KitMassProperties.h"
#include "physics/kit/KitShape.h"
#include "physics/kit/KitVector.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {
const float kNaN = std::numeric_limits<float>::quiet_NaN();
}

TEST(KitVectorTest, Equals3CountsTheEpsilonAndIgnoresNaN)
{
    struct Case {
        Vector3 a, b;
        float epsilon;
        bool equal;
    };
    const Case cases[] = {
        {{0, 0, 0}, {0.001f, 0, 0}, 0.001f, true},
        {{0, 0, 0}, {0.001f, 0, 0}, 0.0009f, false},
        {{1, 2, 3}, {1, 2, 3.006f}, 0.005f, false},
        {{1, 2, 3}, {1.004f, 1.996f, 3.004f}, 0.005f, true},
        {{kNaN, 0, 0}, {5, 0, 0}, 0.001f, true},
        {{0, 0, 0}, {0, 0, -0.002f}, 0.001f, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(KitEquals3(c.a, c.b, c.epsilon), c.equal)
            << c.a.x << "," << c.a.y << "," << c.a.z << " vs " << c.b.x << "," << c.b.y << "," << c.b.z;
}

TEST(KitVectorTest, Normalize3KeepsZeroAndNormalisesTinyVectors)
{
    const Vector3 zero = KitNormalize3(Vector3(0, 0, 0));
    EXPECT_EQ(zero, Vector3(0, 0, 0));
    EXPECT_EQ(KitInvLength3(Vector3(0, 0, 0)), 0.0f);
    const Vector3 v = KitNormalize3(Vector3(3, 0, 4));
    EXPECT_FLOAT_EQ(v.x, 0.6f);
    EXPECT_FLOAT_EQ(v.z, 0.8f);
    // The engine's Normalize leaves this one alone; the kit's rule does not.
    const Vector3 tiny = KitNormalize3(Vector3(1e-8f, 0, 0));
    EXPECT_FLOAT_EQ(tiny.x, 1.0f);
}

TEST(KitQuaternionTest, SafeNormalizeRules)
{
    struct Case {
        Quaternion q;
        float length;
        Quaternion result;
    };
    const Case cases[] = {
        {{0, 0, 0, 0}, 0.0f, {1, 0, 0, 0}},
        {{2, 0, 0, 0}, 2.0f, {1, 0, 0, 0}},
        {{0, 3, 0, 4}, 5.0f, {0, 0.6f, 0, 0.8f}},
        {{0, 0, 1, 0}, 1.0f, {0, 0, 1, 0}},
    };
    for (const Case& c : cases) {
        Quaternion q = c.q;
        EXPECT_FLOAT_EQ(q.SafeNormalize(), c.length);
        EXPECT_FLOAT_EQ(q.w, c.result.w);
        EXPECT_FLOAT_EQ(q.x, c.result.x);
        EXPECT_FLOAT_EQ(q.y, c.result.y);
        EXPECT_FLOAT_EQ(q.z, c.result.z);
    }
    // A squared length of exactly 1 is left bit for bit.
    Quaternion unit(0.6f, 0.8f, 0, 0);
    if (unit.w * unit.w + unit.x * unit.x == 1.0f) {
        Quaternion before = unit;
        EXPECT_EQ(unit.SafeNormalize(), 1.0f);
        EXPECT_EQ(unit.w, before.w);
    }
}

TEST(KitQuaternionTest, RotateVectorTurnsLikeTheBody)
{
    // A body's rotation read back from the kit turns body-frame vectors
    // into the world exactly as the body does.
    KitBodyInfo info;
    info.shape = KitShape::CreateSphere(1.0f);
    info.rotation = Quaternion(0.5f, 0.5f, 0.5f, 0.5f);
    KitBody body(info);
    const Quaternion q = body.GetRotation();
    for (const Vector3& v : {Vector3(1, 0, 0), Vector3(0, -1.1f, 0), Vector3(0.3f, 2, -4)}) {
        const Vector3 a = q.RotateVector(v);
        const Vector3 b = body.RotateToWorld(v);
        EXPECT_NEAR(a.x, b.x, 1e-5f);
        EXPECT_NEAR(a.y, b.y, 1e-5f);
        EXPECT_NEAR(a.z, b.z, 1e-5f);
    }
    // An upright body leaves a pivot offset as it is.
    const Vector3 pivot = Quaternion(1, 0, 0, 0).RotateVector(Vector3(0, -1.1f, 0));
    EXPECT_EQ(pivot, Vector3(0, -1.1f, 0));
}

TEST(KitMassPropertiesTest, SphereScaleAndParallelAxis)
{
    KitMassProperties p;
    EXPECT_EQ(p.mass, 0.0f);
    EXPECT_EQ(p.inertiaTensor, KitMatrix3::Zero());
    ASSERT_TRUE(KitMassProperties::ComputeSphere(1.0f, 5.0f, p));
    EXPECT_EQ(p.inertiaTensor, KitMatrix3::Diagonal(Vector3(2, 2, 2)));
    EXPECT_EQ(p.centerOfMass, Vector3(0, 0, 0));
    // Nothing is computed for a mass of 0 or less.
    KitMassProperties untouched = p;
    EXPECT_FALSE(KitMassProperties::ComputeSphere(1.0f, 0.0f, untouched));
    EXPECT_FALSE(KitMassProperties::ComputeSphere(1.0f, kNaN, untouched));
    EXPECT_EQ(untouched.inertiaTensor, p.inertiaTensor);

    p.Scale(2.0f);
    EXPECT_EQ(p.mass, 10.0f);
    EXPECT_EQ(p.inertiaTensor, KitMatrix3::Diagonal(Vector3(4, 4, 4)));

    // m (|c|^2 E - c c^T) for c = (1, 2, 0), m = 2.
    const KitMatrix3 shifted = KitShiftInertia(KitMatrix3::Zero(), 2.0f, Vector3(1, 2, 0));
    EXPECT_EQ(shifted, KitMatrix3::FromRows(Vector3(8, -4, 0), Vector3(-4, 2, 0), Vector3(0, 0, 10)));
    // Out and back again gives the tensor it started with.
    const KitMatrix3 back = KitShiftInertia(KitShiftInertia(p.inertiaTensor, 10.0f, Vector3(1, 2, 0)), -10.0f,
                                            Vector3(1, 2, 0));
    EXPECT_EQ(back, p.inertiaTensor);
}

TEST(KitFilterInfoTest, GroupLowSystemGroupHighAndUnmasked)
{
    EXPECT_EQ(MakeCollisionFilterInfo(7, 0), 7u);
    const uint32_t info = MakeCollisionFilterInfo(4, 2);
    EXPECT_EQ(info & 0xFFFFu, 4u);
    EXPECT_EQ(info >> 16, 2u);
    // A whole filter info given as the group comes back as it was.
    EXPECT_EQ(MakeCollisionFilterInfo(info, 0), info);
}
