/*
 * Get returns the installed hooks, or a file-static default when none are set; Set only stores the
 * pointer.
 */
#include "world/ItemPhysicsHooks.h"

namespace {

ItemPhysicsHooks gDefaultItemPhysics;
ItemPhysicsHooks* gItemPhysics = nullptr;

} // namespace

ItemPhysicsHooks& ItemPhysicsHooks::Get()
{
    return gItemPhysics ? *gItemPhysics : gDefaultItemPhysics;
}

void ItemPhysicsHooks::Set(ItemPhysicsHooks* hooks)
{
    gItemPhysics = hooks;
}
