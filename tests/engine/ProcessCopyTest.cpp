// Work run in a copy of the process: its result comes back; a copy that
// crashes or hangs is reported and never outlives the wait.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <sys/wait.h>
#include <unistd.h>

#include "engine/ProcessCopy.h"

namespace {

int gTouched = 0;

int TouchAndReturnSeven()
{
    // Only the copy's memory changes.
    gTouched = 1;
    return 7;
}

int Crash()
{
    abort();
}

int Hang()
{
    for (;;)
        pause();
}

TEST(ProcessCopy, ReportsTheCopysResultOrItsFailure)
{
    // The copies that end by themselves get far longer than they need, so
    // a busy machine does not turn their result into a time-out.
    struct Case {
        const char* name;
        int (*work)();
        int timeoutMs;
        int expected;
    } cases[] = {
        {"result", TouchAndReturnSeven, 5000, 7},
        {"crash", Crash, 5000, -1},
        {"hang", Hang, 300, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto start = std::chrono::steady_clock::now();
        EXPECT_EQ(RunInProcessCopy(c.work, c.timeoutMs), c.expected);
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
        // Nothing left behind: no copy running on, none unreaped.
        EXPECT_EQ(waitpid(-1, nullptr, WNOHANG), -1);
    }
    EXPECT_EQ(gTouched, 0);
}

} // namespace
