#pragma once

#include "math/Vector3.h"

#include <BulletCollision/CollisionDispatch/btActivatingCollisionAlgorithm.h>
#include <BulletCollision/CollisionDispatch/btCollisionCreateFunc.h>

class btPersistentManifold;
class btCollisionDispatcher;

// The game's own contact rule for a sphere (or each sphere of a multi-sphere
// shape, up to 8) against a level triangle: the triangles are one-sided (a
// centre behind the face gets no contact) and the contact is strict at the
// reach radius + tolerance.
class SphereTriangleAgent : public btActivatingCollisionAlgorithm {
public:
    // Outcome of one sphere-triangle test.
    struct Result {
        Vector3 normal;   // from the triangle towards the sphere
        Vector3 position; // contact position
        Vector3 closest;  // closest point of the triangle
        float distance;   // gap (negative when penetrating)
    };
    // False for no contact, and for a degenerate triangle (no face to touch).
    static bool Test(const Vector3& centre, float sphereRadius, const Vector3& v0, const Vector3& v1,
                     const Vector3& v2, float triangleRadius, float tolerance, Result& out);

    SphereTriangleAgent(const btCollisionAlgorithmConstructionInfo& ci, const btCollisionObjectWrapper* body0,
                        const btCollisionObjectWrapper* body1);
    ~SphereTriangleAgent() override;

    void processCollision(const btCollisionObjectWrapper* body0, const btCollisionObjectWrapper* body1,
                          const btDispatcherInfo& info, btManifoldResult* out) override;
    btScalar calculateTimeOfImpact(btCollisionObject*, btCollisionObject*, const btDispatcherInfo&,
                                   btManifoldResult*) override
    {
        return 1.0f;
    }
    void getAllContactManifolds(btManifoldArray& manifolds) override;

    struct CreateFunc : public btCollisionAlgorithmCreateFunc {
        btCollisionAlgorithm* CreateCollisionAlgorithm(btCollisionAlgorithmConstructionInfo& ci,
                                                       const btCollisionObjectWrapper* body0,
                                                       const btCollisionObjectWrapper* body1) override;
    };

    // Registers the agent for sphere/triangle and multi-sphere/triangle pairs in both orders.
    static void Register(btCollisionDispatcher* dispatcher, CreateFunc* create);

private:
    btPersistentManifold* manifold;
    bool ownManifold = false;
};
