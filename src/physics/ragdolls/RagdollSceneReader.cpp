#include "physics/RagdollSceneReader.h"

#include "physics/InstalledHooks.h"

RagdollSceneReader* RagdollSceneReader::Get()
{
    return InstalledHooks<RagdollSceneReader>::Get();
}

void RagdollSceneReader::Set(RagdollSceneReader* reader)
{
    InstalledHooks<RagdollSceneReader>::Set(reader);
}
