// Output that nobody takes, wherever it goes (a terminal the server may not
// open anew, a pipe, a terminal that hangs up), neither stops the game nor
// holds up a stop: the stop saves the settings, closes the game and ends
// the process with status 0 within a short bound.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <pwd.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <ostream>
#include <string>
#include <thread>

#include "ConsoleFloodScripts.h"
#include "FixtureScripts.h"
#include "ServerProcess.h"
#include "TestClient.h"

namespace {

using Clock = std::chrono::steady_clock;

// From a stop (or hang-up) to the end: the final output's own bound (2 s)
// and the stop's work, with room for a machine three times slower.
const long long StopBoundMs = 5000;

long long MsSince(Clock::time_point start)
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
}

// What every stop here must have done: saved the settings (the test removed
// them before) and closed the game.
void ExpectCleanStop(const ServerProcess& server, int status, long long stopMs)
{
    EXPECT_EQ(status, 0);
    EXPECT_LE(stopMs, StopBoundMs);
    EXPECT_TRUE(server.FileExists("Bin/config.ini")) << "settings not saved";
    EXPECT_TRUE(server.FileExists("Bin/closed")) << "Game:Close not run";
}

// Stops the server with SIGTERM, its output never read again, and checks
// the stop (the output is named in what is printed).
void ExpectCleanStopUnread(ServerProcess& server, const char* output)
{
    server.RemoveFile("Bin/config.ini");
    server.Signal(SIGTERM);
    const auto signalled = Clock::now();
    // Well past the stop's bound and the deadline for a script that holds it.
    const int status = server.WaitForExitUnread(20000);
    const long long stopMs = MsSince(signalled);
    std::printf("Signal to exit, %s never read again: %lld ms, status %d\n", output, stopMs, status);
    ExpectCleanStop(server, status, stopMs);
}

// The file "running" at the game's first tick: the level runs.
const char* const LevelRunsMarker = R"(
local tick = Game_Tick
function Game_Tick(delta)
    tick(delta)
    if not levelRunsMarked then
        levelRunsMarked = true
        local marker = io.open("running", "w")
        marker:close()
    end
end
)";

// Ways a server ends up unable to open its terminal anew: its writes go
// through the descriptors it was given, which wait while nothing reads.
enum class Unreopenable { RefusedByLibrary, OtherUser };

void PrintTo(Unreopenable way, std::ostream* out)
{
    *out << (way == Unreopenable::OtherUser ? "run as another account" : "reopen refused by a library");
}

class UnreopenableTerminalE2E : public ::testing::TestWithParam<Unreopenable> {};

TEST_P(UnreopenableTerminalE2E, FloodedUnreadConsoleStopsNeitherGameNorStop)
{
    ServerProcess server;
    if (GetParam() == Unreopenable::OtherUser) {
        // An account that does not own the terminal the test made.
        if (geteuid() != 0)
            GTEST_SKIP() << "runs the server as another account, which takes a test run by root";
        const passwd* nobody = getpwnam("nobody");
        if (!nobody)
            GTEST_SKIP() << "no account \"nobody\" on this machine";
        server.RunAs(nobody->pw_uid, nobody->pw_gid);
    } else {
        server.Preload(REFUSE_REOPEN_LIBRARY);
    }
    server.WriteConfig("MaxPlayers = 8\n");
    server.AppendToLoader(std::string(FloodCommand) + CloseMarker);
    server.Start({"+interface", "127.0.0.1"});
    ASSERT_TRUE(server.WaitForOutput("Map DM_Sacred (")) << server.Output();

    // Nothing reads the terminal from here on.
    server.Type("flood\r");
    server.Type("flood\r");
    const auto joining = Clock::now();
    TestClient client(NetAddress(htonl(INADDR_LOOPBACK), static_cast<uint16_t>(server.Port())));
    const bool accepted = client.Handshake("nv2", "", "", 20000);
    EXPECT_TRUE(accepted) << "handshake: " << client.lastError;
    bool playing = false;
    if (accepted) {
        client.Open();
        playing = client.WaitForPlaying(20000);
    }
    std::printf("A client, the console flooded and unread: %s after %lld ms\n",
                playing ? "plays" : accepted ? "accepted, never plays" : "never accepted", MsSince(joining));
    EXPECT_TRUE(playing);

    ExpectCleanStopUnread(server, "the terminal");
}

INSTANTIATE_TEST_SUITE_P(Ways, UnreopenableTerminalE2E,
                         ::testing::Values(Unreopenable::RefusedByLibrary, Unreopenable::OtherUser),
                         [](const ::testing::TestParamInfo<Unreopenable>& info) {
                             return info.param == Unreopenable::OtherUser ? "OtherUser" : "RefusedByLibrary";
                         });

