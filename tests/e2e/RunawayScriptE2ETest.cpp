// Scripts that never return or eat all memory: a stop still ends the server
// in order, and running out of memory ends it with a word why.
#include <gtest/gtest.h>

#include <csignal>
#include <cstring>
#include <string>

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
