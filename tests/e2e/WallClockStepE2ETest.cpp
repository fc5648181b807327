// The server's wall clock is stepped (as `date -s` or a time daemon would)
// while clients walk in the demo: every time-out runs on the monotonic clock,
// so no one is dropped and the game goes on, a minute forward or back.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <string>

#include "ClockStepFixture.h"

namespace {

constexpr uint32_t kForward = 2;
constexpr uint32_t kBack = 4;
constexpr int kClients = 4;

class WallClockStepE2E : public ClockStepFixture {
protected:
    // os.time() as the server's scripts read it, in seconds; -1 when the
    // reading never came.
    long long ServerWallClock()
    {
        const std::string value = ConsoleReading("wallclock");
        return value.empty() ? -1 : std::atoll(value.c_str());
    }
};

} // namespace

TEST_F(WallClockStepE2E, PlayersStayAndWalkOnWhenTheWallClockStepsAMinuteEitherWay)
{
    StartDemo(ConsoleReadingAction("wallclock", "os.time()"));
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
        SetWallOffsetMs(s.offsetMs);
        const long long wallAfter = ServerWallClock();
        // The step is real: the server's own date moved by it.
        EXPECT_NEAR(static_cast<double>(wallAfter - wallBefore), (s.offsetMs - offset) / 1000.0, 5.0);
        offset = s.offsetMs;
        ASSERT_NO_FATAL_FAILURE(ExpectEveryoneWalksOn(s.name, s.walk));
    }
}