// Standard streams pipes, as a service manager or a redirection sets them
// up, the output one unread: its 64 KiB fill with the flood.
TEST(StopOutputE2E, StopEndsWithItsOutputAPipeNobodyReads)
{
    ServerProcess server;
    server.UsePipes();
    server.AppendToLoader(std::string(FloodCommand) + CloseMarker + LevelRunsMarker);
    server.Start({"+interface", "127.0.0.1"});
    ASSERT_TRUE(FileAppears(server, "Bin/running", 30000)) << "the level never ran";

    server.Type("flood\r");
    ASSERT_TRUE(FileAppears(server, "Bin/flooding", 15000)) << "the console took no command from its input pipe";
    // Time for the flood to fill the pipe, or to be dropped.
    std::this_thread::sleep_for(std::chrono::milliseconds(1000));

    ExpectCleanStopUnread(server, "the output pipe");
    // Status 0 already rules out the forced end, which ends with 1. Its claim
    // would reach the output only where the pipe still had room; read after
    // the end, it is not there either.
    EXPECT_EQ(server.Output().find("A script held the server"), std::string::npos) << OutputTail(server.Output());
}

// A remote session that drops with console output held for its terminal:
// the hang-up stops the server (its terminal's signal), and what cannot be
// said on a hung-up terminal is given up at once, not tried again until a
// deadline.
TEST(StopOutputE2E, HungUpTerminalEndsTheServerPromptlyWithoutSpinning)
{
    ServerProcess server;
    // The processor time counted is the server's: the sanitizer's leak check
    // at exit takes from 0.1 to 0.5 s of its own, as it pleases.
    server.AddSanitizerOption("detect_leaks=0");
    server.AppendToLoader(std::string(FloodCommand) + CloseMarker);
    server.Start({"+interface", "127.0.0.1"});
    ASSERT_TRUE(server.WaitForOutput("Map DM_Sacred (")) << server.Output();

    // Nothing reads the terminal from here on.
    ASSERT_TRUE(FloodAndHoldConsole(server));
    const double cpuBefore = server.CpuSeconds();
    ASSERT_GE(cpuBefore, 0);
    server.HangUp();
    const auto hungUp = Clock::now();
    const int status = server.WaitForExitUnread(20000);
    const long long stopMs = MsSince(hungUp);
    const double cpuAfter = server.CpuSecondsAtExit() - cpuBefore;
    std::printf("Hang-up to exit: %lld ms, status %d, %.3f s of processor time after the hang-up\n", stopMs,
                status, cpuAfter);
    ExpectCleanStop(server, status, stopMs);
    // A stop that waits on nothing takes under 0.1 s of processor time in
    // the sanitizer build; spinning on the hung-up terminal until the final
    // output's deadline takes its 2 s, on any machine.
    EXPECT_LT(cpuAfter, 0.6);
}


// "nativehold" holds the only thread in one native call that takes for ever
// (a pattern that backtracks without end), where no interruption reaches.
const char* const NativeHold = R"(
local onCommand = Hud_OnConsoleCommand
function Hud_OnConsoleCommand(text)
    if text == "nativehold" then
        local marker = io.open("holding", "w")
        marker:close()
        string.find(string.rep("a", 30000), string.rep("a-", 12) .. "b")
    end
    onCommand(text)
end
)";

// A script holds the stop beyond reach while the terminal, which the server
// cannot open anew, takes nothing: the forced end saves the settings before
// it says anything, says it within its own bound, ends as a failure and
// gives the terminal its modes back.
TEST(StopOutputE2E, ForcedEndSavesFirstWhateverTheTerminalDoes)
{
    ServerProcess server;
    server.Preload(REFUSE_REOPEN_LIBRARY);
    server.AppendToLoader(std::string(FloodCommand) + NativeHold);
    server.Start({"+interface", "127.0.0.1"});
    ASSERT_TRUE(server.WaitForOutput("Map DM_Sacred (")) << server.Output();

    // Nothing reads the terminal from here on.
    server.Type("flood\r");
    server.Type("nativehold\r");
    ASSERT_TRUE(FileAppears(server, "Bin/holding", 15000));
    // The hold lasts for ever once it began: a second lets it begin on any
    // machine.
    std::this_thread::sleep_for(std::chrono::milliseconds(1000));
    server.RemoveFile("Bin/config.ini");
    server.Signal(SIGTERM);
    const auto signalled = Clock::now();
    const int status = server.WaitForExitUnread(30000);
    const long long stopMs = MsSince(signalled);
    std::printf("Signal to the forced end, the terminal never read again: %lld ms, status %d\n", stopMs, status);
    EXPECT_EQ(status, 1);
    // The script's 3 s, then the copy's end: its final output's 2 s, with
    // room for a machine three times slower.
    EXPECT_LE(stopMs, 3000 + StopBoundMs);
    EXPECT_TRUE(server.FileExists("Bin/config.ini")) << "settings not saved";
    EXPECT_TRUE((server.TerminalModes().c_iflag & IXON) != 0) << "flow control not given back";
}

} // namespace
