/*
 * Answers geometric queries against one body without stepping a world: an axis-aligned box swept
 * or placed against a body, a ray against a body, and the nearest contact between two bodies of a
 * kit world. Pair tests made without a kit world run in a private collision world built on first
 * use. Each query rejects non-finite input and shapeless bodies, tests the body's library shape at
 * its library world transform, and reports a normalised world normal.
 */
#include "physics/KitCast.h"

#include "physics/KitBody.h"
#include "physics/KitConvert.h"
#include "physics/KitWorld.h"

#include <BulletCollision/Gimpact/btGImpactCollisionAlgorithm.h>
#include <btBulletDynamicsCommon.h>

#include <algorithm>
#include <cmath>
#include <memory>

namespace {

// Contact within this distance counts as touching: a cast that ends at a
// surface leaves the box this close to it.
constexpr float kContactSlop = 0.001f;
// Rounding of the swept box's edges (the library's convex margin).
constexpr float kBoxMargin = 0.04f;

bool IsFinite(const Vector3& v)
{
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

// Keeps the nearest contact of a pair query, seen from object a.
struct NearestContact : btCollisionWorld::ContactResultCallback {
    explicit NearestContact(const btCollisionObject* a_) : a(a_) {}
    // The first usable point is always taken; later ones replace it only when strictly nearer.
    btScalar addSingleResult(btManifoldPoint& cp, const btCollisionObjectWrapper* first, int, int,
                             const btCollisionObjectWrapper*, int, int) override
    {
        float distance = cp.getDistance();
        if (found && !(distance < best.distance))
            return 0;
        // The point's normal is on the second object, towards the first.
        bool aFirst = first->getCollisionObject() == a;
        // Flipped when a is the second object, so the normal always points towards a; the position
        // is always the point on the other object.
        btVector3 normal = aFirst ? cp.m_normalWorldOnB : -cp.m_normalWorldOnB;
        btVector3 onB = aFirst ? cp.getPositionWorldOnB() : cp.getPositionWorldOnA();
        // Zero-length normals cannot be normalised, so such points are dropped.
        if (normal.length2() <= 0.0f)
            return 0;
        found = true;
        best.distance = distance;
        best.normal = FromKit(normal.normalized());
        best.position = FromKit(onB);
        return 0;
    }

    const btCollisionObject* a;
    bool found = false;
    KitClosestPoint best;
};

bool Nearest(btCollisionWorld& world, const btCollisionObject* a, const btCollisionObject* b, float maxDistance,
             KitClosestPoint& out)
{
    NearestContact result(a);
    // The library gets a threshold of at least 0; the strict check below applies the real limit,
    // so a negative maxDistance demands penetration. Example: -kContactSlop keeps only distances
    // below -0.001.
    result.m_closestDistanceThreshold = std::max(maxDistance, 0.0f);
    world.contactPairTest(const_cast<btCollisionObject*>(a), const_cast<btCollisionObject*>(b), result);
    if (!result.found || !(result.best.distance < maxDistance))
        return false;
    out = result.best;
    return true;
}

// A collision world of its own for pair tests made without a kit world.
btCollisionWorld& QueryWorld()
{
    // Members are built in declaration order, each from the ones before it, so this order must
    // stay.
    struct Holder {
        btDefaultCollisionConfiguration configuration;
        btCollisionDispatcher dispatcher{&configuration};
        btDbvtBroadphase broadphase;
        btCollisionWorld world{&dispatcher, &broadphase, &configuration};
        // Registers the GImpact algorithm so GImpact mesh shapes can be paired in this world.
        Holder() { btGImpactCollisionAlgorithm::registerAlgorithm(&dispatcher); }
    };
    // Built once, on the first call; C++ makes that initialisation thread-safe.
    static Holder holder;
    return holder.world;
}

void MakeBox(btBoxShape& box, const Vector3& halfExtents)
{
    float smallest = std::min(halfExtents.x, std::min(halfExtents.y, halfExtents.z));
    // Example: half-extents (0.02, 1, 1) give margin min(0.04, 0.01) = 0.01.
    box.setMargin(std::min(kBoxMargin, smallest * 0.5f));
}

} // namespace

bool KitCastBox(const Vector3& halfExtents, const Vector3& from, const Vector3& to, const KitBody& target,
                KitCastHit& hit)
{
    if (!IsFinite(halfExtents) || !IsFinite(from) || !IsFinite(to) || !target.GetShape() ||
        !(std::min(halfExtents.x, std::min(halfExtents.y, halfExtents.z)) > 0.0f))
        return false;
    const btRigidBody* native = target.GetNative();
    btBoxShape box(ToKit(halfExtents));
    MakeBox(box, halfExtents);
    btTransform start(btQuaternion::getIdentity(), ToKit(from));
    btTransform end(btQuaternion::getIdentity(), ToKit(to));
    // A zero-length sweep becomes an overlap test: a hit only if the box already penetrates deeper
    // than kContactSlop, reported with fraction 0.
    if ((to - from).LengthSquared() == 0.0f) {
        btCollisionObject probe;
        probe.setCollisionShape(&box);
        probe.setWorldTransform(start);
        KitClosestPoint nearest;
        if (!Nearest(QueryWorld(), &probe, native, -kContactSlop, nearest))
            return false;
        hit.fraction = 0.0f;
        hit.normal = nearest.normal;
        return true;
    }
    btCollisionWorld::ClosestConvexResultCallback result(start.getOrigin(), end.getOrigin());
    result.m_closestHitFraction = 1.0f;
    // Sweeps the unrotated box against the target alone, allowing kContactSlop of penetration.
    btCollisionWorld::objectQuerySingle(&box, start, end, const_cast<btRigidBody*>(native),
                                        native->getCollisionShape(), native->getWorldTransform(), result,
                                        kContactSlop);
    if (!result.hasHit())
        return false;
    btVector3 normal = result.m_hitNormalWorld;
    if (normal.length2() <= 0.0f)
        return false;
    // Clamped so the reported fraction stays within the path.
    hit.fraction = std::clamp(static_cast<float>(result.m_closestHitFraction), 0.0f, 1.0f);
    hit.normal = FromKit(normal.normalized());
    return true;
}

bool KitCastRay(const Vector3& from, const Vector3& to, const KitBody& target, KitRayHit& hit)
{
    // Zero-length rays have no direction and are rejected.
    if (!IsFinite(from) || !IsFinite(to) || !target.GetShape() || (to - from).LengthSquared() == 0.0f)
        return false;
    const btRigidBody* native = target.GetNative();
    btVector3 a = ToKit(from);
    btVector3 b = ToKit(to);
    btTransform ta(btQuaternion::getIdentity(), a);
    btTransform tb(btQuaternion::getIdentity(), b);
    btCollisionWorld::ClosestRayResultCallback result(a, b);
    btCollisionWorld::rayTestSingle(ta, tb, const_cast<btRigidBody*>(native), native->getCollisionShape(),
                                    native->getWorldTransform(), result);
    if (!result.hasHit())
        return false;
    hit.fraction = result.m_closestHitFraction;
    hit.normal = FromKit(result.m_hitNormalWorld.normalized());
    return true;
}

bool KitClosestPoints(KitWorld& world, const KitBody& a, const KitBody& b, float maxDistance, KitClosestPoint& out)
{
    // A body against itself, a shapeless body or a NaN limit yields no point; the kit world's own
    // collision world runs the test.
    if (&a == &b || !a.GetShape() || !b.GetShape() || std::isnan(maxDistance))
        return false;
    return Nearest(*world.world, a.GetNative(), b.GetNative(), maxDistance, out);
}
