// The server's wall clock is stepped (as `date -s` or a time daemon would)
// while clients walk in the demo: every time-out runs on the monotonic clock,
// so no one is dropped and the game goes on, a minute forward or back.

#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "DemoServerFixture.h"
#include "TickSchedule.h"
#include "net/channel/NetPeer.h"
#include "net/channel/PlayerInput.h"

namespace {


constexpr uint32_t kForward = 2;
constexpr uint32_t kBack = 4;
constexpr int kClients = 4;

// Each reading of the wall clock through os.time, on the console.
const char* const WallClockCommand = R"(
function ConsoleActions.wallclock()
    wallClockReadings = (wallClockReadings or 0) + 1
    DSConsole_AddWarning("WALL CLOCK " .. wallClockReadings .. " " .. os.time() .. " END")
end
)";

class WallClockStepE2E : public DemoServerFixture {
protected:
    void SetUp() override
    {
        offsetFile = server.Root() + "-wall-clock-offset";
        SetOffsetMs(0);
        // By name, from its folder: the loader splits LD_PRELOAD at blanks,
        // and the build may lie below a folder whose name has one.
        const std::filesystem::path library(WALL_CLOCK_STEP_LIBRARY);
        server.SetEnvironment("LD_LIBRARY_PATH", library.parent_path().string());
        server.SetEnvironment("LD_PRELOAD", library.filename().string());
        server.SetEnvironment("WALL_CLOCK_STEP_FILE", offsetFile);
        // The preloaded library comes before the sanitizer's runtime.
        const char* asan = getenv("ASAN_OPTIONS");
        server.SetEnvironment("ASAN_OPTIONS",
                              std::string(asan && *asan ? asan : "") + ":verify_asan_link_order=0");
    }

    void TearDown() override
    {
        DemoServerFixture::TearDown();
        std::remove(offsetFile.c_str());
    }

    // The wall clock as the server reads it: the offset from the true one.
    void SetOffsetMs(int64_t offset)
    {
        // Rewritten in place: the server has it mapped.
        std::fstream file(offsetFile, std::ios::in | std::ios::out | std::ios::binary);
        if (!file.is_open())
            file.open(offsetFile, std::ios::out | std::ios::binary);
        char bytes[8];
        for (int i = 0; i < 8; ++i)
            bytes[i] = static_cast<char>(static_cast<uint64_t>(offset) >> (8 * i));
        file.write(bytes, 8);
    }

    // os.time() as the server's scripts read it, in seconds.
    long long ServerWallClock()
    {
        const std::string head = "WALL CLOCK " + std::to_string(++readings) + " ";
        server.Type("wallclock\r");
        if (!WaitFor(head))
            return -1;
        const std::string& text = server.Output();
        return std::atoll(text.c_str() + text.find(head) + head.size());
    }

    // Every client walks (or stands, without actions) at 30 client frames a
    // second for the time (see TickSchedule).
    void Walk(int ms, uint32_t actions)
    {
        PlayerInput input;
        input.milliseconds = 33;
        input.actions = actions;
        TickSchedule schedule(30);
        while (schedule.ElapsedUs() < ms * 1000LL) {
            for (long due = schedule.TakeDue(); due > 0; --due) {
                for (auto& c : clients)
                    c->Tick(input);
            }
            server.WaitForOutput("\x01never", 5);
        }
    }

    std::vector<uint32_t> WorldFrames() const
    {
        std::vector<uint32_t> frames;
        for (const auto& c : clients)
            frames.push_back(c->GetPeer()->totals.framesReceived);
        return frames;
    }

    // After the step, every player is still in the game, gets its world
    // frames and walks on (the way given, so that the walks of one test
    // stay clear of the walls).
    void ExpectEveryoneWalksOn(const char* step, uint32_t actions)
    {
        std::vector<Vector3> before(clients.size());
        for (size_t i = 0; i < clients.size(); ++i)
            ASSERT_TRUE(PlayerPosition(clients[i]->clientId, before[i])) << server.Output();
        const std::vector<uint32_t> framesBefore = WorldFrames();
        Walk(3000, actions);
        const std::vector<uint32_t> framesAfter = WorldFrames();
        for (size_t i = 0; i < clients.size(); ++i) {
            SCOPED_TRACE("client " + std::to_string(clients[i]->clientId));
            Vector3 after;
            ASSERT_TRUE(PlayerPosition(clients[i]->clientId, after)) << server.Output();
            const float moved = std::hypot(after.x - before[i].x, after.z - before[i].z);
            std::printf("after %s: client %d got %u world frames in 3 s and walked %.2f\n", step,
                        clients[i]->clientId, framesAfter[i] - framesBefore[i], moved);
            EXPECT_GE(framesAfter[i] - framesBefore[i], 10u);
            EXPECT_GT(moved, 1.0f);
            EXPECT_FALSE(clients[i]->closedByServer);
            const std::string left = "Player " + std::to_string(clients[i]->clientId) + " left";
            EXPECT_EQ(server.Output().find(left), std::string::npos) << server.Output();
        }
    }

    std::string offsetFile;
    int readings = 0;
};

} // namespace

TEST_F(WallClockStepE2E, PlayersStayAndWalkOnWhenTheWallClockStepsAMinuteEitherWay)
{
    StartDemo(WallClockCommand);
    for (int i = 0; i < kClients; ++i)
        Join();
    Walk(1000, 0);
    const long long start = ServerWallClock();
    ASSERT_GT(start, 0) << server.Output();

    struct Step {
        const char* name;
        int64_t offsetMs;
        uint32_t walk;
    } steps[] = {
        {"a step of +60 s", 60000, kForward},
        {"a step of -60 s", 0, kBack},
        {"a second step of -60 s", -60000, kForward},
    };
    int64_t offset = 0;
    for (const Step& s : steps) {
        SCOPED_TRACE(s.name);
        const long long wallBefore = ServerWallClock();
        SetOffsetMs(s.offsetMs);
        const long long wallAfter = ServerWallClock();
        // The step is real: the server's own date moved by it.
        EXPECT_NEAR(static_cast<double>(wallAfter - wallBefore), (s.offsetMs - offset) / 1000.0, 5.0);
        offset = s.offsetMs;
        ASSERT_NO_FATAL_FAILURE(ExpectEveryoneWalksOn(s.name, s.walk));
    }
}
