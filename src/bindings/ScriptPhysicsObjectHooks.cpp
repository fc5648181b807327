/*
 * Holds the ScriptPhysicsObjectHooks instance that Get hands out, a do-nothing default until Set
 * installs another.
 */
#include "bindings/ScriptPhysicsObjectHooks.h"

namespace {

ScriptPhysicsObjectHooks& Default()
{
    static ScriptPhysicsObjectHooks none;
    return none;
}

ScriptPhysicsObjectHooks*& Slot()
{
    // A function-local static, set on first call, so Get works even from other files' static
    // initializers.
    static ScriptPhysicsObjectHooks* slot = &Default();
    return slot;
}

} // namespace

ScriptPhysicsObjectHooks& ScriptPhysicsObjectHooks::Get()
{
    return *Slot();
}

void ScriptPhysicsObjectHooks::Set(ScriptPhysicsObjectHooks* hooks)
{
    Slot() = hooks ? hooks : &Default();
}
