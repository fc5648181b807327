/*
 * Tests of the gScript host, each run on a freshly opened state whose _ALERT the fixture records,
 * so an error from a protected call shows up as one captured alert. They check that formatted
 * chunks, files and calls leave the stack as documented, where errors go when _ALERT is missing or
 * is the library's own, how native arguments are read and converted, and that all of the state's
 * memory comes from gScriptHeap. ScriptFiles adds a scratch directory for each test. The death
 * tests use no fixture: each child process opens gScript itself and must end with status 1.
 */
#include "ScriptFixture.h"

#include "script/ScriptHeap.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

namespace {

using ScriptHost = ScriptFixture;

// The state is closed first, and TearDown then calls Close a second time on it.
TEST_F(ScriptHost, ClosedStateIgnoresEveryCall)
{
    gScript.Close();
    EXPECT_FALSE(gScript.IsOpen());
    gScript.DoString("x = 1");
    gScript.CallFunction("Missing", 0, "");
    gScript.SendGameMessage("MSG", "%d", 1);
    gScript.RegisterFunction("f", CaptureAlert);
    EXPECT_FALSE(gScript.DoFile("/nonexistent/file.lua", true));
    EXPECT_TRUE(gScript.GetGlobals().IsNil());
    EXPECT_TRUE(Alerts().empty());
}

TEST_F(ScriptHost, DoStringFormatsAndRestoresTheStack)
{
    int top = gScript.GetTop();
    // The three returned values must be dropped, and the two arguments are formatted into the text
    // before it runs, so A becomes 5.
    gScript.DoString("A = %d + %d; return 1, 2, 3", 2, 3);
    EXPECT_EQ(gScript.GetTop(), top);
    EXPECT_EQ(Global("A").ToInt(), 5);
    // A text longer than any fixed buffer still runs whole.
    std::string longText = "B = '" + std::string(20000, 'x') + "'";
    // The text goes through "%s" so that any percent sign in it is never read as a format.
    gScript.DoString("%s", longText.c_str());
    EXPECT_EQ(strlen(Global("B").ToString()), 20000u);
}

// The truth of a chunk's first result; a chunk that fails gives false, its
// error reported as any other, and no result stays on the stack.
TEST_F(ScriptHost, EvaluateBoolGivesTheFirstResultsTruth)
{
    // Here `alerts` is the number of captured alerts expected for this case alone.
    struct Case {
        const char* text;
        bool result;
        size_t alerts;
    } cases[] = {
        {"return true", true, 0},       {"return 1, false", true, 0}, {"return false, true", false, 0},
        {"return nil", false, 0},       {"X = 1", false, 0},          {"error('no')", false, 1},
        {"return (", false, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // Clearing before each case makes the alert count belong to that case only.
        Alerts().clear();
        int top = gScript.GetTop();
        EXPECT_EQ(gScript.EvaluateBool(c.text), c.result);
        EXPECT_EQ(gScript.GetTop(), top);
        EXPECT_EQ(Alerts().size(), c.alerts);
    }
}

// Each expected text is matched as a substring, so chunk-name prefixes that the case does not
// spell out are allowed.
TEST_F(ScriptHost, ProtectedErrorsReachAlertWithLuaMessage)
{
    struct Case {
        const char* text;
        const char* expected;
    } cases[] = {
        {"x = = 1", "[string \"x = = 1\"]:1: unexpected symbol near '='"},
        {"error('boom')", "[string \"error('boom')\"]:1: boom"},
        {"local t = nil; t.x = 1", "attempt to index local 't' (a nil value)"},
    };
    for (const Case& c : cases) {
        Alerts().clear();
        gScript.DoString("%s", c.text);
        // ASSERT ends the loop here, so Alerts()[0] is never read when nothing was reported.
        ASSERT_EQ(Alerts().size(), 1u) << c.text;
        EXPECT_NE(Alerts()[0].find(c.expected), std::string::npos) << Alerts()[0];
    }
}

TEST_F(ScriptHost, ErrorWithoutAlertFunctionGoesToStandardError)
{
    // The chunk removes the fixture's capturing function, so the error that follows has no _ALERT
    // to reach.
    gScript.DoString("_ALERT = nil");
    testing::internal::CaptureStderr();
    // Level 0 keeps a position prefix off the message, so the captured text is exactly "lost" and
    // a newline.
    gScript.DoString("error('lost', 0)");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "lost\n");
}

TEST_F(ScriptHost, LibraryAlertPrintsScriptMessage)
{
    // Reopening the state drops the fixture's registered _ALERT, so errors and MsgBox reach the
    // library's own handler, which prefixes "Script Message: ".
    gScript.Close();
    ASSERT_TRUE(gScript.Init());
    testing::internal::CaptureStderr();
    gScript.DoString("error('oops', 0)");
    gScript.DoString("MsgBox('hello')");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Script Message: oops\nScript Message: hello\n");
}

class ScriptFiles : public ScriptFixture {
protected:
    void SetUp() override
    {
        ScriptFixture::SetUp();
        // Lower case only: the file system reaches the disk through lower-cased paths.
        static int serial = 0;
        // The process id keeps concurrent test processes apart, and the serial keeps each test
        // within one process apart.
        dir = "/tmp/scripttest_" + std::to_string(getpid()) + "_" + std::to_string(++serial);
        // Anything left over from an earlier run at the same path is cleared first, because
        // create_directory returns false when the directory already exists.
        std::filesystem::remove_all(dir);
        ASSERT_TRUE(std::filesystem::create_directory(dir));
    }
    void TearDown() override
    {
        // The directory is removed while gScript is still open, before the base class closes it.
        std::filesystem::remove_all(dir);
        ScriptFixture::TearDown();
    }
    std::string Write(const char* name, const std::string& text)
    {
        std::string path = dir + "/" + name;
        // The temporary stream is flushed and closed at the end of this statement, so the file is
        // complete before DoFile reads it.
        std::ofstream(path, std::ios::binary) << text;
        return path;
    }
    std::string dir;
};

TEST_F(ScriptFiles, DoFileRunsTheFileNamedByItsPath)
{
    std::string path = Write("ok.lua", "FILE_VALUE = 42\nreturn 'left'");
    int top = gScript.GetTop();
    // The true flag asks for a missing file to be reported; the return value tells only whether
    // the file was found and run.
    EXPECT_TRUE(gScript.DoFile(path.c_str(), true));
    EXPECT_EQ(Global("FILE_VALUE").ToInt(), 42);
    // Values the chunk returns stay on the stack.
    EXPECT_EQ(gScript.GetTop(), top + 1);
    gScript.SetTop(top);

    std::string bad = Write("bad.lua", "\n\nerror('in file')");
    // DoFile still returns true here: the error inside the chunk goes to _ALERT, not into the
    // return value.
    EXPECT_TRUE(gScript.DoFile(bad.c_str(), true));
    ASSERT_EQ(Alerts().size(), 1u);
    EXPECT_EQ(Alerts()[0], "[string \"" + bad + "\"]:3: in file");
}

TEST_F(ScriptFiles, DoFileOfALargeFileRunsItWhole)
{
    // Well past 500000 bytes; the last statement must run.
    std::string text = "-- " + std::string(700000, 'x') + "\nTAIL = 'reached'\n";
    // The text is 700000 x characters plus a short comment marker and the final statement.
    std::string path = Write("large.lua", text);
    testing::internal::CaptureStderr();
    EXPECT_TRUE(gScript.DoFile(path.c_str(), true));
    // Empty standard error shows that nothing was cut short or reported for the file's size.
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_STREQ(Global("TAIL").ToString(), "reached");
    EXPECT_TRUE(Alerts().empty());
}

TEST_F(ScriptFiles, MissingFileIsReportedOnlyWhenAsked)
{
    std::string path = dir + "/missing.lua";
    testing::internal::CaptureStderr();
    // With reporting off a missing file is silent; false is returned either way.
    EXPECT_FALSE(gScript.DoFile(path.c_str(), false));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    testing::internal::CaptureStderr();
    EXPECT_FALSE(gScript.DoFile(path.c_str(), true));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Script::DoFile error: File not found: " + path + "\n");
}

// Records the arguments of a call as a table plus their count.
const char* kRecorder = "function Rec(...) GOT = {...}; GOTN = select('#', ...) end "
                        "function Game_GetMsg(...) GOT = {...}; GOTN = select('#', ...) end";

TEST_F(ScriptHost, CallFunctionPushesEachFormatLetter)
{
    Run(kRecorder);
    int marker = 0;
    // The Entity is cast so that a typed null pointer is passed for %e.
    gScript.CallFunction("Rec", 0, "%d,%f,%s,%e,%p", -7, 0.1, "text", static_cast<const Entity*>(nullptr), &marker);
    ScriptValue got = Global("GOT");
    EXPECT_EQ(Global("GOTN").ToInt(), 5);
    EXPECT_EQ(got.GetIndex(1).ToInt(), -7);
    // The float is narrowed to single precision.
    EXPECT_TRUE(got.GetIndex(2).IsNumber());
    EXPECT_TRUE(Eval("GOT[2] == 0.100000001490116119384765625"));
    EXPECT_STREQ(got.GetIndex(3).ToString(), "text");
    // A null Entity is pushed as the number 0, not as nil.
    EXPECT_EQ(got.GetIndex(4).ToInt(), 0);
    EXPECT_TRUE(got.GetIndex(4).IsNumber());
    EXPECT_TRUE(got.GetIndex(5).IsLightUserData());
    ASSERT_TRUE(got.GetIndex(5).Push());
    // Push puts the light userdata on top of the stack so its raw pointer can be compared with
    // &marker.
    EXPECT_EQ(lua_touserdata(gScript.GetState(), -1), &marker);
    // This removes the value that Push left behind.
    gScript.SetTop(0);
}

TEST_F(ScriptHost, CallFunctionFormatsInUse)
{
    Run(kRecorder);
    const Entity* none = nullptr;
    struct Case {
        const char* format;
        // Each lambda captures nothing, so it converts to this plain function pointer and gets
        // `none` as an argument.
        void (*call)(const char* format, const Entity* none);
        const char* check;
    } cases[] = {
        {"", [](const char* f, const Entity*) { gScript.CallFunction("Rec", 0, f); }, "GOTN == 0"},
        {"%d,%d,%d,%d", [](const char* f, const Entity*) { gScript.CallFunction("Rec", 0, f, 1, 2, 3, 4); },
         "GOTN == 4 and GOT[4] == 4"},
        {"%e,%f,%f,%f,%s",
         [](const char* f, const Entity* e) { gScript.CallFunction("Rec", 0, f, e, 1.0, 2.0, 3.0, "s"); },
         "GOTN == 5 and GOT[1] == 0 and GOT[4] == 3 and GOT[5] == 's'"},
        {"%s,%s", [](const char* f, const Entity*) { gScript.CallFunction("Rec", 0, f, "a", "b"); },
         "GOTN == 2 and GOT[1] .. GOT[2] == 'ab'"},
    };
    for (const Case& c : cases) {
        // GOTN = -1 makes a check fail when a call never reached Rec at all.
        Run("GOTN = -1; GOT = nil");
        c.call(c.format, none);
        EXPECT_TRUE(Eval(c.check)) << c.format;
    }
}

TEST_F(ScriptHost, CallFunctionResultsStayForTheCaller)
{
    Run("function Pick(n) return n * 2 end function Nothing() return 1, 2 end");
    int top = gScript.GetTop();
    // With one result requested, Pick's value 42 stays on the stack for the caller to read.
    gScript.CallFunction("Pick", 1, "%d", 21);
    ASSERT_EQ(gScript.GetTop(), top + 1);
    EXPECT_EQ(lua_tonumber(gScript.GetState(), -1), 42);
    gScript.SetTop(top);
    // With zero results requested, both of Nothing's values are discarded and the stack is
    // unchanged.
    gScript.CallFunction("Nothing", 0, "");
    EXPECT_EQ(gScript.GetTop(), top);
}

TEST_F(ScriptHost, SendGameMessagePutsTheNameFirst)
{
    Run(kRecorder);
    // The call reaches the script's Game_GetMsg, which kRecorder defines, with the message name
    // before the formatted arguments.
    gScript.SendGameMessage("REGION_ENTERED", "%d,%s", 3, "x");
    EXPECT_EQ(Global("GOTN").ToInt(), 3);
    EXPECT_TRUE(Eval("GOT[1] == 'REGION_ENTERED' and GOT[2] == 3 and GOT[3] == 'x'"));
    EXPECT_EQ(gScript.GetTop(), 0);
}

// An error in an unprotected call hands Lua's message and then the call stack
// to _ALERT and ends the process with a failure status.
TEST(ScriptPanicDeathTest, ErrorInCallFunctionDumpsTheStackAndEnds)
{
    // The threadsafe style runs the death statement in a freshly started child process, so the
    // parent's gScript state is left alone.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // Without the fixture the library's _ALERT prints each part, and the frame lines use the
    // function source with its first character lost, as the pattern shows.
    EXPECT_EXIT(
        {
            gScript.Init();
            gScript.DoString("function Inner()\n  error('boom')\nend\nfunction Outer()\n  Inner()\nend");
            gScript.CallFunction("Outer", 0, "");
        },
        testing::ExitedWithCode(1),
        "Script Message: [^\n]*:2: boom\n\\[C\\]:-1:error\nunction Inner(.|\n)*end:2:Inner\n(.|\n)*end:5:\\?\n");
}

TEST(ScriptPanicDeathTest, MissingCallbackEndsTheProcess)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // No Game_GetMsg is defined in the fresh state, so the message has nowhere to go; only the
    // exit code is checked.
    EXPECT_EXIT(
        {
            gScript.Init();
            gScript.SendGameMessage("NOBODY_LISTENS", "");
        },
        testing::ExitedWithCode(1), "");
}

