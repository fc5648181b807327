// Scripts that never return, catch their interruption, hold the thread in a
// native call or eat all memory: a stop still ends the server (in order where
// the script can be interrupted), and running out of memory ends it with a
// word why.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <string>
#include <termios.h>

#include "ServerProcess.h"

namespace {

// Console commands that send a script into an endless loop, in the command's
// own action or in every later step, and a word when the game closes.
const char* const RunawayHooks = R"(
local tick = Game_Tick
function Game_Tick(delta)
    tick(delta)
    if spinInTick then io.stderr:write("SPIN STARTS\n") while true do end end
end
local onCommand = Hud_OnConsoleCommand
function Hud_OnConsoleCommand(text)
    if text == "spin" then io.stderr:write("SPIN STARTS\n") while true do end end
    if text == "spintick" then spinInTick = true end
    if text == "hog" then local s = "x" while true do s = s .. s end end
    onCommand(text)
end
local close = Game.Close
function Game:Close()
    close(self)
    DSConsole_AddWarning("GAME CLOSED")
end
)";

TEST(RunawayScriptE2E, StopInterruptsAScriptThatNeverReturns)
{
    struct Case {
        const char* command;
        int signal;
    } cases[] = {
        {"spin", SIGTERM},
        {"spintick", SIGINT},
        {"spin", SIGHUP},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.command) + " " + strsignal(c.signal));
        ServerProcess server;
        server.AppendToLoader(RunawayHooks);
        server.Start();
        ASSERT_TRUE(server.WaitForOutput("Map DM_Sacred (")) << server.Output();
        server.Type(std::string(c.command) + "\r");
        // Printed straight to the terminal: the console draws nothing more.
        ASSERT_TRUE(server.WaitForOutput("SPIN STARTS")) << server.Output();
        // The loop holds the only thread: the console answers nothing.
        server.Type("status\r");
        EXPECT_FALSE(server.WaitForOutput("Map: DM_Sacred  Mode:", 500));

        server.RemoveFile("Bin/config.ini");
        server.Signal(c.signal);
        ASSERT_EQ(server.WaitForExit(5000), 0) << server.Output();
        // Ended as quit does: the settings saved, the game closed.
        EXPECT_TRUE(server.FileExists("Bin/config.ini"));
        std::string after = server.OutputAfterConsole();
        EXPECT_NE(after.find("GAME CLOSED"), std::string::npos) << after;
        // The warning names where the script was stopped.
        size_t warning = after.find("Script interrupted at ");
        ASSERT_NE(warning, std::string::npos) << after;
        EXPECT_LT(after.find("Loader.lua", warning), after.find('\n', warning)) << after;
        EXPECT_EQ(after.find("Script Error"), std::string::npos) << after;
    }
}

// Endless loops that catch every error, or call a slow native function
// over and over, started by a console command or run in every later step;
// and scripts that hold the only thread where the
// interruption cannot reach them: a native call that takes for ever (a
// pattern that backtracks without end), and a message handler (it runs with
// the interruption already under way) that loops.
const char* const CatchingHooks = R"(
local spinners = {
    catchspin = function()
        while true do pcall(function() while true do pcall(function() while true do end end) end end) end
    end,
    xcatchspin = function()
        while true do xpcall(function() while true do end end, function(e) return e end) end
    end,
    -- Slow native calls with a few instructions between them: a tenth to a
    -- quarter of a second each here, so that the stop, which waits for the
    -- call under way, stays well within its 3 s on a machine several times
    -- slower, while the hundred-odd calls between two of the usual
    -- instruction-count checks take far longer than that.
    slowspin = function() while true do pcall(string.rep, "x", 1e7) end end,
}
local holders = {
    nativehold = function() string.find(string.rep("a", 30000), string.rep("a-", 12) .. "b") end,
    handlerhold = function() xpcall(function() while true do end end, function(e) while true do end end) end,
}
local tick = Game_Tick
function Game_Tick(delta)
    tick(delta)
    if spinInTick then io.stderr:write("SPIN STARTS\n") spinInTick() end
