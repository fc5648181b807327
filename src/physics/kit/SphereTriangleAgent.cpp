/*
 * Implements a Bullet collision algorithm for spheres and multi-sphere shapes against single
 * triangles, registered with the dispatcher for both pair orders. Test is a pure geometric check
 * that rejects degenerate triangles and centres on the wrong side of the face. It then finds the
 * triangle's nearest point with ClosestPointOnTriangle and fills a Result when that point lies
 * strictly within the combined radii plus tolerance. processCollision works out which wrapper
 * holds the sphere, moves the triangle into world space, runs Test for each sphere and writes
 * contacts to the manifold. The agent either receives that manifold from the dispatcher or creates
 * and releases it itself.
 */
#include "physics/kit/SphereTriangleAgent.h"

#include "physics/kit/KitConvert.h"

#include <btBulletCollisionCommon.h>
#include <BulletCollision/CollisionDispatch/btCollisionObjectWrapper.h>
#include <BulletCollision/CollisionDispatch/btManifoldResult.h>
#include <BulletCollision/CollisionShapes/btTriangleShape.h>

#include <cmath>

namespace {

// The point of triangle abc nearest p.
Vector3 ClosestPointOnTriangle(const Vector3& p, const Vector3& a, const Vector3& b, const Vector3& c)
{
    // Classifies p by region using dot products with the edges: first the three vertex regions,
    // then the three edge regions. Otherwise p projects inside the face, and the point is built
    // from the barycentric weights vb and vc.
    Vector3 ab = b - a, ac = c - a, ap = p - a;
    float d1 = ab.Dot(ap), d2 = ac.Dot(ap);
    if (d1 <= 0.0f && d2 <= 0.0f)
        return a;
    Vector3 bp = p - b;
    float d3 = ab.Dot(bp), d4 = ac.Dot(bp);
    if (d3 >= 0.0f && d4 <= d3)
        return b;
    float vc = d1 * d4 - d3 * d2;
    if (vc <= 0.0f && d1 >= 0.0f && d3 <= 0.0f)
        return a + ab * (d1 / (d1 - d3));
    Vector3 cp = p - c;
    float d5 = ab.Dot(cp), d6 = ac.Dot(cp);
    if (d6 >= 0.0f && d5 <= d6)
        return c;
    float vb = d5 * d2 - d1 * d6;
    if (vb <= 0.0f && d2 >= 0.0f && d6 <= 0.0f)
        return a + ac * (d2 / (d2 - d6));
    float va = d3 * d6 - d5 * d4;
    if (va <= 0.0f && (d4 - d3) >= 0.0f && (d5 - d6) >= 0.0f)
        return b + (c - b) * ((d4 - d3) / ((d4 - d3) + (d5 - d6)));
    float denom = 1.0f / (va + vb + vc);
    return a + ab * (vb * denom) + ac * (vc * denom);
}

} // namespace

bool SphereTriangleAgent::Test(const Vector3& c, float rA, const Vector3& v0, const Vector3& v1, const Vector3& v2,
                               float rB, float t, Result& out)
{
    // cross is the face normal scaled by twice the area; a zero, NaN or infinite squared length
    // marks a triangle with no usable face.
    Vector3 cross = (v1 - v0).Cross(v1 - v2);
    float lengthSq = cross.LengthSquared();
    if (!(lengthSq > 0.0f) || std::isinf(lengthSq))
        return false;
    Vector3 n = cross * (1.0f / lengthSq);
    float reach = rA + rB + t;
    // Requiring s <= 0 keeps only centres on one side of the face; centres on the other side get
    // no contact.
    float s = n.Dot(v0 - c);
    if (!(s <= 0.0f && s >= -reach))
        return false;
    Vector3 p = ClosestPointOnTriangle(c, v0, v1, v2);
    Vector3 d = p - c;
    float dSq = d.LengthSquared();
    // Contact is strict at the reach: with rA 0.5, rB 0.04 and t 0.1, the reach is 0.64 and dSq
    // must be below 0.4096. A centre lying exactly on the triangle gives dSq 0 and no contact,
    // since no normal can be formed.
    if (!(dSq < reach * reach) || !(dSq > 0.0f))
        return false;
    float len = std::sqrt(dSq);
    // The normal points from the closest point towards the centre, and position is the middle of
    // the gap between the surfaces. For len 0.5 with the radii above, distance is -0.04 and
    // position lies 0.02 from p along the normal.
    out.normal = d * (-1.0f / len);
    out.distance = len - (rA + rB);
    out.closest = p;
    out.position = p + out.normal * (rB + out.distance * 0.5f);
    return true;
}

