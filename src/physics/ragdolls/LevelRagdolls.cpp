/*
 * Registers one static hook object through which the level world reaches ragdoll code. It also
 * implements the hooks that release every ragdoll and template and switch all ragdolls underwater.
 * Repeated Install calls re-register the same object.
 */
#include "physics/ragdolls/LevelRagdolls.h"

#include "physics/ragdolls/HavokRagdoll.h"
#include "physics/ragdolls/RagdollTemplate.h"
#include "physics/world/HavokWorld.h"

void LevelRagdolls::Install()
{
    static LevelRagdolls hooks;
    LevelRagdollHooks::SetInstance(&hooks);
}

void LevelRagdolls::ReleaseAll(HavokWorld& world)
{
    // A detached ragdoll normally takes itself off the list; one that did not
    // is dropped here.
    while (world.ragdolls.Count() > 0) {
        // The count is compared before and after detaching, so each pass shortens the list and the
        // loop ends.
        const int count = world.ragdolls.Count();
        world.ragdolls[count - 1]->DetachFromWorld();
        if (world.ragdolls.Count() == count)
            world.ragdolls.RemoveAtSwap(count - 1);
    }
    for (int i = 0; i < world.ragdollTemplates.Count(); ++i)
        delete world.ragdollTemplates[i];
    world.ragdollTemplates.Reset(0);
}

void LevelRagdolls::MakeUnderwater(HavokWorld& world, bool on, float raiseLinear, float raiseAngular)
{
    for (int i = 0; i < world.ragdolls.Count(); ++i)
        world.ragdolls[i]->MakeUnderwater(on, raiseLinear, raiseAngular);
}
