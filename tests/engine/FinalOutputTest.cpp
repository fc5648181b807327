// The output at the process's end: a reader that takes it gets all of it in
// order, a file gets all of it, and a reader that stopped holds the writer
// only until the deadline; what it missed is dropped, later output too.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include "engine/FinalOutput.h"

namespace {

std::string Pattern(size_t size)
{
    std::string text(size, '\0');
    for (size_t i = 0; i < size; ++i)
        text[i] = static_cast<char>('a' + (i * 7 + i / 4096) % 26);
    return text;
}

// Up to `most` bytes, until the end or (on a descriptor that does not wait)
// until nothing more is there.
std::string ReadAll(int descriptor, size_t most = SIZE_MAX)
{
    std::string text;
    char buffer[65536];
    while (text.size() < most) {
        ssize_t n = read(descriptor, buffer, std::min(sizeof buffer, most - text.size()));
        if (n <= 0)
            return text;
        text.append(buffer, static_cast<size_t>(n));
    }
    return text;
}

// One deadline serves the whole process: the cases share it, in this order.
TEST(FinalOutput, ReadersGetItAllAStalledOneHoldsTheWriterOnlyUntilTheDeadline)
{
    StartFinalOutput(3000);
    const std::string text = Pattern(1 << 20);

    {
        SCOPED_TRACE("a regular file");
        char path[] = "/tmp/final-output-XXXXXX";
        int file = mkstemp(path);
        ASSERT_GE(file, 0);
        unlink(path);
        EXPECT_TRUE(WriteFinalOutput(file, text.data(), text.size()));
        lseek(file, 0, SEEK_SET);
        EXPECT_EQ(ReadAll(file), text);
        close(file);
    }
    {
        SCOPED_TRACE("a pipe that is read");
        int ends[2];
        ASSERT_EQ(pipe(ends), 0);
        const int flags = fcntl(ends[1], F_GETFL);
        std::string got;
        // As much as is written: the writer may keep a description of the
        // pipe of its own open, so no end comes.
        std::thread reader([&] { got = ReadAll(ends[0], text.size()); });
        EXPECT_TRUE(WriteFinalOutput(ends[1], text.data(), text.size()));
        // The description the writer shares keeps its modes.
        EXPECT_EQ(fcntl(ends[1], F_GETFL), flags);
        close(ends[1]);
        reader.join();
        close(ends[0]);
        EXPECT_TRUE(got == text) << got.size() << " of " << text.size() << " bytes, or out of order";
    }
    {
        SCOPED_TRACE("a pipe that nobody reads");
        int ends[2];
        ASSERT_EQ(pipe(ends), 0);
        // Returns at the deadline, with what the pipe took.
        EXPECT_FALSE(WriteFinalOutput(ends[1], text.data(), text.size()));
        EXPECT_EQ(FinalOutputMsLeft(), 0);
        fcntl(ends[0], F_SETFL, O_NONBLOCK);
        const std::string got = ReadAll(ends[0]);
        EXPECT_GT(got.size(), 0u);
        EXPECT_LT(got.size(), text.size());
        EXPECT_EQ(got, text.substr(0, got.size()));
        // Read at last: what comes later is dropped, so nothing stands out of
        // order behind the gap.
        EXPECT_FALSE(WriteFinalOutput(ends[1], "later\n", 6));
        EXPECT_EQ(ReadAll(ends[0]), "");
        close(ends[0]);
        close(ends[1]);
    }
}

} // namespace
