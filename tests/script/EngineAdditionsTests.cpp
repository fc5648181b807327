/*
 * Tests two script additions, run through the fixture's shared gScript state with Run, Eval,
 * Global and the captured Alerts. Constant tables are marked with table.setconstant: ordinary
 * script stores into them raise an alert and, when _ALERT returns, still store, while rawset,
 * library functions, host stores and registration pass without alert; reads look the same as on an
 * unmarked table. The math.random tests check that script draws come from the engine's gRandom,
 * map onto the requested ranges, raise on bad arguments and are not restarted by math.randomseed.
 */
#include "ScriptFixture.h"

#include "core/RandomGenerator.h"
#include "script/EngineAdditions.h"

#include <cmath>

#include <cstdlib>
#include <set>

namespace {

using ConstantTables = ScriptFixture;

// INP and WORLD come marked in the state the fixture sets up; CONSOLE must stay writable, so it is
// expected as a plain table.
TEST_F(ConstantTables, EngineLibrariesAreConstantExceptConsole)
{
    EXPECT_TRUE(Eval("table.isconstant(INP)"));
    EXPECT_TRUE(Eval("table.isconstant(WORLD)"));
    EXPECT_TRUE(Eval("type(CONSOLE) == 'table' and not table.isconstant(CONSOLE)"));
}

TEST_F(ConstantTables, SetConstantMarksTablesAndWhatTheyHold)
{
    Run("T = {inner = {1, 2}, f = function() return 1 end, s = 'text'}");
    EXPECT_FALSE(Eval("table.isconstant(T)"));
    Run("table.setconstant(T)");
    // Marking reaches into what the table holds: the nested table and the function are marked as
    // well.
    EXPECT_TRUE(Eval("table.isconstant(T) and table.isconstant(T.inner) and table.isconstant(T.f)"));
    EXPECT_TRUE(Eval("table.isconstant(T.s)"));
    // Not collectable, absent or unmarked values answer false.
    EXPECT_TRUE(Eval("not table.isconstant(1) and not table.isconstant() and not table.isconstant({})"));
    // No argument or a non-table: nothing happens.
    Run("table.setconstant(); table.setconstant(5)");
    // A table holding itself terminates.
    Run("C = {}; C.self = C; C[C] = C; table.setconstant(C)");
    // After marking, the self-referencing entries still point at C, so marking leaves the entries
    // themselves as they were.
    EXPECT_TRUE(Eval("table.isconstant(C) and C.self == C and C[C] == C"));
}

TEST_F(ConstantTables, ReadingAndIteratingBehaveAsForAnOrdinaryTable)
{
    // Build the same table twice, mark one, and compare every way of reading.
    Run("function Make() return {10, 20, 30, x = 'a', y = 'b', [true] = 1} end "
        "O = Make(); K = Make(); table.setconstant(K)");
    // Each reader is applied to both O and K and must give the same result, from pairs, next,
    // ipairs and the table library down to getmetatable.
    const char* readers[] = {
        "function(t) local n = 0; for k, v in pairs(t) do n = n + 1; assert(O[k] == v) end; return n end",
        "function(t) local n = 0; local k, v = next(t); while k ~= nil do n = n + 1; k, v = next(t, k) end; return n end",
        "function(t) local s = ''; for i, v in ipairs(t) do s = s .. i .. '=' .. v .. ';' end; return s end",
        "function(t) return table.getn(t) end",
        "function(t) local n = 0; table.foreach(t, function(k, v) n = n + 1 end); return n end",
        "function(t) local s = ''; table.foreachi(t, function(i, v) s = s .. v end); return s end",
        "function(t) return table.concat(t, ',') end",
        "function(t) local a, b, c = unpack(t); return a + b + c end",
        "function(t) return rawget(t, 'x') .. rawget(t, 2) end",
        "function(t) return t.x .. t[3] .. type(t[true]) end",
        "function(t) return table.maxn(t) end",
        "function(t) return tostring(getmetatable(t)) end",
    };
    for (const char* reader : readers) {
        // The reader text is formatted into a chunk that binds it to a local and calls it on each
        // table; the two results are then compared as Lua values.
        gScript.DoString("local r = %s; RO = r(O); RK = r(K)", reader);
        EXPECT_TRUE(Eval("RO == RK")) << reader << ": ordinary " << Global("RO").ToString() << ", constant "
                                      << Global("RK").ToString();
    }
    // A failing assert inside the pairs reader would show up here as an alert.
    EXPECT_TRUE(Alerts().empty()) << Alerts().front();
    // The one difference, named in the README: the length operator sees an
    // empty table.
    EXPECT_TRUE(Eval("#O == 3 and #K == 0"));
}

TEST_F(ConstantTables, HostReadsSeeTheEntries)
{
    Run("K = {1, 2, name = 'n'}; table.setconstant(K)");
    ScriptValue k = Global("K");
    EXPECT_STREQ(k.GetField("name").ToString(), "n");
    EXPECT_EQ(k.GetIndex(2).ToInt(), 2);
    // GetN counts only the array part {1, 2}, while Next walks all three entries including name.
    EXPECT_EQ(k.GetN(), 2);
    ScriptValue key, value;
    int count = 0;
    while (k.Next(key, value))
        ++count;
    EXPECT_EQ(count, 3);
}

TEST_F(ConstantTables, StoreFromAScriptTakesThePanicRoadThenStores)
{
    // _ALERT returns in this test, so the store is made afterwards.
    Run("function Define()\n  function INP.Extra() return 5 end\nend");
    gScript.DoString("Define()");
    ASSERT_EQ(Alerts().size(), 1u);
    EXPECT_NE(Alerts()[0].find(":2:Define\n"), std::string::npos) << Alerts()[0];
    EXPECT_TRUE(Eval("INP.Extra() == 5"));
    // Stores to an existing key are guarded too.
    Alerts().clear();
    // Storing nil is a store like any other: it alerts, then clears the entry.
    gScript.DoString("INP.Extra = nil");
    EXPECT_EQ(Alerts().size(), 1u);
    EXPECT_TRUE(Eval("INP.Extra == nil"));
}

TEST_F(ConstantTables, RawAndNativeStoresAreNotGuarded)
{
    // rawset and table.insert write past the guard, and G = K and G2 = nil are global stores, none
    // of which may alert.
    Run("K = {1}; table.setconstant(K); rawset(K, 'r', 2); table.insert(K, 9); G = K; G2 = nil");
    EXPECT_TRUE(Alerts().empty());
    EXPECT_TRUE(Eval("K.r == 2 and K[2] == 9 and table.getn(K) == 2"));
    // rawset still returns the table it stored into.
    EXPECT_TRUE(Eval("rawset(K, 'q', 1) == K"));
    // Globals are not guarded even when a constant table holds the globals table.
    Run("H = {g = _G}; table.setconstant(H); NEWGLOBAL = 1");
    EXPECT_TRUE(Alerts().empty());
}

TEST_F(ConstantTables, EngineStoresThroughSetTableAreNotGuarded)
{
    Run("K = {}; table.setconstant(K)");
    // The table sits at absolute index table; each SetTable pops the key and value, so the second
    // call can reach it again as -3 and the top ends back at table.
    lua_getglobal(gScript.GetState(), "K");
    int table = gScript.GetTop();
    gScript.PushString("key");
    gScript.PushInt(5);
    gScript.SetTable(table);
    gScript.PushInt(1);
    gScript.PushString("first");
    gScript.SetTable(-3);
    EXPECT_EQ(gScript.GetTop(), table);
    gScript.SetTop(0);
    EXPECT_TRUE(Alerts().empty());
    EXPECT_TRUE(Eval("K.key == 5 and K[1] == 'first' and table.getn(K) == 1"));
}

TEST_F(ConstantTables, NestedTablesAreGuardedToo)
{
    Run("K = {inner = {}}; table.setconstant(K)");
    // inner was marked along with K, so a store into it alerts once.
    gScript.DoString("K.inner.x = 1");
    EXPECT_EQ(Alerts().size(), 1u);
}

TEST_F(ConstantTables, ConstantTableStillWorksAsAMetatable)
{
    // Method lookups go through __index on the marked Class table, which must still work as a
    // metatable.
    Run("Class = {}; Class.__index = Class; function Class.Get(self) return self.v end; table.setconstant(Class); "
        "Obj = setmetatable({v = 7}, Class)");
    EXPECT_TRUE(Eval("Obj:Get() == 7"));
    Run("M = {__index = function(t, k) return k .. '!' end}; W = setmetatable({}, M); table.setconstant(W)");
    // Marking W keeps its metatable M, whose __index function still answers.
    EXPECT_TRUE(Eval("W.hi == 'hi!' and getmetatable(W) == M"));
    EXPECT_TRUE(Alerts().empty());
}

TEST_F(ConstantTables, ConstantTablesLiveForTheLifeOfTheState)
{
    // Weak holds both tables only by weak keys; after two full collections just the marked one,
    // stored with value 1, is expected to remain.
    Run("Weak = setmetatable({}, {__mode = 'k'}); "
        "local function Fill() local a, b = {}, {}; table.setconstant(a); Weak[a] = 1; Weak[b] = 2 end; Fill(); "
        "collectgarbage('collect'); collectgarbage('collect'); "
        "COUNT = 0; for k, v in pairs(Weak) do REMAINING = v; COUNT = COUNT + 1 end");
    EXPECT_EQ(Global("COUNT").ToInt(), 1);
    EXPECT_EQ(Global("REMAINING").ToInt(), 1);
}

TEST_F(ConstantTables, RegisteringIntoAnExistingConstantLibraryAddsEntries)
{
    const luaL_Reg more[] = {{"Added", CaptureAlert}, {nullptr, nullptr}};
    int top = gScript.GetTop();
    // Registering into INP, which is already marked, leaves the library table on the stack and
    // raises no alert.
    gScript.RegisterLibrary("INP", more, true);
    EXPECT_EQ(gScript.GetTop(), top + 1);
    gScript.SetTop(top);
    EXPECT_TRUE(Alerts().empty());
    EXPECT_TRUE(Eval("type(INP.Added) == 'function' and table.isconstant(INP)"));
}

TEST_F(ConstantTables, HostApiReportsTheMark)
{
    lua_State* L = gScript.GetState();
    lua_getglobal(L, "INP");
    // The host call returns 16 for a marked table and 0 for an unmarked one, reading the table at
    // the top without popping it, as the top of 2 shows.
    EXPECT_EQ(lua_isconstant(L), 16);
    lua_newtable(L);
    EXPECT_EQ(lua_isconstant(L), 0);
    lua_setconstant(L);
    EXPECT_EQ(lua_isconstant(L), 16);
    EXPECT_EQ(lua_gettop(L), 2);
    lua_settop(L, 0);
}

// A store into a constant table ends a server whose _ALERT ends the process.
TEST(ConstantTableDeathTest, StoreIntoEngineLibraryEndsTheServer)
{
    // The threadsafe style runs the block in a fresh child process, so the state is initialised
    // again there.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            gScript.Init();
            gScript.RegisterFunction("_ALERT", [](lua_State* L) -> int {
                // This _ALERT does not return: it reports and exits with 2, which the expected
                // exit code and stderr pattern check.
                fprintf(stderr, "Script Error: %s\n", lua_tostring(L, 1));
                exit(2);
            });
            gScript.DoString("function Hook()\n  ENTITY.Create = 1\nend\nHook()");
        },
        testing::ExitedWithCode(2), "Script Error: .*:2:Hook\n");
}