// An error raised outside any call of the host (a host read through a
// metamethod that fails) reaches Lua's own panic, which ends the process.
TEST(ScriptPanicDeathTest, ErrorOutsideAnyCallEndsTheProcess)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The lua_getglobal call runs outside any protected call of the host, so the failing __index
    // reaches the panic handler.
    EXPECT_EXIT(
        {
            gScript.Init();
            gScript.DoString("setmetatable(_G, {__index = function() error('no such global') end})");
            lua_getglobal(gScript.GetState(), "Missing");
        },
        testing::ExitedWithCode(1), "LUA CRITICAL ERROR: Unknown error\n");
}

TEST_F(ScriptHost, PanicDumpNamesEveryLevel)
{
    // Through a store into a constant table, whose handler returns here.
    Run("function Store()\n  INP.Field = 1\nend");
    // DoString is protected, so the dump arrives as a single alert instead of ending the process.
    gScript.DoString("Store()");
    ASSERT_EQ(Alerts().size(), 1u);
    // What was stored where, then the first level: the function making the
    // store; sources lose their first character.
    const std::string& dump = Alerts()[0];
    // rfind with a start position of 0 succeeds only at index 0, which makes it a prefix check.
    EXPECT_EQ(dump.rfind("Store into the constant table INP, key Field\n"
                         "unction Store()\n  INP.Field = 1\nend:2:Store\n",
                         0),
              0u)
        << dump;
}

