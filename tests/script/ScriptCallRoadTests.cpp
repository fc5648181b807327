#include "ScriptFixture.h"

#include <string>

namespace {

using ScriptCallRoad = ScriptFixture;

// The report of a failing engine call, as _ALERT receives it. The fixture's
// _ALERT returns, so the host then ends the process: each case runs in a
// child whose standard error carries the report.
TEST(ScriptCallRoadDeathTest, CallbackErrorsLeadWithLuaMessage)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    struct Case {
        const char* callback;
        const char* expected;
    } cases[] = {
        {"function Game_Tick(d) local x = nil; return x.field end", "attempt to index local 'x' \\(a nil value\\)\n"},
        {"function Game_Tick(d) error('rule broken') end", ":1: rule broken\n"},
        {"function Game_Tick(d) return 1 + {} end", "attempt to perform arithmetic on a table value\n"},
        {"function Game_Tick(d) error({}) end", "\\(error object is not a string\\)\n"},
        // A missing callback fails before any level exists: the message alone.
        {"Game_Tick = nil", "attempt to call a nil value\n"},
    };
    for (const Case& c : cases) {
        EXPECT_EXIT(
            {
                gScript.Init();
                gScript.DoString("%s", c.callback);
                gScript.CallFunction("Game_Tick", 0, "%f", 0.02);
            },
            testing::ExitedWithCode(1), std::string("Script Message: [^\n]*") + c.expected)
            << c.callback;
    }
}

// Game events take the same road as the callbacks called by name.
TEST(ScriptCallRoadDeathTest, GameMessageErrorsLeadWithLuaMessage)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            gScript.Init();
            gScript.DoString("function Game_GetMsg(name, who) return who.name end");
            gScript.SendGameMessage("PLAYER_JOINED", "%d", 3);
        },
        testing::ExitedWithCode(1), "Script Message: [^\n]*attempt to index local 'who' \\(a number value\\)\n");
}

// Every call reuses one handler: a stream of calls leaves no garbage behind
// (a closure made per call would, about 40 bytes each).
TEST_F(ScriptCallRoad, CallsMakeNoGarbage)
{
    Run("function Tick(d) end");
    lua_State* L = gScript.GetState();
    lua_gc(L, LUA_GCCOLLECT, 0);
    lua_gc(L, LUA_GCSTOP, 0);
    int before = lua_gc(L, LUA_GCCOUNT, 0);
    for (int i = 0; i < 20000; ++i)
        gScript.CallFunction("Tick", 0, "%f", 0.02);
    int after = lua_gc(L, LUA_GCCOUNT, 0);
    lua_gc(L, LUA_GCRESTART, 0);
    EXPECT_LT(after - before, 8) << "kilobytes grown";
    EXPECT_EQ(gScript.GetTop(), 0);
}

// A format longer than the stack room made up front still delivers every
// argument, and the stack is back where it was.
TEST_F(ScriptCallRoad, LongFormatDeliversEveryArgument)
{
    Run("function Count(...) N = select('#', ...); LAST = select(N, ...) end");
    std::string format;
    for (int i = 0; i < 40; ++i)
        format += i ? ",%d" : "%d";
    int top = gScript.GetTop();
    gScript.CallFunction("Count", 0, format.c_str(), 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19,
                         20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31, 32, 33, 34, 35, 36, 37, 38, 39, 40);
    EXPECT_EQ(Global("N").ToInt(), 40);
    EXPECT_EQ(Global("LAST").ToInt(), 40);
    EXPECT_EQ(gScript.GetTop(), top);
}

} // namespace
