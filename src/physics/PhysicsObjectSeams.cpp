// Stand-in for what the action list module deletes; weak, so that the
// module's own definition replaces it.
#include "physics/PhysicsObject.h"

__attribute__((weak)) void DestroyActionList(PhysicsObjectActionList* list)
{
    // No action list exists without its module.
    (void)list;
}