end
local onCommand = Hud_OnConsoleCommand
function Hud_OnConsoleCommand(text)
    local spinner = spinners[text] or spinners[string.gsub(text, "tick$", "")]
    if spinners[text] then io.stderr:write("SPIN STARTS\n") spinner() end
    if spinner then spinInTick = spinner end
    if text == "savehold" then Cfg.Save = function() while true do end end text = "nativehold" end
    if text == "undrawnsavehold" then
        -- The stop's own save holds, once: the copy of the process that
        -- ends the server then saves. The lines are never drawn.
        local save, saves = Cfg.Save, 0
        Cfg.Save = function(self)
            saves = saves + 1
            if saves == 1 then while true do end end
            return save(self)
        end
        for i = 1, 10 do MsgBox("UNDRAWN " .. i) end
        io.stderr:write("SPIN STARTS\n")
        while true do end
    end
    if holders[text] then io.stderr:write("HOLD STARTS\n") holders[text]() end
    onCommand(text)
end
local close = Game.Close
function Game:Close()
    close(self)
    DSConsole_AddWarning("GAME CLOSED")
end
)";

// Starts the server with the hooks and has it run the command until the
// command's marker shows; the settings file is then removed, so that a save
// shows.
::testing::AssertionResult StartRunning(ServerProcess& server, const std::string& command, const char* marker)
{
    server.AppendToLoader(CatchingHooks);
    server.Start();
    if (!server.WaitForOutput("Map DM_Sacred ("))
        return ::testing::AssertionFailure() << "no map: " << server.Output();
    server.Type(command + "\r");
    if (!server.WaitForOutput(marker))
        return ::testing::AssertionFailure() << "no " << marker << ": " << server.Output();
    server.RemoveFile("Bin/config.ini");
    return ::testing::AssertionSuccess();
}

// The marker of a hold is written a few instructions before the call that
// holds; a stop that lands on those instructions interrupts the script in
// order, before any hold. The hold lasts for ever once it began, so waiting
// a second lets it begin on any machine and changes nothing after.
void LetTheHoldBegin(ServerProcess& server)
{
    server.WaitForOutput("\x01never", 1000);
}

// What a forced end says, followed by how the settings fared.
const std::string HeldEndText =
    "A script held the server 3 s after the stop request: the server ends without closing the game";

// The shell's line modes and flow control are back.
bool TerminalGivenBack(const ServerProcess& server)
{
    termios modes = server.TerminalModes();
    return (modes.c_lflag & ICANON) && (modes.c_lflag & ECHO) && (modes.c_iflag & IXON);
}

int CountOf(const std::string& text, const std::string& part)
{
    int count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++count;
    return count;
}

TEST(RunawayScriptE2E, StopEndsAScriptThatCatchesItsInterruption)
{
    struct Case {
        const char* command;
        int signal;
    } cases[] = {
        {"catchspin", SIGTERM},     {"catchspin", SIGINT},   {"catchspin", SIGHUP},
        {"catchspintick", SIGTERM}, {"xcatchspin", SIGINT}, {"xcatchspintick", SIGHUP},
        {"slowspin", SIGTERM},      {"slowspintick", SIGINT},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.command) + " " + strsignal(c.signal));
        ServerProcess server;
        ASSERT_TRUE(StartRunning(server, c.command, "SPIN STARTS"));
        const auto signalled = std::chrono::steady_clock::now();
        server.Signal(c.signal);
        // Ended in order (status 0), not by the deadline for a script that
        // cannot be interrupted (status 1, 3 s after the signal): the wait
        // runs well past that deadline, so a slow or busy machine tells the
        // two apart as well as a fast one.
        int status = server.WaitForExit(15000);
        const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() -
                                                                                signalled);
        std::printf("[ %s %s ] ended with status %d %lld ms after the signal\n", c.command, strsignal(c.signal),
                    status, static_cast<long long>(took.count()));
        EXPECT_EQ(status, 0) << server.Output().substr(0, 4000);
        if (status != 0)
            continue;
        EXPECT_TRUE(server.FileExists("Bin/config.ini"));
        std::string after = server.OutputAfterConsole();
        EXPECT_NE(after.find("GAME CLOSED"), std::string::npos) << after;
        // Said once, however often the script caught it.
        EXPECT_EQ(CountOf(after, "Script interrupted at "), 1) << after.substr(0, 4000);
        EXPECT_LE(CountOf(server.Output(), "Script interrupted"), 2);
        EXPECT_EQ(after.find("Script Error"), std::string::npos) << after;
        EXPECT_EQ(after.find(HeldEndText), std::string::npos) << after;
    }
}