SphereTriangleAgent::SphereTriangleAgent(const btCollisionAlgorithmConstructionInfo& ci,
                                         const btCollisionObjectWrapper* body0, const btCollisionObjectWrapper* body1)
    : btActivatingCollisionAlgorithm(ci, body0, body1), manifold(ci.m_manifold)
{
    // Uses the manifold the dispatcher passes in, or creates one that this agent then owns and
    // releases in the destructor.
    if (!manifold) {
        manifold = m_dispatcher->getNewManifold(body0->getCollisionObject(), body1->getCollisionObject());
        ownManifold = true;
    }
}

SphereTriangleAgent::~SphereTriangleAgent()
{
    if (ownManifold && manifold)
        m_dispatcher->releaseManifold(manifold);
}

void SphereTriangleAgent::getAllContactManifolds(btManifoldArray& manifolds)
{
    // Only an owned manifold is listed, so a borrowed one is not counted twice.
    if (manifold && ownManifold)
        manifolds.push_back(manifold);
}

void SphereTriangleAgent::processCollision(const btCollisionObjectWrapper* body0,
                                           const btCollisionObjectWrapper* body1, const btDispatcherInfo& info,
                                           btManifoldResult* out)
{
    (void)info;
    if (!manifold)
        return;
    // The callers hand the pair in either order: the shapes tell which is which.
    const int firstType = body0->getCollisionShape()->getShapeType();
    const bool sphereFirst = firstType == SPHERE_SHAPE_PROXYTYPE || firstType == MULTI_SPHERE_SHAPE_PROXYTYPE;
    const btCollisionObjectWrapper* sphereWrap = sphereFirst ? body0 : body1;
    const btCollisionObjectWrapper* triangleWrap = sphereFirst ? body1 : body0;
    auto* triangle = static_cast<const btTriangleShape*>(triangleWrap->getCollisionShape());
    out->setPersistentManifold(manifold);
    const btTransform& tt = triangleWrap->getWorldTransform();
    // Triangle vertices are moved to world space; the triangle's margin acts as its radius, and
    // the manifold's breaking threshold acts as the tolerance.
    Vector3 v0 = FromKit(tt * triangle->m_vertices1[0]);
    Vector3 v1 = FromKit(tt * triangle->m_vertices1[1]);
    Vector3 v2 = FromKit(tt * triangle->m_vertices1[2]);
    const float rB = triangle->getMargin();
    const float tolerance = manifold->getContactBreakingThreshold();
    const btTransform& st = sphereWrap->getWorldTransform();
    const btCollisionShape* shape = sphereWrap->getCollisionShape();
    // A multi-sphere shape tests each sphere, from the last to the first.
    int count = 1;
    const btMultiSphereShape* multi = nullptr;
    if (shape->getShapeType() == MULTI_SPHERE_SHAPE_PROXYTYPE) {
        multi = static_cast<const btMultiSphereShape*>(shape);
        // At most 8 spheres are tested.
        count = multi->getSphereCount() < 8 ? multi->getSphereCount() : 8;
    }
    for (int i = count - 1; i >= 0; --i) {
        Vector3 c = FromKit(multi ? st * multi->getSpherePosition(i) : st.getOrigin());
        float rA = multi ? multi->getSphereRadius(i) : static_cast<const btSphereShape*>(shape)->getRadius();
        // When the sphere is body 0, the point lies on the triangle's surface, at closest plus
        // normal times rB. Otherwise it lies on the sphere's surface, at the centre minus normal
        // times rA, with the normal flipped so that it still points at body 0.
        Result r;
        if (!Test(c, rA, v0, v1, v2, rB, tolerance, r))
            continue;
        // The result wants the normal on body 1 and the point on body 1.
        if (sphereFirst)
            out->addContactPoint(ToKit(r.normal), ToKit(r.closest + r.normal * rB), r.distance);
        else
            out->addContactPoint(ToKit(r.normal.Negated()), ToKit(c - r.normal * rA), r.distance);
    }
    // Only an owned manifold is refreshed here.
    if (ownManifold)
        out->refreshContactPoints();
}

btCollisionAlgorithm* SphereTriangleAgent::CreateFunc::CreateCollisionAlgorithm(
    btCollisionAlgorithmConstructionInfo& ci, const btCollisionObjectWrapper* body0,
    const btCollisionObjectWrapper* body1)
{
    // Outside the dispatcher's pool: freeing falls back to the aligned heap.
    void* memory = btAlignedAlloc(sizeof(SphereTriangleAgent), 16);
    return new (memory) SphereTriangleAgent(ci, body0, body1);
}

void SphereTriangleAgent::Register(btCollisionDispatcher* dispatcher, CreateFunc* create)
{
    // One create function serves all four shape-type pairs, which is why processCollision sorts
    // the wrappers itself.
    for (int sphere : {SPHERE_SHAPE_PROXYTYPE, MULTI_SPHERE_SHAPE_PROXYTYPE}) {
        dispatcher->registerCollisionCreateFunc(sphere, TRIANGLE_SHAPE_PROXYTYPE, create);
        dispatcher->registerCollisionCreateFunc(TRIANGLE_SHAPE_PROXYTYPE, sphere, create);
    }
}
