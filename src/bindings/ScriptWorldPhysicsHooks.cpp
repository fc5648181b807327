/*
 * Get and Set share one pointer slot that starts at a default instance made on first use; Set only
 * stores the pointer and never deletes or owns it.
 */
#include "bindings/ScriptWorldPhysicsHooks.h"

namespace {

ScriptWorldPhysicsHooks& Default()
{
    static ScriptWorldPhysicsHooks none;
    return none;
}

ScriptWorldPhysicsHooks*& Slot()
{
    static ScriptWorldPhysicsHooks* slot = &Default();
    return slot;
}

} // namespace

ScriptWorldPhysicsHooks& ScriptWorldPhysicsHooks::Get()
{
    return *Slot();
}

void ScriptWorldPhysicsHooks::Set(ScriptWorldPhysicsHooks* hooks)
{
    Slot() = hooks ? hooks : &Default();
}
