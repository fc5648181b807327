/*
 * Keeps the installed hooks in a static slot that starts on a do-nothing default instance and
 * returns to it when given null.
 */
#include "bindings/ScriptBodyHooks.h"

namespace {

ScriptBodyHooks& Default()
{
    static ScriptBodyHooks none;
    return none;
}

ScriptBodyHooks*& Slot()
{
    static ScriptBodyHooks* slot = &Default();
    return slot;
}

} // namespace

ScriptBodyHooks& ScriptBodyHooks::Get()
{
    return *Slot();
}

void ScriptBodyHooks::Set(ScriptBodyHooks* hooks)
{
    Slot() = hooks ? hooks : &Default();
}
