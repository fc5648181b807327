/*
 * Checks the PHYSICS and REGION Lua libraries when no physics module is installed. EntryNames
 * reads the C registration tables directly to fix the order of the entries, while the Lua calls go
 * through the fixture's Shown, which joins the results with commas. Every body entry is tried with
 * absent, nil, unknown light userdata, numeric, string and table handles and must give the same
 * fixed default, and the world-level entries give nothing. Argument checking still runs, so a
 * wrong type raises the bad argument error, which pcall catches.
 */
#include "BindingFixture.h"

#include "bindings/ScriptBodyHooks.h"
#include "bindings/ScriptLibraries.h"
#include "world/Region.h"

#include <string>
#include <vector>

namespace {

// The PHYSICS and REGION libraries without a physics module: every entry
// answers as for no body and no physics world.
class PhysicsLibraryTests : public BindingFixture {};

// Walks a luaL_Reg array up to the entry with a null name, the table's end mark, keeping each name
// in registration order.
std::vector<std::string> EntryNames(const luaL_Reg* entries)
{
    std::vector<std::string> names;
    for (; entries->name; ++entries)
        names.push_back(entries->name);
    return names;
}

} // namespace

TEST_F(PhysicsLibraryTests, EntriesInTheirRegistrationOrder)
{
    const std::vector<std::string> physics = {
        "SetHavokBodyPosition", "GetHavokBodyPosition", "GetHavokBodyRotation", "GetHavokBodyVelocity",
        "GetHavokBodyInfo", "GetHavokBodyBarrierInfo", "SetHavokBodyRotation", "SetHavokBodyVelocity",
        "PinHavokBody", "IsHavokBodyPinned", "IsHavokBodyInWorld", "RemoveHavokBodyFromIS",
        "GetHavokBodyActiveGroup", "SetGravity", "SetBunnyHopAcceleration", "ActiveMeshGroupEnable",
        "StaticMeshGroupEnable", "ActiveMeshGroupStaticMeshEnable", "ActiveMeshGroupRecurrentActivationEnable",
        "ActiveMeshGroupActivate", "ActiveMeshGroupSetActivationParams", "StaticMeshEnable",
        "SetMaxRecursiveActivationDistance", "WarmUp"};
    EXPECT_EQ(EntryNames(gLibPHYSICS), physics);
    EXPECT_EQ(EntryNames(gLibREGION), std::vector<std::string>{"BuildFromPoint"});
    // Both tables are also registered as Lua globals of functions.
    EXPECT_EQ(Shown("type(PHYSICS.WarmUp), type(REGION.BuildFromPoint)"), "function,function");
}

TEST_F(PhysicsLibraryTests, DefaultsForNilAndForgedBodies)
{
    struct Case {
        const char* call;
        const char* shown;
    };
    const Case cases[] = {
        {"SetHavokBodyPosition(%s, 1, 2, 3)", ""},
        {"GetHavokBodyPosition(%s)", "0,0,0"},
        {"GetHavokBodyRotation(%s)", "1,0,0,0"},
        {"GetHavokBodyVelocity(%s)", "0,0,0,0"},
        {"GetHavokBodyInfo(%s)", "0"},
        {"GetHavokBodyBarrierInfo(%s)", "0"},
        {"SetHavokBodyRotation(%s, 1, 0, 1, 0)", ""},
        {"SetHavokBodyVelocity(%s, 1, 2, 3)", ""},
        {"PinHavokBody(%s, true)", ""},
        {"IsHavokBodyPinned(%s)", "true"},
        {"IsHavokBodyInWorld(%s)", "false"},
        {"RemoveHavokBodyFromIS(%s, true)", ""},
        {"GetHavokBodyActiveGroup(%s)", "0"},
    };
    // The handles are: none, nil, unregistered light userdata, a number, a string and a table;
    // each one answers like a missing body.
    for (const char* handle : {"", "nil", "ToLightUD(4096)", "ToLightUD(-1)", "5", "'body'", "{}"}) {
        for (const Case& c : cases) {
            char call[128];
            // Puts the handle text in place of %s; the longest call built here fits in the 128
            // bytes.
            snprintf(call, sizeof(call), c.call, handle);
            std::string text = std::string("PHYSICS.") + call;
            // No handle at all: a setter's other arguments follow a nil.
            if (!*handle && text.find("(, ") != std::string::npos)
                text.replace(text.find("(, "), 3, "(nil, ");
            EXPECT_EQ(Shown(text), c.shown) << text;
        }
    }
}

TEST_F(PhysicsLibraryTests, WorldEntriesDoNothingWithoutPhysics)
{
    NewEntity();
    const char* calls[] = {"SetGravity(3)",
                           "SetBunnyHopAcceleration(3)",
                           "ActiveMeshGroupEnable(1, true)",
                           "StaticMeshGroupEnable(1, false)",
                           "ActiveMeshGroupStaticMeshEnable(1, true)",
                           "ActiveMeshGroupRecurrentActivationEnable(1, true)",
                           "ActiveMeshGroupActivate(1)",
                           "ActiveMeshGroupSetActivationParams(1, true, 1, 2, 3, 4, 5, 6, 7)",
                           "StaticMeshEnable(1, false)",
                           "SetMaxRecursiveActivationDistance(-5)",
                           "WarmUp(1)",
                           "WarmUp()"};
    for (const char* call : calls)
        EXPECT_EQ(Shown(std::string("PHYSICS.") + call), "") << call;
    // Numbers are read as numbers: another type is the argument error.
    gScript.DoString("OK, ERR = pcall(PHYSICS.WarmUp, {})");
    EXPECT_EQ(Shown("OK"), "false");
    // The table is reported as argument #1.
    EXPECT_NE(Shown("ERR").find("bad argument #1"), std::string::npos);
}

TEST_F(PhysicsLibraryTests, BuildFromPointWantsATableOfPoints)
{
    Region* region = new Region();
    world.AddEntity(region);
    // Without a level physics world the region is left as it is.
    int marker = 0;
    // A marker in phantom shows whether BuildFromPoint replaced the region's phantom; it stays the
    // same when no physics world exists.
    region->phantom = &marker;
    gScript.DoString("REGION.BuildFromPoint(%d, {{X = 1, Y = 2, Z = 3}})", region->index);
    EXPECT_EQ(region->phantom, &marker);
    // No second argument, nil, a number, a string or a light userdata all raise the argument error
    // for argument #2, even though no physics world exists.
    for (const char* arg : {"", ", nil", ", 7", ", 'points'", ", ToLightUD(1)"}) {
        gScript.DoString("OK, ERR = pcall(REGION.BuildFromPoint, %d%s)", region->index, arg);
        EXPECT_EQ(Shown("OK"), "false") << arg;
        EXPECT_NE(Shown("ERR").find("bad argument #2"), std::string::npos) << Shown("ERR");
    }
    // Cleared before teardown so the marker's address does not stay on the region.
    region->phantom = nullptr;
    // The failing calls leave nothing on the Lua stack.
    EXPECT_EQ(gScript.GetTop(), 0);
}
