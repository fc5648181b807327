#include "bindings/PlayerEntries.h"
#include "bindings/ScriptLibraries.h"

const luaL_Reg gLibPLAYER[] = {
    {"ExecAction", PlayerExecAction},
    {"AttachToUnderBody", PlayerAttachToUnderBody},
    {"DetachFromUnderBody", PlayerDetachFromUnderBody},
    {"RecordMovement", PlayerRecordMovement},
    {"TestMovement", PlayerTestMovement},
    {nullptr, nullptr},
};
