/*
 * Gets and sets the installed ragdoll hook object through the InstalledHooks store for this type.
 */
#include "physics/world/LevelRagdollHooks.h"

#include "physics/world/InstalledHooks.h"

LevelRagdollHooks* LevelRagdollHooks::GetInstance()
{
    return InstalledHooks<LevelRagdollHooks>::Get();
}

void LevelRagdollHooks::SetInstance(LevelRagdollHooks* hooks)
{
    InstalledHooks<LevelRagdollHooks>::Set(hooks);
}
