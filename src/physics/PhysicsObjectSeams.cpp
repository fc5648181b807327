// Stand-ins for what the action list and player controller modules delete;
// weak, so that each module's own definition replaces its stand-in.
#include "physics/PhysicsObject.h"

__attribute__((weak)) void DestroyActionList(PhysicsObjectActionList* list)
{
    // No action list exists without its module.
    (void)list;
}

__attribute__((weak)) void DestroyPlayerController(PlayerController* controller)
{
    // No controller exists without its module.
    (void)controller;
}
