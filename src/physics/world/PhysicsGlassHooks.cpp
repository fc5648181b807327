#include "physics/PhysicsGlassHooks.h"

#include "physics/InstalledHooks.h"

PhysicsGlassHooks* PhysicsGlassHooks::GetInstance()
{
    return InstalledHooks<PhysicsGlassHooks>::Get();
}

void PhysicsGlassHooks::SetInstance(PhysicsGlassHooks* hooks)
{
    InstalledHooks<PhysicsGlassHooks>::Set(hooks);
}
