/*
 * Checks the millisecond clock and the SystemInfo record. ElapsedMilliseconds64 turns an origin
 * and a current reading, each given as seconds and microseconds, into whole milliseconds.
 * ElapsedMilliseconds is its low 32 bits, which wrap, so it serves for differences. GetTime and
 * its relatives count from the first reading, taken during static construction, and SystemInfo
 * starts with default fields that Init fills in for this platform.
 */
#include "core/SystemInfo.h"

#include <gtest/gtest.h>

#include <sys/time.h>

namespace {

TEST(Clock, ElapsedMilliseconds)
{
    struct Case { int64_t os, ous, ns, nus; uint64_t want; };
    // The result is the whole difference in microseconds divided by 1000, truncated toward zero: 1
    // s minus 999000 µs leaves 1000 µs, which is 1 ms, while -999 µs gives 0.
    const Case cases[] = {
        { 1000, 0, 1000, 0, 0 },
        { 1000, 0, 1001, 500000, 1500 },
        { 1000, 999500, 1001, 500, 1 },          // microseconds below the origin's
        { 1000, 999000, 1001, 0, 1 },
        { 1000, 1999, 1000, 1000, 0 },           // -0.999 ms truncates toward zero
        { 1000, 500, 1000, 2499, 1 },
        { 0, 0, 4294967, 296000, 4294967296 },   // 2^32 ms: the 32-bit count wraps
        { 0, 0, 4294967, 297000, 4294967297 },
        { 5, 0, 8589934 + 5, 593000, 8589934593 }, // past the second wrap
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ElapsedMilliseconds64(c.os, c.ous, c.ns, c.nus), c.want)
            << c.os << "." << c.ous << " -> " << c.ns << "." << c.nus;
        EXPECT_EQ(ElapsedMilliseconds(c.os, c.ous, c.ns, c.nus), static_cast<uint32_t>(c.want))
            << c.os << "." << c.ous << " -> " << c.ns << "." << c.nus;
    }
}

TEST(Clock, DifferencesAcrossTheWrapStayRight)
{
    // The 32-bit count as differences, the wide one as seconds.
    const uint32_t before = ElapsedMilliseconds(0, 0, 4294967, 200000);
    const uint32_t after = ElapsedMilliseconds(0, 0, 4294967, 400000);
    EXPECT_GT(before, after);
    EXPECT_EQ(after - before, 200u);
    const double beforeSeconds = ElapsedMilliseconds64(0, 0, 4294967, 200000) / 1000.0;
    const double afterSeconds = ElapsedMilliseconds64(0, 0, 4294967, 400000) / 1000.0;
    EXPECT_NEAR(afterSeconds - beforeSeconds, 0.2, 1e-6);
}

TEST(Clock, StartedAtProgramStartAndRunsForward)
{
    // The random generator's static construction took the first reading.
    const uint32_t a = GetTime();
    SystemInfo info;
    info.Sleep(2);
    const uint32_t b = GetTime();
    EXPECT_GE(b - a, 2u);
    // Counting from program start, the reading stays well under an hour.
    EXPECT_LT(b, 60u * 60u * 1000u);
    const double seconds = GetTimeSeconds();
    EXPECT_GE(seconds, b / 1000.0);
    // The same count, wide: its low word goes on from b.
    const uint32_t low = static_cast<uint32_t>(GetTime64());
    EXPECT_LT(low - b, 60u * 60u * 1000u);
    EXPECT_EQ(info.GetMilliseconds() >= b, true);
}

TEST(SystemInfo, DefaultsAndInit)
{
    SystemInfo info;
    // These are the values before Init; Init replaces osType and osName.
    EXPECT_EQ(info.osType, 8);
    EXPECT_EQ(info.osName.Size(), 0);
    EXPECT_EQ(info.cpuMHz, 1.0);
    EXPECT_EQ(info.timerStart, 0);
    EXPECT_EQ(info.list.Count(), 0);
    info.Init();
    EXPECT_STREQ(info.osName.c_str(), "Linux");
    // Capacity 6 is the five letters plus NUL.
    EXPECT_EQ(info.osName.Capacity(), 6);
    EXPECT_EQ(info.osType, 7);
    const int32_t started = info.timerStart;
    info.Sleep(1);
    // ResetTimer takes a fresh reading, at least 1 ms after the earlier value.
    info.ResetTimer();
    EXPECT_GE(info.timerStart, started + 1);
    EXPECT_EQ(info.moduleName.Size(), 0);
}

TEST(SystemInfo, TimeStringIsTheLocalDateAndTime)
{
    // GetTimeString returns a pointer into one process-wide buffer, so a second call gives the
    // same address.
    const char* first = SystemInfo::GetTimeString();
    ASSERT_NE(first, nullptr);
    const String text(first);
    EXPECT_GT(text.Length(), 10);
    EXPECT_LT(text.Length(), 64);
    EXPECT_TRUE(text.IsPrintable());
    // The current year appears in it.
    time_t now = time(nullptr);
    struct tm local;
    localtime_r(&now, &local);
    char year[16];
    snprintf(year, sizeof(year), "%d", local.tm_year + 1900);
    EXPECT_NE(strstr(first, year), nullptr) << first;
    // One process-wide buffer.
    EXPECT_EQ(SystemInfo::GetTimeString(), first);
}

} // namespace
