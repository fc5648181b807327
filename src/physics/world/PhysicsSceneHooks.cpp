#include "physics/PhysicsSceneHooks.h"

#include "physics/InstalledHooks.h"

PhysicsSceneHooks* PhysicsSceneHooks::Get()
{
    return InstalledHooks<PhysicsSceneHooks>::Get();
}

void PhysicsSceneHooks::Set(PhysicsSceneHooks* hooks)
{
    InstalledHooks<PhysicsSceneHooks>::Set(hooks);
}
