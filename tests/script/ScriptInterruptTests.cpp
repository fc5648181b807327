// A pending stop ends a running script whatever the script catches, says so
// once per stop, and leaves error handling as it was once the stop is taken.
#include "ScriptFixture.h"

#include "core/AdminMessages.h"
#include "script/ScriptInterrupt.h"

#include <string>
#include <vector>

namespace {

unsigned gPendingStop = 0;

unsigned TestStop()
{
    return gPendingStop;
}

class CollectedMessages : public AdminMessageSink {
public:
    void ShowAdminMessage(const char* text) override { messages.push_back(text); }
    int CountStartingWith(const std::string& start) const
    {
        int count = 0;
        for (const std::string& message : messages)
            count += message.rfind(start, 0) == 0 ? 1 : 0;
        return count;
    }
    std::vector<std::string> messages;
};

class ScriptInterruptTest : public ScriptFixture {
protected:
    void SetUp() override
    {
        ScriptFixture::SetUp();
        gPendingStop = 0;
        SetScriptStopCheck(TestStop);
        InstallAdminMessageSink(&collected);
    }
    void TearDown() override
    {
        InstallAdminMessageSink(nullptr);
        SetScriptStopCheck(nullptr);
        ScriptFixture::TearDown();
    }

    CollectedMessages collected;
};

// Each loop would run on for good were it not ended; the bounded outer loop
// lets a host that only interrupts the innermost level finish the chunk, so
// that it shows by `reached` instead of hanging the test.
TEST_F(ScriptInterruptTest, PendingStopEndsTheScriptWhateverItCatches)
{
    struct Case {
        const char* name;
        const char* script;
    } cases[] = {
        {"pcall",
         "for i = 1, 300 do pcall(function() while true do end end) end reached = true"},
        {"nested pcall",
         "for i = 1, 30 do pcall(function() for j = 1, 30 do pcall(function() while true do end end) end end) end "
         "reached = true"},
        {"xpcall with a handler",
         "for i = 1, 300 do xpcall(function() while true do end end, function(e) return e end) end reached = true"},
        {"coroutine",
         "for i = 1, 300 do coroutine.resume(coroutine.create(function() while true do end end)) end "
         "reached = true"},
    };
    unsigned stop = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The last case's stop taken: the hook is back to its usual pace.
        gPendingStop = 0;
        Run("reached = nil");
        collected.messages.clear();
        gPendingStop = ++stop;
        gScript.DoString("%s", c.script);
        EXPECT_TRUE(Global("reached").IsNil());
        EXPECT_EQ(collected.CountStartingWith("Script interrupted"), 1);
        // The interruption is no script error.
        EXPECT_TRUE(Alerts().empty());
        // Until the stop is taken, every further script is cut short, unsaid.
        gScript.DoString("reached = nil; for i = 1, 3000 do end reached = true");
        EXPECT_TRUE(Global("reached").IsNil());
        EXPECT_EQ(collected.CountStartingWith("Script interrupted"), 1);
    }
    EXPECT_TRUE(WasScriptInterrupted());
}

// A native call during which the stop is requested, as a stop signal's
// handler does it: the pending stop (a number no other test uses, so that it
// is reported), then the check armed.
int StopArrivesDuringTheCall(lua_State*)
{
    if (gPendingStop == 0) {
        gPendingStop = 100;
        CheckForStopAtNextInstruction();
    }
    return 0;
}

TEST_F(ScriptInterruptTest, StopArmedDuringANativeCallEndsTheScriptAtItsNextInstruction)
{
    gScript.RegisterFunction("SlowCall", StopArrivesDuringTheCall);
    // A few instructions a pass: the usual count hook would let hundreds of
    // further (slow) calls run first.
    gScript.DoString("calls = 0 while true do pcall(SlowCall) calls = calls + 1 end");
    EXPECT_EQ(Global("calls").ToInt(), 0);
    EXPECT_EQ(collected.CountStartingWith("Script interrupted"), 1);
    EXPECT_TRUE(Alerts().empty());
    // Once the stop is taken, scripts run at the usual pace again.
    gPendingStop = 0;
    Run("done = true");
    EXPECT_TRUE(Global("done").ToBool());
}

TEST_F(ScriptInterruptTest, TakenStopLeavesCatchingAndPaceAsBefore)
{
    int countBefore = lua_gethookcount(gScript.GetState());
    gPendingStop = 1;
    gScript.DoString("pcall(function() while true do end end)");
    gPendingStop = 0;
    Run("caught = 0 for i = 1, 1000 do if not pcall(error, 'x') then caught = caught + 1 end end "
        "ok, message = pcall(error, 'plain', 0)");
    EXPECT_EQ(Global("caught").ToInt(), 1000);
    EXPECT_STREQ(Global("message").ToString(), "plain");
    // Back to a check every so many instructions, not every one.
    EXPECT_EQ(lua_gethookcount(gScript.GetState()), countBefore);
    EXPECT_EQ(collected.CountStartingWith("Script interrupted"), 1);
}

} // namespace
