// Single-body strikes and the simple blasts of the scripts.
#include "physics/PhysicsWorld.h"

// Ignores its arguments, so the body gets no impulse at the point.
void PhysicsWorld::HitPhysicObject(KitBody* body, const Vector3& point, const Vector3& impulse)
{
    (void)body, (void)point, (void)impulse;
}

// Takes the centre, strength, radius and object list without reading them, and no object in the
// list is pushed.
void PhysicsWorld::ApplyRadialImpulse(const Vector3& centre, float strength, float radius,
                                      const Array<PhysicsObject*>& objects)
{
    (void)centre, (void)strength, (void)radius, (void)objects;
}

// Neither this upward blast nor the parabolic one below changes any object, and every argument is
// discarded.
void PhysicsWorld::ExplosionUp(const Vector3& centre, float strength, float radius, float maxSpeed,
                               float randomness)
{
    (void)centre, (void)strength, (void)radius, (void)maxSpeed, (void)randomness;
}

void PhysicsWorld::ExplosionParabolic(const Vector3& centre, float flightTime, float radius, const Vector3& target)
{
    (void)centre, (void)flightTime, (void)radius, (void)target;
}
