/*
 * Tests of ScriptValue, a handle on a Lua value read from gScript: typed conversions, defaults for
 * nil or missing values, raw field reads, table walking with Next, and handles whose table has
 * since been collected. The last test registers a native function that drives the Script wrapper's
 * stack operations directly and returns a table of what it saw.
 */
#include "ScriptFixture.h"

#include <string>
#include <vector>

namespace {

using ScriptValues = ScriptFixture;

TEST_F(ScriptValues, ReadConfigurationTables)
{
    Run("Cfg = {ServerPort = 3455.9, GameMode = 'FFA', Pure = false, Maps = {'DM_A', 'DM_B'}, Speed = -1.5, "
        "Fn = function() end, Tbl = {}}");
    ScriptValue cfg = gScript.GetGlobals().GetField("Cfg");
    ASSERT_TRUE(cfg.IsTable());
    // ToInt truncates, so 3455.9 gives 3455 and -1.5 gives -1.
    EXPECT_EQ(cfg.GetField("ServerPort").ToInt(), 3455);
    EXPECT_FLOAT_EQ(cfg.GetField("ServerPort").ToFloat(), 3455.9f);
    EXPECT_EQ(cfg.GetField("Speed").ToInt(), -1);
    EXPECT_STREQ(cfg.GetField("GameMode").ToString(), "FFA");
    EXPECT_TRUE(cfg.GetField("Pure").IsBool());
    EXPECT_FALSE(cfg.GetField("Pure").ToBool());
    EXPECT_TRUE(cfg.GetField("Fn").IsFunction());
    // Any function counts as true.
    EXPECT_TRUE(cfg.GetField("Fn").ToBool());
    ScriptValue maps = cfg.GetField("Maps");
    EXPECT_EQ(maps.GetN(), 2);
    EXPECT_STREQ(maps.GetIndex(1).ToString(), "DM_A");
    EXPECT_TRUE(maps.GetIndex(3).IsNil());
    // A copy owns its own text.
    ScriptValue copy = maps.GetIndex(2);
    ScriptValue assigned;
    // The copy is assigned into a default-constructed handle and must still read the same text.
    assigned = copy;
    EXPECT_STREQ(assigned.ToString(), "DM_B");
}

TEST_F(ScriptValues, MissingKeysAndWrongTypesGiveSoundDefaults)
{
    Run("Cfg = {n = 5}");
    ScriptValue globals = gScript.GetGlobals();
    ScriptValue missing = globals.GetField("NeverWrittenAnywhereInTheState");
    EXPECT_TRUE(missing.IsNil());
    // Reading through a nil handle gives nil again instead of failing.
    EXPECT_TRUE(missing.GetField("x").IsNil());
    EXPECT_TRUE(missing.GetIndex(1).IsNil());
    EXPECT_EQ(missing.GetN(), 0);
    EXPECT_STREQ(missing.ToString(), "");
    EXPECT_EQ(missing.ToInt(), 0);
    ScriptValue number = globals.GetField("Cfg").GetField("n");
    EXPECT_TRUE(number.GetField("x").IsNil());
    EXPECT_STREQ(number.ToString(), "");
    EXPECT_FALSE(ScriptValue().ToBool());
    EXPECT_TRUE(ScriptValue().IsNil());
    // A handle that was never given a value reports type -1.
    EXPECT_EQ(ScriptValue().GetType(), -1);
}

TEST_F(ScriptValues, FieldReadsAreRaw)
{
    Run("T = setmetatable({}, {__index = function() return 'meta' end})");
    // The __index function is never consulted, so the read is nil rather than 'meta'.
    EXPECT_TRUE(Global("T").GetField("anything").IsNil());
}

TEST_F(ScriptValues, NextWalksArrayPartThenHashPart)
{
    Run("T = {'a', 'b', 'c', x = 1}");
    ScriptValue t = Global("T");
    ScriptValue key, value;
    std::vector<std::string> seen;
    while (t.Next(key, value))
        seen.push_back(key.IsNumber() ? std::to_string(key.ToInt()) + value.ToString() : key.ToString());
    ASSERT_EQ(seen.size(), 4u);
    EXPECT_EQ(seen[0], "1a");
    EXPECT_EQ(seen[1], "2b");
    EXPECT_EQ(seen[2], "3c");
    EXPECT_EQ(seen[3], "x");
    // The walk leaves nothing behind on the stack.
    EXPECT_EQ(gScript.GetTop(), 0);
}

TEST_F(ScriptValues, ObjectValueReadsNilOnceCollected)
{
    Run("Holder = {inner = {v = 9}}");
    ScriptValue inner = Global("Holder").GetField("inner");
    EXPECT_EQ(inner.GetField("v").ToInt(), 9);
    Run("Holder = nil; collectgarbage('collect')");
    // The handle does not keep its table alive: once collected, reads through it give nil.
    EXPECT_TRUE(inner.GetField("v").IsNil());
}

// Native function exercising the wrapper's stack operations.
int BuildTable(lua_State* L)
{
    Script script(L, 0);
    // For a table this is Lua's table type code, 5 in the check below.
    int argumentType = script.GetType(1);
    bool secondNil = script.IsNil(2);
    // The raw read bypasses the metatable's __index, so the result is 'raw', or the 'none' default
    // when the field is absent.
    Script field = Script(L, 1).RawGetField("name");
    const char* name = field.GetString(field.GetStackIndex(), "none");
    Script element = Script(L, 1).RawGetIndex(2);
    int second = element.GetInt(element.GetStackIndex(), -1);
    int n = script.GetN(1);
    // NewTable returns the stack index of the new table, and each SetTable stores the key and
    // value pushed just before it.
    int table = script.NewTable();
    script.PushInt(1);
    script.PushInt(argumentType);
    script.SetTable(table);
    script.PushInt(2);
    script.PushBool(secondNil);
    script.SetTable(table);
    script.PushInt(3);
    script.PushString(name);
    script.SetTable(table);
    script.PushInt(4);
    script.PushInt(second);
    script.SetTable(table);
    script.PushInt(5);
    script.PushInt(n);
    script.SetTable(table);
    return 1;
}

TEST_F(ScriptValues, WrapperStackOperations)
{
    gScript.RegisterFunction("Build", BuildTable);
    Run("R = Build(setmetatable({10, 20, 30, name = 'raw'}, {__index = function() return 'meta' end}))");
    EXPECT_TRUE(Eval("R[1] == 5 and R[2] == true and R[3] == 'raw' and R[4] == 20 and R[5] == 3"));
    Run("R = Build({})");
    // For an empty table each read falls back to its default, and the length is 0.
    EXPECT_TRUE(Eval("R[3] == 'none' and R[4] == -1 and R[5] == 0"));
}

} // namespace
