// Writes that never wait past their bound: on a blocking description that
// cannot be opened anew (another user's terminal or pipe), on a terminal
// nobody reads, on one that hung up, and in a copy of the process.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <pty.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>

#include "engine/BoundedOutput.h"
#include "engine/BoundedWrite.h"

namespace {

using Clock = std::chrono::steady_clock;

// Past this a write is taken as one that waits without a bound: the reader
// then comes back, so a faulty write ends and the test can fail.
const int HangMs = 10000;

std::string Pattern(size_t size)
{
    std::string text(size, '\0');
    for (size_t i = 0; i < size; ++i)
        text[i] = static_cast<char>('a' + (i * 7 + i / 4096) % 26);
    return text;
}

// Reads the descriptor (made non-blocking) until nothing more is there.
std::string ReadWhatIsThere(int descriptor)
{
    fcntl(descriptor, F_SETFL, fcntl(descriptor, F_GETFL) | O_NONBLOCK);
    std::string text;
    char buffer[65536];
    for (ssize_t n; (n = read(descriptor, buffer, sizeof buffer)) > 0;)
        text.append(buffer, static_cast<size_t>(n));
    return text;
}

// Runs the write; should it still wait after HangMs, reads the descriptor
// so that it returns. The milliseconds it took.
template <typename Write>
long long TimedAgainstAHang(int readEnd, Write write, std::string* readMeanwhile)
{
    std::mutex lock;
    std::condition_variable done;
    bool finished = false;
    std::thread rescue([&] {
        std::unique_lock<std::mutex> held(lock);
        if (!done.wait_for(held, std::chrono::milliseconds(HangMs), [&] { return finished; }))
            *readMeanwhile = ReadWhatIsThere(readEnd);
    });
    const auto start = Clock::now();
    write();
    const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
    {
        std::lock_guard<std::mutex> held(lock);
        finished = true;
    }
    done.notify_one();
    rescue.join();
    return took;
}

struct Stalled {
    const char* name;
    // Makes the pair: the end written to (blocking, as a shell hands it
    // over) and the end nobody reads.
    bool (*make)(int* writeEnd, int* readEnd);
};

bool MakePipe(int* writeEnd, int* readEnd)
{
    int ends[2];
    if (pipe(ends) != 0)
        return false;
    *readEnd = ends[0];
    *writeEnd = ends[1];
    return true;
}

bool MakeTerminal(int* writeEnd, int* readEnd)
{
    return openpty(readEnd, writeEnd, nullptr, nullptr, nullptr) == 0;
}

const Stalled StalledOutputs[] = {{"a pipe", MakePipe}, {"a terminal", MakeTerminal}};

// A blocking description nobody reads holds a write only until its bound:
// the write returns with the part that fitted, its modes untouched.
TEST(BoundedWrite, ABlockingDescriptionNobodyReadsHoldsAWriteOnlyUntilItsBound)
{
    ASSERT_TRUE(PrepareBoundedWrites());
    const std::string text = Pattern(1 << 20);
    for (const Stalled& stalled : StalledOutputs) {
        for (int waitMs : {0, 300}) {
            SCOPED_TRACE(std::string(stalled.name) + ", wait " + std::to_string(waitMs) + " ms");
            int writeEnd = -1;
            int readEnd = -1;
            ASSERT_TRUE(stalled.make(&writeEnd, &readEnd));
            const int flags = fcntl(writeEnd, F_GETFL);
            ASSERT_EQ(flags & O_NONBLOCK, 0);
            BoundedWriteResult result;
            std::string rescued;
            const long long took = TimedAgainstAHang(
                readEnd, [&] { result = WriteBounded(writeEnd, text.data(), text.size(), waitMs, WriteMode::Blocking); },
                &rescued);
            EXPECT_LT(took, HangMs);
            EXPECT_GE(took, waitMs);
            EXPECT_FALSE(result.lost);
            EXPECT_GT(result.taken, 0u);
            EXPECT_LT(result.taken, text.size());
            EXPECT_EQ(fcntl(writeEnd, F_GETFL), flags);
            const std::string got = rescued + ReadWhatIsThere(readEnd);
            // A terminal's line discipline may add carriage returns; the
            // pattern has no newline, so it comes through as written.
            EXPECT_EQ(got, text.substr(0, got.size()));
            close(writeEnd);
            close(readEnd);
        }
    }
}

// A reader that takes it gets everything, in order, through the same way.
TEST(BoundedWrite, AReaderGetsItAllInOrder)
{
    ASSERT_TRUE(PrepareBoundedWrites());
    const std::string text = Pattern(1 << 20);
    int ends[2];
    ASSERT_EQ(pipe(ends), 0);
    std::string got;
    std::thread reader([&] {
        char buffer[65536];
        for (ssize_t n; (n = read(ends[0], buffer, sizeof buffer)) > 0;)
            got.append(buffer, static_cast<size_t>(n));
    });
    const BoundedWriteResult result = WriteBounded(ends[1], text.data(), text.size(), HangMs, WriteMode::Blocking);
    close(ends[1]);
    reader.join();
    close(ends[0]);
    EXPECT_EQ(result.taken, text.size());
    EXPECT_FALSE(result.lost);
    EXPECT_TRUE(got == text) << got.size() << " of " << text.size() << " bytes, or out of order";
}

// A terminal whose other side closed (a dropped remote session) is lost at
// once, whichever way it is written: the writer does not wait out its bound
// trying again.
TEST(BoundedWrite, AHungUpTerminalIsLostAtOnce)
{
    ASSERT_TRUE(PrepareBoundedWrites());
    const std::string text = Pattern(4096);
    for (bool attached : {false, true}) {
        SCOPED_TRACE(attached ? "learnt (opened anew)" : "the shared description");
        int master = -1;
        int terminal = -1;
        ASSERT_EQ(openpty(&master, &terminal, nullptr, nullptr, nullptr), 0);
        BoundedOutput output;
        if (attached)
            output.Attach(terminal);
        close(master);
        const auto start = Clock::now();
        size_t taken = 0;
        bool lost = false;
        if (attached) {
            taken = output.Write(text.data(), text.size(), HangMs);
            lost = output.Lost();
            EXPECT_FALSE(output.TakesOutputNow());
        } else {
            const BoundedWriteResult result = WriteBounded(terminal, text.data(), text.size(), HangMs,
                                                           WriteMode::Blocking);
            taken = result.taken;
            lost = result.lost;
        }
        EXPECT_TRUE(lost);
        EXPECT_EQ(taken, 0u);
        EXPECT_LT(std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count(), HangMs / 2);
        close(terminal);
    }
}

// A copy of the process made by fork (the end of a server whose stop a
// script holds) has no timer of its parent's: it makes its own.
TEST(BoundedWrite, ACopyOfTheProcessCutsItsWritesShortToo)
{
    ASSERT_TRUE(PrepareBoundedWrites());
    int ends[2];
    ASSERT_EQ(pipe(ends), 0);
    const pid_t copy = fork();
    ASSERT_GE(copy, 0);
    if (copy == 0) {
        const std::string text = Pattern(1 << 20);
        const BoundedWriteResult result = WriteBounded(ends[1], text.data(), text.size(), 200, WriteMode::Blocking);
        _exit(result.taken > 0 && result.taken < text.size() && !result.lost ? 0 : 1);
    }
    int status = -1;
    std::string rescued;
    TimedAgainstAHang(ends[0], [&] { waitpid(copy, &status, 0); }, &rescued);
    EXPECT_TRUE(rescued.empty()) << "the copy's write waited past its bound";
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    close(ends[0]);
    close(ends[1]);
}

} // namespace
