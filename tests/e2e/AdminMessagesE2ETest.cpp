// What the server says to its administrator: written once, on the console
// while it runs, and the warnings again on the terminal it gives back.
#include <arpa/inet.h>
#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <netinet/in.h>
#include <string>
#include <sys/socket.h>
#include <unistd.h>

#include "DemoServerFixture.h"

namespace {

// The output split where the terminal was given back.
struct Screens {
    std::string console;
    std::string after;
};

Screens Split(const ServerProcess& server)
{
    std::string after = server.OutputAfterConsole();
    return {server.Output().substr(0, server.Output().size() - after.size()), after};
}

// The whole line that starts with the text, without its line end.
std::string LineFrom(const std::string& text, const std::string& start)
{
    size_t at = text.find(start);
    if (at == std::string::npos)
        return "";
    size_t end = text.find_first_of("\r\n", at);
    return text.substr(at, end == std::string::npos ? std::string::npos : end - at);
}

// While the console runs a message reaches the terminal once, as a console
// line; after exit only the warnings are said again.
TEST(AdminMessagesE2E, MessageIsWrittenOnceWhileTheConsoleRuns)
{
    struct Case {
        const char* call;
        const char* text;
        size_t afterExit;
    } cases[] = {
        {"MsgBox('HELLO ADMIN')", "Script Message: HELLO ADMIN", 0},
        {"DSConsole_AddWarning('MIND THE GAP')", "MIND THE GAP", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.call);
        ServerProcess server;
        server.AppendToLoader(std::string(R"(
local onCommand = Hud_OnConsoleCommand
function Hud_OnConsoleCommand(text)
    if text == "say" then )") + c.call + R"( return end
    onCommand(text)
end
)");
        server.Start();
        ASSERT_TRUE(server.WaitForOutput("Map DM_Sacred (")) << server.Output();
        server.Type("say\r");
        ASSERT_TRUE(server.WaitForOutput(c.text)) << server.Output();
        // Some redraws later it still stands there once.
        EXPECT_FALSE(server.WaitForOutput("NEVER PRINTED", 1000));
        const std::string console = server.Output();
        EXPECT_EQ(CountOf(console, c.text), 1u) << console;
        server.Type("quit\r");
        EXPECT_EQ(server.WaitForExit(), 0);
        std::string after = server.OutputAfterConsole();
        EXPECT_EQ(CountOf(after, c.text), c.afterExit) << after;
    }
}

TEST(AdminMessagesE2E, WarningShowsOnTheConsoleAndAgainAfterExit)
{
    ServerProcess server;
    server.WriteFile("data/levels/dm_sacred/dm_sacred.mpk", "this is not a level");
    // The console wraps the warning; after exit it stands in one piece.
    server.SetTerminalSize(24, 40);
    server.Start();
    ASSERT_TRUE(server.WaitForOutput("Map DM_Sacred failed")) << server.Output();
    EXPECT_TRUE(server.WaitForOutput("Level file damaged: ")) << server.Output();
    server.Type("quit\r");
    EXPECT_EQ(server.WaitForExit(), 0);

    Screens screens = Split(server);
    std::string warning = LineFrom(screens.after, "Level file damaged: ");
    ASSERT_GT(warning.size(), 39u) << screens.after;
    EXPECT_EQ(CountOf(screens.after, warning), 1u) << screens.after;
}

// A stop whose save fails is a failure: the status says so, and the reason
// stays on the terminal after the console.
TEST(AdminMessagesE2E, FailedSaveAtTheEndIsRepeatedAfterExitAndEndsWithStatus1)
{
    struct Case {
        const char* keys;
        int signal;
    } cases[] = {
        {"quit\r", 0},
        {"", SIGTERM},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.signal ? "signal" : "quit");
        ServerProcess server;
        server.Start();
        ASSERT_TRUE(server.WaitForOutput("Map DM_Sacred (")) << server.Output();
        // The save writes a temporary file first; a directory in its place
        // fails it even for a user who may write anywhere.
        std::filesystem::create_directory(server.Root() + "/Bin/config.ini.tmp");
        if (c.signal)
            server.Signal(c.signal);
        else
            server.Type(c.keys);
        EXPECT_EQ(server.WaitForExit(), 1) << server.Output();
        Screens screens = Split(server);
        EXPECT_EQ(CountOf(screens.after, "Cannot save the settings to config.ini: "), 1u) << server.Output();
    }
}

TEST(AdminMessagesE2E, StartUpWarningsAndTheFailureFollowTheRestoredTerminal)
{
    ServerProcess server;
    // The server's port, taken on every address before the server starts.
    int taken = socket(AF_INET, SOCK_DGRAM, 0);
    ASSERT_GE(taken, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_ANY);
    address.sin_port = htons(static_cast<uint16_t>(server.Port()));
    ASSERT_EQ(bind(taken, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    server.WriteConfig("this line is no setting\n");
    server.Start();
    EXPECT_NE(server.WaitForExit(), 0);
    close(taken);

    Screens screens = Split(server);
    size_t warning = screens.after.find("Cannot read line 1 of config.ini");
    size_t failure = screens.after.find("Server initialization failed!");
    EXPECT_NE(warning, std::string::npos) << server.Output();
    EXPECT_NE(failure, std::string::npos) << server.Output();
}

TEST(AdminMessagesE2E, NonFiniteNumbersShowAsAProblemNotAsAPosition)
{
    ServerProcess server;
    // Positions as the demo scripts print them, one line per case.
    server.AppendToLoader(R"(
local onCommand = Hud_OnConsoleCommand
function Hud_OnConsoleCommand(text)
    if text == "show" then
        local nan, inf = 0/0, math.huge
        local cases = { {"A", nan, nan, nan}, {"B", 1, -inf, 2}, {"C", inf, 0, 0}, {"D", 1.5, 2, 3} }
        for _, c in ipairs(cases) do
            DSConsole_AddMessage(string.format("Crate %s at %.2f,%.2f,%.2f", c[1], c[2], c[3], c[4]))
        end
        DSConsole_AddMessage("info: nancy and infix are words")
        DSConsole_AddMessage("SHOWN")
    else
        onCommand(text)
    end
end
)");
    server.SetTerminalSize(24, 120);
    server.Start();
    ASSERT_TRUE(server.WaitForOutput("Map DM_Sacred (")) << server.Output();
    server.Type("show\r");
    ASSERT_TRUE(server.WaitForOutput("SHOWN")) << server.Output();
    const std::string& output = server.Output();
    const char* const Mark = "  <- INVALID: not a finite number";
    for (const char* line : {"Crate A at ", "Crate B at 1.00,-inf,2.00", "Crate C at inf,0.00,0.00"}) {
        std::string shown = LineFrom(output, line);
        EXPECT_NE(shown.find(Mark), std::string::npos) << line << "\n" << output;
    }
    EXPECT_NE(LineFrom(output, "Crate A at ").find("nan,"), std::string::npos) << output;
    EXPECT_EQ(LineFrom(output, "Crate D at 1.50,2.00,3.00").find(Mark), std::string::npos) << output;
    EXPECT_EQ(LineFrom(output, "info: nancy and infix are words").find(Mark), std::string::npos) << output;
    server.Type("quit\r");
    EXPECT_EQ(server.WaitForExit(), 0);
}

} // namespace
