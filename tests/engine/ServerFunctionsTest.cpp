/*
 * Tests the script globals the server registers against a real script state and console. Each test
 * makes a fresh state, registers the server functions into it, and closes both again in TearDown.
 * Eval sends an expression through tostring into the global RESULT and reads it back, so every
 * result is compared as text. A script error and Exit end the process, so those two cases run as
 * death tests.
 */
#include <gtest/gtest.h>

#include <string>

#include "engine/DSConsole.h"
#include "engine/ServerProgram.h"
#include "script/Script.h"

namespace {

// The server's script globals in a real state, with the console kept off the
// terminal.
class ServerFunctions : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The state is created first so that RegisterServerFunctions has a state to put its
        // globals into.
        ASSERT_TRUE(gScript.Init());
        RegisterServerFunctions();
        gConsole.Shutdown();
    }
    void TearDown() override
    {
        gConsole.Shutdown();
        gScript.Close();
    }
    std::string Eval(const char* expression)
    {
        // The expression is pasted into the script text, so it must be a valid Lua expression.
        // tostring turns a nil global into the text "nil", which the second check of
        // EnteredCommandGoesToTheScripts relies on.
        gScript.DoString("RESULT = tostring(%s)", expression);
        return gScript.GetGlobals().GetField("RESULT").ToString();
    }
    std::string LastLine() const
    {
        int count = gConsole.lines.Count();
        // An empty console gives an empty string instead of reading At(-1).
        return count ? gConsole.lines.At(count - 1).c_str() : "";
    }
};

TEST_F(ServerFunctions, ConsoleGlobalsReachTheConsole)
{
    gScript.DoString("DSConsole_AddMessage(\"#1Hello #2world\")");
    // The marks "#1" and "#2" are dropped from the stored line, and the line is given the echo
    // colour.
    EXPECT_EQ(LastLine(), "Hello world");
    EXPECT_EQ(gConsole.lineColours.At(gConsole.lineColours.Count() - 1), ConsoleEditor::EchoColour);

    gScript.DoString("DSConsole_SetCurrText(\"status\")");
    EXPECT_STREQ(gConsole.input.c_str(), "status");
    // The cursor ends after the six characters of "status".
    EXPECT_EQ(gConsole.cursor, 6);
}

TEST_F(ServerFunctions, EnteredCommandGoesToTheScripts)
{
    gScript.DoString("function Hud_OnConsoleCommand(text) RECEIVED = text end");
    // Each character is typed with an 80 by 24 screen size. The script receives the line once
    // Enter has been pressed and ProcessCommand has run.
    for (char c : std::string("say hi"))
        gConsole.HandleKey(c, 80, 24);
    gConsole.HandleKey(ConsoleEditor::KeyEnter, 80, 24);
    gConsole.ProcessCommand();
    EXPECT_EQ(Eval("RECEIVED"), "say hi");
    // Sent once only.
    gScript.DoString("RECEIVED = nil");
    gConsole.ProcessCommand();
    EXPECT_EQ(Eval("RECEIVED"), "nil");
}

TEST_F(ServerFunctions, MessagesVersionAndEditorLibrary)
{
    testing::internal::CaptureStdout();
    gScript.DoString("MsgBox(\"x\")");
    // MsgBox prints to standard output with a "Script Message: " prefix and a newline.
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Script Message: x\n");
    EXPECT_EQ(Eval("GetDuskhammerVersionString()"), "1.4");
    EXPECT_EQ(Eval("table.isconstant(EDITOR)"), "true");
    EXPECT_EQ(Eval("type(EDITOR.OnMsg)"), "function");
}

TEST_F(ServerFunctions, DoFileOfAMissingFileIsSilentWhenAsked)
{
    testing::internal::CaptureStderr();
    // A second argument of false means a missing file writes nothing to standard error.
    gScript.DoString("DoFile(\"../nowhere/none.lua\", false)");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

TEST_F(ServerFunctions, ScriptErrorEndsTheProcessWithAFailure)
{
    EXPECT_EXIT(gScript.DoString("error(\"broken\")"), testing::ExitedWithCode(1), "");
}

TEST_F(ServerFunctions, ExitEndsTheProcessCleanly)
{
    EXPECT_EXIT(gScript.DoString("Exit()"), testing::ExitedWithCode(0), "");
}

} // namespace