TEST_F(ScriptHost, GetCallStackInfoDescribesALevel)
{
    Run("function Where()\n  return GetCallStackInfo(1)\nend\nW = Where()\nBEYOND = GetCallStackInfo(50)\nSELF = "
        "GetCallStackInfo()");
    EXPECT_NE(std::string(Global("W").ToString()).find(":2 - Where"), std::string::npos) << Global("W").ToString();
    // A level past the top of the stack gives an empty string, and so does a call with no level at
    // all.
    EXPECT_STREQ(Global("BEYOND").ToString(), "");
    EXPECT_STREQ(Global("SELF").ToString(), "");
}

// Native function used to exercise the argument readers.
int ReadArguments(lua_State* L)
{
    // The wrapper reads this native call's arguments and pushes its results on the same state.
    Script script(L, 0);
    int i = script.GetInt(1, 42);
    const char* s = script.GetString(2, "dflt");
    float f = script.GetFloat(3, 0.5f);
    bool b = script.GetBool(4, true);
    void* pointer = script.GetPointer(5, nullptr);
    script.PushInt(i);
    script.PushString(s);
    script.PushFloat(f);
    script.PushBool(b);
    if (pointer)
        script.PushLightUserData(pointer);
    else
        script.PushNil();
    // Five results are returned, in the order they were pushed: int, string, float, bool, then
    // pointer or nil.
    return 5;
}

