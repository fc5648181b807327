/*
 * Checks what script library registration leaves in the state: 32 library tables flagged constant,
 * a CONSOLE table that is not, the functions of gGlobalFunctions in a fixed order, and the four
 * VARRAY entries. Most tests query the live gScript state, while the registration arrays
 * themselves are walked up to their null-name sentinel.
 */
#include "script/ScriptFixture.h"

#include "bindings/ScriptLibraries.h"

#include <string>

namespace {

using Registration = ScriptFixture;

const char* const kConstantLibraries[] = {
    "INP",      "MOUSE",  "MDL",     "MESH",     "ENTITY",  "ENVIRONMENT", "WORLD",   "R3D",   "LIGHT",
    "BILLBOARD", "FS",    "SOUND",   "SOUND3D",  "SOUND2D", "SND",         "PLAYER",  "NET",   "HUD",
    "CAM",      "WPT",    "PATH",    "MATERIAL", "REGION",  "PARTICLE",    "PHYSICS", "FOGVOL", "GAMESPY",
    "LANG",     "VARRAY", "DMENU",   "MBOARD",   "MPSTATS",
};

const char* const kGlobals[] = {
    "_ALERT", "Log", "ToLightUD", "ToNumber", "GetGCCount", "AddBitFlag", "RemoveBitFlag", "ReplaceBitFlag",
    "IsBitFlag", "IsDedicatedServer", "IsFinalBuild", "IsConstPhysicsTick", "IsMPDemo", "IsNewNetcode",
    "IsDHInstalled", "IsVornInstalled", "DoFile", "DoString", "MsgBox", "Exit", "getregistry", "EulerToQuat",
    "NormalXToQuat", "NormalYToQuat", "NormalZToQuat", "QuatToEuler", "RotateQuatByAxisAngle", "VectorRotate",
    "VectorRotateByQuat", "VectorInverseRotateByQuat", "VectorAngle", "GetPlayerSpeed", "SetPlayerSpeed",
    "CreatePlayer", "GetEngineVersionString", "luaProfiler_LOGIC1", "luaProfiler_LOGIC2a", "luaProfiler_LOGIC2b",
    "luaProfiler_LOGIC2c", "luaProfiler_LOGIC3a", "luaProfiler_LOGIC3b", "luaProfiler_LOGIC3c",
    "luaProfiler_LOGIC4a", "luaProfiler_LOGIC5",
};

TEST_F(Registration, EveryLibraryExistsWithItsFlag)
{
    for (const char* name : kConstantLibraries) {
        gScript.DoString("OK = type(%s) == 'table' and table.isconstant(%s)", name, name);
        EXPECT_TRUE(Global("OK").ToBool()) << name;
    }
    EXPECT_TRUE(Eval("type(CONSOLE) == 'table' and not table.isconstant(CONSOLE)"));
    // Pins the list at 32 names, so an entry dropped from kConstantLibraries shows up here.
    EXPECT_EQ(sizeof(kConstantLibraries) / sizeof(kConstantLibraries[0]), 32u);
}

TEST_F(Registration, GlobalsAreRegisteredInOrder)
{
    size_t i = 0;
    for (const luaL_Reg* entry = gGlobalFunctions; entry->name; ++entry, ++i) {
        // Stops before indexing past kGlobals if gGlobalFunctions holds more entries than
        // expected.
        ASSERT_LT(i, sizeof(kGlobals) / sizeof(kGlobals[0]));
        EXPECT_STREQ(entry->name, kGlobals[i]);
    }
    // An equal count also catches entries missing from the end of gGlobalFunctions.
    EXPECT_EQ(i, sizeof(kGlobals) / sizeof(kGlobals[0]));
    for (const char* name : kGlobals) {
        gScript.DoString("OK = type(%s) == 'function'", name);
        EXPECT_TRUE(Global("OK").ToBool()) << name;
    }
}

TEST_F(Registration, MsgBoxAndAlertAreOneFunction)
{
    gScript.Close();
    ASSERT_TRUE(gScript.Init());
    testing::internal::CaptureStderr();
    gScript.DoString("MsgBox('a'); _ALERT('b')");
    // Both calls print the same 'Script Message: ' line, as one function would.
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Script Message: a\nScript Message: b\n");
}

TEST_F(Registration, StoreIntoALibraryTakesThePanicRoad)
{
    // Assigning into a constant library table must end in exactly one alert rather than an
    // unhandled error.
    gScript.DoString("WORLD.LoadMap = nil");
    EXPECT_EQ(Alerts().size(), 1u);
}

TEST_F(Registration, ClosedStateRegistersNothing)
{
    gScript.Close();
    // Registration on a closed state must not reopen it.
    RegisterScriptLibraries();
    RegisterConsoleLibrary();
    EXPECT_FALSE(gScript.IsOpen());
}

TEST_F(Registration, VarrayEntriesInOrder)
{
    const char* names[] = {"Create", "Delete", "AddPoint", "GetBezierPoint"};
    size_t i = 0;
    for (const luaL_Reg* entry = gLibVARRAY; entry->name; ++entry, ++i) {
        // Stops before reading past names if the table has more than four entries.
        ASSERT_LT(i, 4u);
        EXPECT_STREQ(entry->name, names[i]);
    }
    EXPECT_EQ(i, 4u);
}

} // namespace
