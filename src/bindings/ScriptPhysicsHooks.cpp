/*
 * Get returns whatever hooks object the slot points at; the slot starts at a built-in default, so
 * Get works before any Set.
 */
#include "bindings/ScriptPhysicsHooks.h"

namespace {

ScriptPhysicsHooks& Default()
{
    static ScriptPhysicsHooks none;
    return none;
}

ScriptPhysicsHooks*& Slot()
{
    static ScriptPhysicsHooks* slot = &Default();
    return slot;
}

} // namespace

ScriptPhysicsHooks& ScriptPhysicsHooks::Get()
{
    return *Slot();
}

void ScriptPhysicsHooks::Set(ScriptPhysicsHooks* hooks)
{
    Slot() = hooks ? hooks : &Default();
}