TEST_F(ScriptHost, ArgumentReadersApplyDefaultsAndConversions)
{
    gScript.RegisterFunction("Read", ReadArguments);
    Run("a, b, c, d, e = Read()");
    EXPECT_TRUE(Eval("a == 42 and b == 'dflt' and c == 0.5 and d == true and e == nil"));
    // nil takes the default 42, the number 12 reads as the string '12', the string '2.5' reads as
    // a float, 0 is true under Lua truth, and a string read as a pointer gives nil.
    Run("a, b, c, d, e = Read(nil, 12, '2.5', 0, 'text')");
    EXPECT_TRUE(Eval("a == 42 and b == '12' and c == 2.5 and d == true and e == nil"));
    // The string '7' is converted to an integer.
    Run("a, b, c, d = Read('7', nil, nil, false)");
    EXPECT_TRUE(Eval("a == 7 and d == false"));
}

TEST_F(ScriptHost, IntegersTruncateTowardZero)
{
    gScript.RegisterFunction("Read", ReadArguments);
    struct Case {
        const char* argument;
        int expected;
    } cases[] = {
        {"3.7", 3},         {"-3.7", -3},           {"2147483647", 2147483647}, {"-2147483648", -2147483647 - 1},
        {"2147483648", -2147483647 - 1}, {"4294967295", -1}, {"4294967296 + 5", 5},  {"0/0", 0},
    };
    for (const Case& c : cases) {
        Run((std::string("R = Read(") + c.argument + ")").c_str());
        EXPECT_EQ(Global("R").ToInt(), c.expected) << c.argument;
    }
    // Here the static conversion is given a value far outside any integer range, and the result is
    // 0, the same as for NaN (0/0) above.
    EXPECT_EQ(Script::ToInt32(1e300), 0);
}

