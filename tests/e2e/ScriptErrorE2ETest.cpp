// Runtime errors in the callbacks the engine calls by name: the report the
// administrator reads starts with Lua's message.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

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

// A store into a constant table ends the server; the report says which table
// (by the global that leads to it) and which key, and then gives the stack.
TEST(ScriptErrorE2E, StoreIntoAConstantTableNamesTableAndKey)
{
    struct Case {
        const char* script;
        const char* said;
    } cases[] = {
        {"WORLD.x = 1", "Store into the constant table WORLD, key x"},
        {"Rules = { limits = {} }; table.setconstant(Rules); Rules.limits[3] = 1",
         "Store into the constant table Rules.limits, key 3"},
        {"local hidden = {}; table.setconstant(hidden); hidden.y = 2",
         "Store into the constant table (not reachable from a global), key y"},
    };
    std::vector<std::unique_ptr<ServerProcess>> servers;
    for (const Case& c : cases) {
        servers.push_back(std::make_unique<ServerProcess>());
        servers.back()->AppendToLoader(c.script);
        servers.back()->Start();
    }
    for (size_t i = 0; i < servers.size(); ++i) {
        const std::string& output = servers[i]->Output();
        SCOPED_TRACE(cases[i].script);
        EXPECT_NE(servers[i]->WaitForExit(), 0) << output;
        const std::string head = std::string("Script Error: ") + cases[i].said;
        const size_t said = output.find(head);
        ASSERT_NE(said, std::string::npos) << output;
        // The line ends there; the stack follows on the next ones.
        EXPECT_TRUE(output[said + head.size()] == '\r' || output[said + head.size()] == '\n') << output;
        EXPECT_NE(output.find("Loader.lua:", said), std::string::npos) << output;
    }
}

} // namespace