using ScriptRandom = ScriptFixture;

TEST_F(ScriptRandom, RandomRangesFollowTheArguments)
{
    // Three hundred draws per form check the bounds; SEEN also requires that each of 1, 2 and 3
    // turns up.
    Run("SEEN = {}; OK = true; for i = 1, 300 do local r = math.random(3); SEEN[r] = true; "
        "OK = OK and r == math.floor(r) and r >= 1 and r <= 3 end; "
        "for i = 1, 300 do local r = math.random(-2, 2); OK = OK and r >= -2 and r <= 2 end; "
        "for i = 1, 300 do local r = math.random(); OK = OK and r >= 0 and r < 1 end");
    EXPECT_TRUE(Eval("OK and SEEN[1] and SEEN[2] and SEEN[3]"));
    // With an upper bound of 2.9 the result must stay at or below 2.
    EXPECT_TRUE(Eval("math.random(5, 5) == 5 and math.random(1) == 1 and math.random(2.9) <= 2"));
}

TEST_F(ScriptRandom, DrawsFromTheEngineGenerator)
{
    // The copy is taken before the script draws, so replaying three IRandom calls on it gives the
    // same values the script received.
    RandomGenerator copy = gRandom;
    Run("A = math.random(); B = math.random(1000000); C = math.random(-50, 50)");
    double a = copy.IRandom(0, 2147483646) / 2147483647.0;
    double b = copy.IRandom(0, 2147483646) / 2147483647.0;
    double c = copy.IRandom(0, 2147483646) / 2147483647.0;
    lua_State* L = gScript.GetState();
    lua_getglobal(L, "A");
    EXPECT_EQ(lua_tonumber(L, -1), a);
    lua_pop(L, 1);
    // math.random(n) maps a draw in [0, 1) to floor(b * n) + 1, giving 1..1000000.
    EXPECT_EQ(Global("B").ToInt(), static_cast<int>(std::floor(b * 1000000)) + 1);
    // The range -50..50 holds 101 values; for example c = 0.5 gives floor(50.5) - 50 = 0.
    EXPECT_EQ(Global("C").ToInt(), static_cast<int>(std::floor(c * 101)) - 50);
}

TEST_F(ScriptRandom, EmptyIntervalsAndWrongCountsRaise)
{
    struct Case {
        const char* call;
        const char* message;
    } cases[] = {
        {"math.random(5, 4)", "bad argument #2 to `random' (interval is empty)"},
        {"math.random(0)", "bad argument #1 to `random' (interval is empty)"},
        {"math.random(1, 2, 3)", "wrong number of arguments"},
    };
    for (const Case& c : cases) {
        Alerts().clear();
        // Each bad call must raise exactly one alert carrying its own message.
        gScript.DoString("local r = %s", c.call);
        ASSERT_EQ(Alerts().size(), 1u) << c.call;
        EXPECT_NE(Alerts()[0].find(c.message), std::string::npos) << Alerts()[0];
    }
}

TEST_F(ScriptRandom, SeedingDoesNotRepeatTheSequence)
{
    Run("math.randomseed(1); A = {}; for i = 1, 8 do A[i] = math.random(1000000) end; "
        "math.randomseed(1); SAME = true; for i = 1, 8 do SAME = SAME and A[i] == math.random(1000000) end");
    // Reseeding with 1 does not restart the engine generator, so at least one of the eight second
    // draws must differ.
    EXPECT_FALSE(Eval("SAME"));
}

} // namespace