TEST(RunawayScriptE2E, ScriptHoldingTheStopBeyondReachIsEndedAfterTheDeadline)
{
    struct Case {
        const char* command;
        int signal;
    } cases[] = {
        {"nativehold", SIGTERM},
        {"handlerhold", SIGINT},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.command) + " " + strsignal(c.signal));
        ServerProcess server;
        ASSERT_TRUE(StartRunning(server, c.command, "HOLD STARTS"));
        LetTheHoldBegin(server);
        server.Signal(c.signal);
        // The hold is real: no orderly end comes.
        EXPECT_EQ(server.WaitForExit(1500), -1) << server.Output();
        // A few seconds on, the server ends anyway, as a failure, saying so,
        // with the settings saved and the terminal given back.
        int status = server.WaitForExit(8000);
        EXPECT_EQ(status, 1) << server.Output();
        if (status != 1)
            continue;
        EXPECT_TRUE(server.FileExists("Bin/config.ini"));
        std::string after = server.OutputAfterConsole();
        EXPECT_NE(after.find(HeldEndText + ".\r\n"), std::string::npos) << server.Output();
        EXPECT_TRUE(TerminalGivenBack(server));
    }
}

// The settings' save holds too: the server still ends, saying they were
// not saved, and gives the terminal back.
TEST(RunawayScriptE2E, HeldServerWhoseSaveHangsEndsSayingTheSettingsWereNotSaved)
{
    ServerProcess server;
    ASSERT_TRUE(StartRunning(server, "savehold", "HOLD STARTS"));
    LetTheHoldBegin(server);
    server.Signal(SIGHUP);
    ASSERT_EQ(server.WaitForExit(12000), 1) << server.Output();
    EXPECT_FALSE(server.FileExists("Bin/config.ini"));
    std::string after = server.OutputAfterConsole();
    EXPECT_NE(after.find(HeldEndText + "; the settings could not be saved."), std::string::npos) << server.Output();
    EXPECT_TRUE(TerminalGivenBack(server));
}

// Lines the console never drew before a stop whose save holds: the end
// after the deadline says them on the terminal it gives back.
TEST(RunawayScriptE2E, HeldSaveStillSaysTheLinesTheConsoleNeverDrew)
{
    ServerProcess server;
    ASSERT_TRUE(StartRunning(server, "undrawnsavehold", "SPIN STARTS"));
    server.Signal(SIGTERM);
    ASSERT_EQ(server.WaitForExit(15000), 1) << server.Output();
    EXPECT_TRUE(server.FileExists("Bin/config.ini"));
    std::string after = server.OutputAfterConsole();
    EXPECT_NE(after.find(HeldEndText + ".\r\n"), std::string::npos) << server.Output();
    EXPECT_NE(after.find("Script Message: UNDRAWN 1\r\n"), std::string::npos) << after;
    EXPECT_NE(after.find("Script Message: UNDRAWN 10\r\n"), std::string::npos) << after;
}

TEST(RunawayScriptE2E, ScriptOutOfMemoryEndsTheServerSayingSo)
{
    ServerProcess server;
    server.AppendToLoader(RunawayHooks);
    server.Start();
    ASSERT_TRUE(server.WaitForOutput("Map DM_Sacred (")) << server.Output();
    server.Type("hog\r");
    EXPECT_EQ(server.WaitForExit(20000), 1) << server.Output();
    std::string after = server.OutputAfterConsole();
    EXPECT_NE(after.find("Script Error: not enough memory"), std::string::npos) << after;
}

} // namespace
