/*
 * Holds the one installed ragdoll scene reader through the shared hook registry, readable and
 * replaceable.
 */
#include "physics/ragdolls/RagdollSceneReader.h"

#include "physics/world/InstalledHooks.h"

RagdollSceneReader* RagdollSceneReader::Get()
{
    return InstalledHooks<RagdollSceneReader>::Get();
}

void RagdollSceneReader::Set(RagdollSceneReader* reader)
{
    InstalledHooks<RagdollSceneReader>::Set(reader);
}
