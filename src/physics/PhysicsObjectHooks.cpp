#include "physics/PhysicsObjectHooks.h"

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
