/*
 * One process-wide hooks instance; SetInstance(nullptr) restores the built-in default, so
 * GetInstance never returns null.
 */
#include "physics/PhysicsGlassHooks.h"

namespace {

PhysicsGlassHooks gNoGlass;
PhysicsGlassHooks* gGlass = &gNoGlass;

} // namespace

PhysicsGlassHooks* PhysicsGlassHooks::GetInstance()
{
    return gGlass;
}

void PhysicsGlassHooks::SetInstance(PhysicsGlassHooks* hooks)
{
    gGlass = hooks ? hooks : &gNoGlass;
}