TEST_F(ScriptHost, WrongArgumentTypeRaisesTheArgumentError)
{
    gScript.RegisterFunction("Read", ReadArguments);
    gScript.DoString("Read({})");
    // The first argument is a number this time, so the failure moves on to argument 2, the string
    // read.
    gScript.DoString("Read(1, {})");
    ASSERT_EQ(Alerts().size(), 2u);
    EXPECT_NE(Alerts()[0].find("bad argument #1 to `Read' (number expected, got table)"), std::string::npos)
        << Alerts()[0];
    EXPECT_NE(Alerts()[1].find("bad argument #2 to `Read' (string expected, got table)"), std::string::npos)
        << Alerts()[1];
}

TEST_F(ScriptHost, StringsPassAsValuesNeverAsScriptText)
{
    // The text mixes quotes, closing long brackets, a backslash and control characters, any of
    // which would break a chunk if pasted in raw.
    const char* hostile = "x\"]] os.exit(3) --[[\\\n\r\t\001'";
    gScript.SetGlobalString("FROM_C", hostile);
    EXPECT_STREQ(Global("FROM_C").ToString(), hostile);
    // QuoteString has to turn the text into a literal that reads back to the same bytes; an empty
    // Alerts() shows the chunk parsed.
    gScript.DoString("QUOTED = %s", Script::QuoteString(hostile).c_str());
    EXPECT_TRUE(Alerts().empty());
    EXPECT_STREQ(Global("QUOTED").ToString(), hostile);
}

TEST_F(ScriptHost, StateAllocatesFromThePrivateHeap)
{
    lua_State* L = gScript.GetState();
    // LUA_GCCOUNT gives whole kilobytes and LUA_GCCOUNTB the bytes left over, so together they are
    // Lua's exact byte count.
    size_t luaBytes = static_cast<size_t>(lua_gc(L, LUA_GCCOUNT, 0)) * 1024 + lua_gc(L, LUA_GCCOUNTB, 0);
    // Equality means every allocation the state makes goes through gScriptHeap.
    EXPECT_EQ(gScriptHeap.GetBytesInUse(), luaBytes);
    size_t before = gScriptHeap.GetBytesInUse();
    Run("BIG = string.rep('x', 100000)");
    EXPECT_GE(gScriptHeap.GetBytesInUse(), before + 100000);
    EXPECT_EQ(gScript.GetGCCount(), lua_gc(L, LUA_GCCOUNT, 0));
    gScript.Close();
    // After Close the heap holds nothing, so the state freed everything it had taken from it.
    EXPECT_EQ(gScriptHeap.GetBytesInUse(), 0u);
}

TEST_F(ScriptHost, StandardLibrariesOfTheEngineAreOpen)
{
    EXPECT_TRUE(Eval("type(table.insert) == 'function' and type(io.open) == 'function' and type(os.time) == "
                     "'function' and type(string.format) == 'function' and type(math.floor) == 'function'"));
    // The debug library is the one that stays closed.
    EXPECT_TRUE(Eval("debug == nil"));
}

} // namespace
