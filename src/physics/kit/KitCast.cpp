#include "physics/kit/KitCast.h"

#include "physics/kit/KitBody.h"
#include "physics/kit/KitConvert.h"
#include "physics/kit/KitWorld.h"
#include "physics/kit/TranslationTimeOfImpact.h"

#include <BulletCollision/CollisionShapes/btTriangleShape.h>
#include <BulletCollision/Gimpact/btGImpactCollisionAlgorithm.h>
#include <BulletCollision/NarrowPhaseCollision/btContinuousConvexCollision.h>
#include <BulletCollision/NarrowPhaseCollision/btGjkEpaPenetrationDepthSolver.h>
#include <BulletCollision/NarrowPhaseCollision/btRaycastCallback.h>
#include <btBulletDynamicsCommon.h>

#include <algorithm>
#include <cmath>
#include <memory>

namespace {

// Contact within this distance counts as touching: a cast that ends at a
// surface leaves the box this close to it.
constexpr float kContactSlop = 0.001f;
// Cosine between path and normal below which a contact is only grazed.
constexpr float kGrazing = 0.001f;
// Rounding of the swept box's edges (the library's convex margin).
constexpr float kBoxMargin = 0.04f;

bool IsFinite(const Vector3& v)
{
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

// Keeps the nearest contact of a pair query, seen from object a.
struct NearestContact : btCollisionWorld::ContactResultCallback {
    explicit NearestContact(const btCollisionObject* a_) : a(a_) {}
    btScalar addSingleResult(btManifoldPoint& cp, const btCollisionObjectWrapper* first, int, int,
                             const btCollisionObjectWrapper*, int, int) override
    {
        float distance = cp.getDistance();
        if (found && !(distance < best.distance))
            return 0;
        // The point's normal is on the second object, towards the first.
        bool aFirst = first->getCollisionObject() == a;
        btVector3 normal = aFirst ? cp.m_normalWorldOnB : -cp.m_normalWorldOnB;
        btVector3 onB = aFirst ? cp.getPositionWorldOnB() : cp.getPositionWorldOnA();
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
    struct Holder {
        btDefaultCollisionConfiguration configuration;
        btCollisionDispatcher dispatcher{&configuration};
        btDbvtBroadphase broadphase;
        btCollisionWorld world{&dispatcher, &broadphase, &configuration};
        Holder() { btGImpactCollisionAlgorithm::registerAlgorithm(&dispatcher); }
    };
    static Holder holder;
    return holder.world;
}

// Keeps the earliest hit that the box moves into: a contact whose normal
// is (nearly) square to the path is grazed, not hit, so a box sliding
// along a surface it touches is not stopped by the rounding of the normal.
struct Earliest {
    explicit Earliest(const btVector3& path) : direction(path.normalized()) {}

    btVector3 direction;
    float fraction = 1.0f;
    btVector3 normal{0, 0, 0};
    bool found = false;

    void Offer(float f, const btVector3& n)
    {
        if (n.length2() <= btScalar(0.0001) || !(f < fraction || (!found && f <= fraction)))
            return;
        if (!(direction.dot(n.normalized()) < -kGrazing))
            return;
        fraction = f;
        normal = n.normalized();
        found = true;
    }
};

// Keeps the earliest hit among a mesh's triangles (normals come in world space).
class TriangleCast : public btTriangleConvexcastCallback {
public:
    TriangleCast(const btConvexShape* box, const btTransform& from, const btTransform& to,
                 const btTransform& meshToWorld, float margin, Earliest& e)
        : btTriangleConvexcastCallback(box, from, to, meshToWorld, margin), earliest(e)
    {
        m_hitFraction = e.fraction;
        m_allowedPenetration = 0.0f;
        unrotated = IsUnrotated(from) && IsUnrotated(to) && IsUnrotated(meshToWorld);
    }
    // The library's per-triangle cast, without its rotational work when
    // nothing rotates (the player's box against a level mesh).
    void processTriangle(btVector3* triangle, int partId, int triangleIndex) override
    {
        if (!unrotated) {
            btTriangleConvexcastCallback::processTriangle(triangle, partId, triangleIndex);
            return;
        }
        btTriangleShape shape(triangle[0], triangle[1], triangle[2]);
        shape.setMargin(m_triangleCollisionMargin);
        btConvexCast::CastResult result;
        result.m_fraction = btScalar(1.);
        result.m_allowedPenetration = m_allowedPenetration;
        if (!TranslationTimeOfImpact(m_convexShape, &shape, m_convexShapeFrom, m_convexShapeTo, m_triangleToWorld,
                                     result))
            return;
        if (result.m_normal.length2() > btScalar(0.0001) && result.m_fraction < m_hitFraction) {
            result.m_normal.normalize();
            reportHit(result.m_normal, result.m_hitPoint, result.m_fraction, partId, triangleIndex);
        }
    }
    btScalar reportHit(const btVector3& normal, const btVector3&, btScalar fraction, int, int) override
    {
        earliest.Offer(fraction, normal);
        return fraction;
    }

private:
    Earliest& earliest;
    bool unrotated = false;
};

// Casts the box against one shape at a pose, walking compounds. Meshes are
// asked for their triangles over the swept box grown by their convex radius
// (the library's own cast leaves that radius out of its tree query and so
// misses a surface closer than the radius).
void CastAgainstShape(const btConvexShape* box, const btTransform& from, const btTransform& to,
                      const btCollisionShape* shape, const btTransform& pose, Earliest& earliest)
{
    if (shape->isCompound()) {
        const auto* compound = static_cast<const btCompoundShape*>(shape);
        for (int i = 0; i < compound->getNumChildShapes(); ++i)
            CastAgainstShape(box, from, to, compound->getChildShape(i), pose * compound->getChildTransform(i),
                             earliest);
        return;
    }
    if (shape->isConcave()) {
        const btTransform toLocal = pose.inverse();
        btVector3 min0, max0, min1, max1;
        box->getAabb(toLocal * from, min0, max0);
        box->getAabb(toLocal * to, min1, max1);
        min0.setMin(min1);
        max0.setMax(max1);
        const btScalar grow = shape->getMargin() + kContactSlop;
        min0 -= btVector3(grow, grow, grow);
        max0 += btVector3(grow, grow, grow);
        TriangleCast triangles(box, from, to, pose, shape->getMargin(), earliest);
        static_cast<const btConcaveShape*>(shape)->processAllTriangles(&triangles, min0, max0);
        return;
    }
    if (!shape->isConvex())
        return;
    btConvexCast::CastResult result;
    result.m_allowedPenetration = 0.0f;
    result.m_fraction = earliest.fraction;
    btVoronoiSimplexSolver simplex;
    btGjkEpaPenetrationDepthSolver depth;
    btContinuousConvexCollision caster(box, static_cast<const btConvexShape*>(shape), &simplex, &depth);
    // The normal is on the target, pointing towards the box.
    if (caster.calcTimeOfImpact(from, to, pose, pose, result))
        earliest.Offer(result.m_fraction, result.m_normal);
}

void MakeBox(btBoxShape& box, const Vector3& halfExtents)
{
    float smallest = std::min(halfExtents.x, std::min(halfExtents.y, halfExtents.z));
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
    Earliest earliest(end.getOrigin() - start.getOrigin());
    CastAgainstShape(&box, start, end, native->getCollisionShape(), native->getWorldTransform(), earliest);
    if (!earliest.found)
        return false;
    hit.fraction = std::clamp(earliest.fraction, 0.0f, 1.0f);
    hit.normal = FromKit(earliest.normal);
    return true;
}

bool KitCastRay(const Vector3& from, const Vector3& to, const KitBody& target, KitRayHit& hit)
{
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
    if (&a == &b || !a.GetShape() || !b.GetShape() || std::isnan(maxDistance))
        return false;
    return Nearest(*world.world, a.GetNative(), b.GetNative(), maxDistance, out);
}
