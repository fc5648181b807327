// MOUSE, CONSOLE, MPSTATS and MBOARD: the client's mouse, in-game console,
// score board and card board. The server has none of them; every entry
// answers with its fixed values.
#include "bindings/ScriptStubs.h"

namespace {
using namespace ScriptStub;
} // namespace

const luaL_Reg gLibMOUSE[] = {
    {"GetPos", Numbers<0, 0>},
    {"SetPos", Nothing},
    {"X", Numbers<0>},
    {"Y", Numbers<0>},
    {"LB", Numbers<0>},
    {"RB", Numbers<0>},
    {"MB", Numbers<0>},
    {"SetSensitivity", Nothing},
    {"SetWheelSensitivity", Nothing},
    {"Show", Nothing},
    {"SetInverse", Nothing},
    {"SetSmooth", Nothing},
    {"Lock", Nothing},
    {"IsLocked", Bool<false>},
    {"GetDelta", Numbers<0, 0>},
    {nullptr, nullptr},
};

// The server's own text console is another component; these are the
// client's in-game console and demo recorder.
const luaL_Reg gLibCONSOLE[] = {
    {"AddMessage", Nothing},
    {"Activate", Nothing},
    {"IsActive", Bool<false>},
    {"Print", Nothing},
    {"SetMPMsgColor", Nothing},
    {"SetMPMsgPosition", Nothing},
    {"SetMPMsgFont", Nothing},
    {"SetCurrentText", Nothing},
    {"GetCurrentText", Nothing},
    {"GetCursorPos", Nothing},
    {"SetFont", Nothing},
    {"DemoRecord", Nothing},
    {"DemoStop", Nothing},
    {"DemoPlay", Nothing},
    {"DemoIsPlaying", Bool<false>},
    {"DemoRecordPlayer", Nothing},
    {"DemoGetLastFPS", Numbers<0>},
    {nullptr, nullptr},
};

const luaL_Reg gLibMPSTATS[] = {
    {"Update", Nothing},
    {"RemovePlayer", Nothing},
    {"SetPlayerGameTime", Nothing},
    {"ClearAll", Nothing},
    {"Show", Nothing},
    {"Hide", Nothing},
    {"IsActive", Nothing},
    {"SetCaptureLimit", Nothing},
    {"SetLMSLives", Nothing},
    {"SetFragLimit", Nothing},
    {"SetTimeLimit", Nothing},
    {"SetTimeLeft", Nothing},
    {"GetTeamsScore", Nothing},
    {"SetTeamsScore", Nothing},
    {"Draw", Nothing},
    {nullptr, nullptr},
};

const luaL_Reg gLibMBOARD[] = {
    {"SetupSlots", Nothing},
    {"AddCard", Nothing},
    {"SetSlotPosition", Nothing},
    {"IsCardInSlot", Bool<false>},
    {"SetCashCheat", Nothing},
    {nullptr, nullptr},
};
