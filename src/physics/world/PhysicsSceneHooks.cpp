/*
 * Gets and sets the installed scene loader hooks through the InstalledHooks store for this type.
 */
#include "physics/world/PhysicsSceneHooks.h"

#include "physics/world/InstalledHooks.h"

PhysicsSceneHooks* PhysicsSceneHooks::Get()
{
    return InstalledHooks<PhysicsSceneHooks>::Get();
}

void PhysicsSceneHooks::Set(PhysicsSceneHooks* hooks)
{
    InstalledHooks<PhysicsSceneHooks>::Set(hooks);
}
