/*
 * Registers the PLAYER script table: each name maps to an entry declared in PlayerEntries.h, and
 * the list ends with the null pair that luaL_Reg arrays need.
 */
#include "bindings/PlayerEntries.h"
#include "bindings/ScriptLibraries.h"

const luaL_Reg gLibPLAYER[] = {
    {"ExecAction", PlayerExecAction},
    {"FloorCheck", PlayerFloorCheck},
    {"FloorCheckMP", PlayerFloorCheckMP},
    {"ExecMultiPlayerAction", PlayerExecMultiPlayerAction},
    {"BotAction", PlayerBotAction},
    {"AttachToUnderBody", PlayerAttachToUnderBody},
    {"DetachFromUnderBody", PlayerDetachFromUnderBody},
    {"RecordMovement", PlayerRecordMovement},
    {"TestMovement", PlayerTestMovement},
    {"GetPitch", PlayerGetPitch},
    {"GetMPByte", PlayerGetMPByte},
    {"SetMPByte", PlayerSetMPByte},
    {"GetDistanceFromPoint", PlayerGetDistanceFromPoint},
    {"GetCameraFix", PlayerGetCameraFix},
    {nullptr, nullptr},
};
