/*
 * Compares TranslationTimeOfImpact with Bullet's btContinuousConvexCollision on 4000 generated
 * box-against-triangle casts. Each case must agree on hit or miss and, on a hit, give a
 * bit-identical fraction, normal and point. A seeded generator drives every case, so runs repeat
 * exactly. Library and Ours wrap the two casts with the same inputs and zero allowed penetration,
 * and a second test checks how strict IsUnrotated is.
 */
#include "physics/kit/TranslationTimeOfImpact.h"

#include <BulletCollision/CollisionShapes/btBoxShape.h>
#include <BulletCollision/CollisionShapes/btTriangleShape.h>
#include <BulletCollision/NarrowPhaseCollision/btContinuousConvexCollision.h>
#include <BulletCollision/NarrowPhaseCollision/btGjkEpaPenetrationDepthSolver.h>
#include <BulletCollision/NarrowPhaseCollision/btVoronoiSimplexSolver.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

namespace {

// A fixed sequence, the same on every platform.
struct Sequence {
    uint32_t state;
    float Next(float lo, float hi)
    {
        // Unsigned arithmetic wraps modulo 2^32. The top 24 bits divided by 2^24 = 16777216 give a
        // fraction in [0, 1) that a float holds exactly; for example, state >> 8 = 8388608 maps to
        // the middle of [lo, hi].
        state = state * 1664525u + 1013904223u;
        return lo + (hi - lo) * static_cast<float>(state >> 8) / 16777216.0f;
    }
};

bool SameBits(float a, float b)
{
    // Compares the stored bits, so 0.0 and -0.0 differ, which a float == would hide.
    return std::memcmp(&a, &b, sizeof a) == 0;
}

bool SameBits(const btVector3& a, const btVector3& b)
{
    return SameBits(a.x(), b.x()) && SameBits(a.y(), b.y()) && SameBits(a.z(), b.z());
}

struct Outcome {
    bool hit = false;
    btConvexCast::CastResult result;
};

Outcome Library(const btBoxShape& box, btTriangleShape& triangle, const btTransform& from, const btTransform& to,
                const btTransform& pose)
{
    btVoronoiSimplexSolver simplex;
    btGjkEpaPenetrationDepthSolver depth;
    btContinuousConvexCollision caster(&box, &triangle, &simplex, &depth);
    Outcome o;
    o.result.m_allowedPenetration = 0.0f;
    // The triangle keeps the same pose at both ends of the cast, so only the box moves.
    o.hit = caster.calcTimeOfImpact(from, to, pose, pose, o.result);
    return o;
}

Outcome Ours(const btBoxShape& box, btTriangleShape& triangle, const btTransform& from, const btTransform& to,
             const btTransform& pose)
{
    Outcome o;
    o.result.m_allowedPenetration = 0.0f;
    // Takes a single pose for the triangle, matching the fixed pose given twice to the library
    // cast.
    o.hit = TranslationTimeOfImpact(&box, &triangle, from, to, pose, o.result);
    return o;
}

// A player's box (the cast's rounding of 0.04) against triangles with the
// level's radius of 0.05, placed around it the way a walk meets them: floors
// it rests on or sinks into, slopes, walls, steps and triangles it moves away
// from; paths of a step's length with gravity's pull, some straight down.
TEST(TranslationTimeOfImpact, GivesTheLibrarysCastToTheBit)
{
    btBoxShape box(btVector3(0.4f, 1.1f, 0.4f));
    box.setMargin(0.04f);
    Sequence seq{12345u};
    int hits = 0, misses = 0;
    // Every case draws the same number of values in the same order, so adding or reordering a Next
    // call changes every later case.
    for (int i = 0; i < 4000; ++i) {
        // Centres range in y from -0.2 to 1.3 while the half height is 1.1, so the box bottom runs
        // from -1.3 to 0.2 and many boxes start sunk into a floor near y = 0.
        const btVector3 centre(seq.Next(-1.0f, 1.0f), seq.Next(-0.2f, 1.3f), seq.Next(-1.0f, 1.0f));
        // Triangles of a floor near y = 0, tilted by a random slope, or walls.
        const bool wall = i % 4 == 3;
        // Wall corners lie near x = 0.6, beyond the box's half width of 0.4, before the pose
        // shifts them. Floor corners start flat and get their slope below.
        btVector3 corner[3];
        for (auto& p : corner) {
            if (wall)
                p = btVector3(0.6f + seq.Next(-0.2f, 0.2f), seq.Next(-1.0f, 2.0f), seq.Next(-2.0f, 2.0f));
            else
                p = btVector3(seq.Next(-2.0f, 2.0f), 0.0f, seq.Next(-2.0f, 2.0f));
        }
        // Floor heights become x times the slope, so a slope of 0.3 lifts a corner at x = 2 to y =
        // 0.6.
        const float slope = seq.Next(-0.3f, 0.3f);
        for (auto& p : corner)
            if (!wall)
                p.setY(p.x() * slope);
        btTriangleShape triangle(corner[0], corner[1], corner[2]);
        triangle.setMargin(0.05f);
        // Steps move up to 0.35 sideways and run from 0.4 down to 0.05 up. step is drawn even when
        // it goes unused, so the sequence keeps its order.
        const btVector3 step(seq.Next(-0.35f, 0.35f), seq.Next(-0.4f, 0.05f), seq.Next(-0.35f, 0.35f));
        // Every seventh case goes straight down by step.y - 0.01, which ranges from 0.41 down to
        // 0.04 up.
        const btVector3 path = i % 7 == 0 ? btVector3(0.0f, step.y() - 0.01f, 0.0f) : step;
        const btTransform from(btQuaternion::getIdentity(), centre);
        const btTransform to(btQuaternion::getIdentity(), centre + path);
        const btTransform pose(btQuaternion::getIdentity(), btVector3(seq.Next(-0.5f, 0.5f), 0.0f, 0.0f));
        const Outcome expected = Library(box, triangle, from, to, pose);
        const Outcome actual = Ours(box, triangle, from, to, pose);
        // ASSERT stops at the first disagreement on hit or miss and names the case.
        ASSERT_EQ(expected.hit, actual.hit) << "case " << i;
        if (!expected.hit) {
            ++misses;
            continue;
        }
        ++hits;
        EXPECT_TRUE(SameBits(expected.result.m_fraction, actual.result.m_fraction)) << "case " << i;
        EXPECT_TRUE(SameBits(expected.result.m_normal, actual.result.m_normal)) << "case " << i;
        EXPECT_TRUE(SameBits(expected.result.m_hitPoint, actual.result.m_hitPoint)) << "case " << i;
    }
    // Both outcomes are well represented.
    EXPECT_GT(hits, 400);
    // 400 is a tenth of the cases, so neither outcome can be rare.
    EXPECT_GT(misses, 400);
}

TEST(TranslationTimeOfImpact, OnlyExactlyUnrotatedTransformsCount)
{
    EXPECT_TRUE(IsUnrotated(btTransform(btQuaternion::getIdentity(), btVector3(3, 4, 5))));
    // Even a turn of 1e-3 radians about y counts as rotated.
    EXPECT_FALSE(IsUnrotated(btTransform(btQuaternion(btVector3(0, 1, 0), 1e-3f), btVector3(0, 0, 0))));
}

} // namespace
