/*
 * Finds when a convex shape, sliding in a straight line between two unrotated transforms, first
 * touches a still shape. It uses conservative advancement. Each round asks GJK, through
 * ClosestPoints, for the gap and normal at the current fraction. It then moves the fraction
 * forward by that gap divided by the approach speed along the normal, until the gap is within the
 * contact radius. One simplex solver and one penetration solver are made per cast and reused by
 * every query.
 */
#include "physics/kit/TranslationTimeOfImpact.h"

#include <BulletCollision/CollisionShapes/btConvexShape.h>
#include <BulletCollision/NarrowPhaseCollision/btGjkEpaPenetrationDepthSolver.h>
#include <BulletCollision/NarrowPhaseCollision/btGjkPairDetector.h>
#include <BulletCollision/NarrowPhaseCollision/btPointCollector.h>
#include <BulletCollision/NarrowPhaseCollision/btVoronoiSimplexSolver.h>

namespace {

// The library's limits for the advancement.
constexpr int kMaxIterations = 64;
// The loop stops once the gap, with the allowed penetration added, is at most this. A pair already
// that close on entry reports a hit at fraction 0.
constexpr btScalar kContactRadius = 0.001f;

void ClosestPoints(const btConvexShape* a, const btConvexShape* b, btVoronoiSimplexSolver& simplex,
                   btGjkEpaPenetrationDepthSolver& depth, const btTransform& ta, const btTransform& tb,
                   btPointCollector& out)
{
    // The simplex solver carries state from the previous query, so it is cleared before each new
    // pair of transforms.
    simplex.reset();
    btGjkPairDetector gjk(a, b, a->getShapeType(), b->getShapeType(), a->getMargin(), b->getMargin(), &simplex,
                          &depth);
    btGjkPairDetector::ClosestPointInput input;
    input.m_transformA = ta;
    input.m_transformB = tb;
    gjk.getClosestPoints(input, out, nullptr);
}

} // namespace

bool IsUnrotated(const btTransform& t)
{
    const btMatrix3x3& m = t.getBasis();
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            if (m[r][c] != (r == c ? btScalar(1) : btScalar(0)))
                return false;
    return true;
}

bool TranslationTimeOfImpact(const btConvexShape* moving, const btConvexShape* resting, const btTransform& from,
                             const btTransform& to, const btTransform& pose, btConvexCast::CastResult& result)
{
    // The velocities over the unit interval; the resting shape has none.
    const btVector3 linVelA = (to.getOrigin() - from.getOrigin()) / btScalar(1.);
    const btVector3 linVelB(0, 0, 0);
    const btVector3 relLinVel = linVelB - linVelA;
    if (relLinVel.length() == btScalar(0))
        return false;

    btVoronoiSimplexSolver simplex;
    btGjkEpaPenetrationDepthSolver depth;
    btScalar lambda = 0;
    btScalar lastLambda = lambda;
    int numIter = 0;

    btPointCollector first;
    ClosestPoints(moving, resting, simplex, depth, from, pose, first);
    if (!first.m_hasResult)
        return false;
    btScalar dist = first.m_distance + result.m_allowedPenetration;
    btVector3 n = first.m_normalOnBInWorld;
    btVector3 c = first.m_pointInWorld;
    if (relLinVel.dot(n) <= SIMD_EPSILON)
        return false;
    while (dist > kContactRadius) {
        const btScalar projected = relLinVel.dot(n);
        // Motion away from the contact normal reports no impact.
        if (projected <= SIMD_EPSILON)
            return false;
        // Example: dist 2 and projected 4 advance lambda by 0.5. If the next query gives dist
        // 0.0005, the loop ends with fraction 0.5.
        lambda += dist / projected;
        if (lambda > btScalar(1.) || lambda < btScalar(0.))
            return false;
        // A fraction that does not grow means no progress, and is reported as no hit instead of
        // looping.
        if (lambda <= lastLambda)
            return false;
        lastLambda = lambda;
        btTransform a(from.getBasis(), from.getOrigin() + linVelA * lambda);
        btTransform b(pose.getBasis(), pose.getOrigin() + linVelB * lambda);
        btPointCollector next;
        ClosestPoints(moving, resting, simplex, depth, a, b, next);
        if (!next.m_hasResult) {
            // The codes tell a lost GJK result (-1) from too many rounds (-2), and each is
            // reported with the rounds done so far.
            result.reportFailure(-1, numIter);
            return false;
        }
        dist = next.m_distance + result.m_allowedPenetration;
        c = next.m_pointInWorld;
        n = next.m_normalOnBInWorld;
        if (++numIter > kMaxIterations) {
            result.reportFailure(-2, numIter);
            return false;
        }
    }
    result.m_fraction = lambda;
    result.m_normal = n;
    result.m_hitPoint = c;
    return true;
}
