/*
 * Holds the one installed PhysicsObjectHooks for Get to return; Set with null puts back a
 * default-constructed instance, so Get never dereferences null.
 */
#include "bindings/PhysicsObjectHooks.h"

namespace {

PhysicsObjectHooks& Default()
{
    static PhysicsObjectHooks none;
    return none;
}

PhysicsObjectHooks*& Slot()
{
    static PhysicsObjectHooks* slot = &Default();
    return slot;
}

} // namespace

PhysicsObjectHooks& PhysicsObjectHooks::Get()
{
    return *Slot();
}

void PhysicsObjectHooks::Set(PhysicsObjectHooks* hooks)
{
    Slot() = hooks ? hooks : &Default();
}
