/*
 * Process-wide object hooks, reset to a built-in default when given null, plus a head-position
 * estimate.
 */
#include "physics/PhysicsObjectHooks.h"

#include "physics/KitBody.h"

namespace {

PhysicsObjectHooks gNoObjects;
PhysicsObjectHooks* gObjectHooks = &gNoObjects;

} // namespace

PhysicsObjectHooks* PhysicsObjectHooks::GetInstance()
{
    return gObjectHooks;
}

void PhysicsObjectHooks::SetInstance(PhysicsObjectHooks* hooks)
{
    gObjectHooks = hooks ? hooks : &gNoObjects;
}

Vector3 PhysicsObjectHooks::GetPawnHeadPos(PhysicsObject* object)
{
    KitBody* body = GetBody(object);
    SightParams sight;
    GetSightParams(object, sight);
    Vector3 p = body ? body->GetPosition() : Vector3(0.0f, 0.0f, 0.0f);
    // Raised on y by size times 0.9; e.g. size 2 lifts it 1.8. Without a body it starts from the
    // origin.
    p.y += sight.size * 4.5f * 0.2f;
    return p;
}
