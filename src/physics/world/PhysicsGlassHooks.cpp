/*
 * Gets and sets the installed glass hook object through the InstalledHooks store for this type.
 */
#include "physics/world/PhysicsGlassHooks.h"

#include "physics/world/InstalledHooks.h"

PhysicsGlassHooks* PhysicsGlassHooks::GetInstance()
{
    return InstalledHooks<PhysicsGlassHooks>::Get();
}

void PhysicsGlassHooks::SetInstance(PhysicsGlassHooks* hooks)
{
    InstalledHooks<PhysicsGlassHooks>::Set(hooks);
}
