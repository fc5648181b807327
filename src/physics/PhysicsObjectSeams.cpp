// Stand-in for what the player controller module deletes;
// weak, so that the module's own definition replaces it.
#include "physics/PhysicsObject.h"

__attribute__((weak)) void DestroyPlayerController(PlayerController* controller)
{
    // No controller exists without its module.
    (void)controller;
}
