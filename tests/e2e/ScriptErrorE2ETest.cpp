// Runtime errors in the callbacks the engine calls by name: the report the
// administrator reads starts with Lua's message.
#include <gtest/gtest.h>

#include <string>

#include "ServerProcess.h"

namespace {

TEST(ScriptErrorE2E, CallbackErrorReportLeadsWithTheMessage)
{
    struct Case {
        const char* callback;
        const char* keys;
    } cases[] = {
        {"function Game_Tick(delta) local x = nil; x.y = 1 end", ""},
        {"function Hud_OnConsoleCommand(text) local x = nil; x.y = 1 end", "status\r"},
    };
    for (const Case& c : cases) {
        ServerProcess server;
        server.AppendToLoader(c.callback);
        server.Start();
        if (*c.keys) {
            ASSERT_TRUE(server.WaitForOutput("Map DM_Sacred")) << server.Output();
            server.Type(c.keys);
        }
        EXPECT_NE(server.WaitForExit(), 0) << server.Output();
        const std::string& output = server.Output();
        size_t report = output.find("Script Error: ");
        ASSERT_NE(report, std::string::npos) << output;
        // The message on the report's first line, then the stack, which
        // names the erring callback's chunk.
        size_t message = output.find("attempt to index local 'x' (a nil value)", report);
        ASSERT_NE(message, std::string::npos) << output;
        EXPECT_GT(output.find('\n', report), message) << output;
        EXPECT_NE(output.find("Loader.lua:", message), std::string::npos) << output;
    }
}

} // namespace
