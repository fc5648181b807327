/*
 * Keeps the process clock and the machine record. GetTime64 reads the monotonic clock and measures
 * from its own first reading, so the first call returns 0. GetTime and GetTimeSeconds derive from
 * GetTime64, and ResetTimer stores GetTime's 32-bit count. SystemInfo holds names and counters;
 * Init fills part of them and Dump writes them to a log.
 */
#include "core/SystemInfo.h"

#include "core/LogFile.h"

#include <cstdlib>
#include <ctime>
#include <unistd.h>

namespace {

// The clock's origin: the first reading of GetTime or GetTime64. Constant-
// initialised, so both are usable from any static constructor.
bool gClockStarted = false;
struct timespec gClockOrigin = {};

// An empty name is logged as <null> rather than as nothing.
const char* OrNull(const String& s)
{
    return s.Length() > 0 ? s.c_str() : "<null>";
}

} // namespace

uint64_t ElapsedMilliseconds64(int64_t originSeconds, int64_t originMicroseconds,
                               int64_t nowSeconds, int64_t nowMicroseconds)
{
    // This is negative when the later reading's microseconds are the smaller: origin 10 s 900000
    // µs and now 12 s 100000 µs give -800000, and 2000 + (-800) = 1200 ms.
    const int64_t microseconds = nowMicroseconds - originMicroseconds;
    return static_cast<uint64_t>((nowSeconds - originSeconds) * 1000 + microseconds / 1000);
}

uint32_t ElapsedMilliseconds(int64_t originSeconds, int64_t originMicroseconds,
                             int64_t nowSeconds, int64_t nowMicroseconds)
{
    return static_cast<uint32_t>(
        ElapsedMilliseconds64(originSeconds, originMicroseconds, nowSeconds, nowMicroseconds));
}

uint64_t GetTime64()
{
    // Intervals only, never the date: the wall clock jumps when it is set
    // (by hand or by a time daemon's step), and every time-out would jump
    // with it.
    struct timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    if (!gClockStarted) {
        gClockStarted = true;
        gClockOrigin = now;
    }
    // Nanoseconds are cut to microseconds to match ElapsedMilliseconds64's arguments.
    return ElapsedMilliseconds64(gClockOrigin.tv_sec, gClockOrigin.tv_nsec / 1000, now.tv_sec, now.tv_nsec / 1000);
}

uint32_t GetTime()
{
    return static_cast<uint32_t>(GetTime64());
}

double GetTimeSeconds()
{
    return static_cast<double>(GetTime64()) / 1000.0;
}

SystemInfo::SystemInfo()
    : counters{ 0, 0 }, osType(8), timerStart(0), cpuMHz(1.0)
{
}

SystemInfo::~SystemInfo() = default;

void SystemInfo::Init()
{
    // Init overwrites any earlier osName and replaces the constructor's osType of 8 with 7.
    osName = String("");
    osName.Append("Linux");
    osType = 7;
    srand(static_cast<unsigned>(time(nullptr)));
    ResetTimer();
}

void SystemInfo::ResetTimer()
{
    timerStart = static_cast<int32_t>(GetTime());
}

void SystemInfo::Sleep(int milliseconds)
{
    // A zero or negative request returns at once without sleeping.
    if (milliseconds > 0)
        usleep(static_cast<useconds_t>(milliseconds) * 1000u);
}

const char* SystemInfo::GetTimeString()
{
    static char buffer[64];
    const time_t now = time(nullptr);
    struct tm local;
    // When the conversion fails the buffer is emptied, so callers get an empty string rather than
    // the previous call's text.
    if (localtime_r(&now, &local) == nullptr || strftime(buffer, sizeof(buffer), "%c", &local) == 0)
        buffer[0] = 0;
    return buffer;
}

void SystemInfo::Dump(LogFile& log) const
{
    log.Printf("CPU MHZ          : %f\n", cpuMHz);
    log.Printf("Module Name      : %s\n", OrNull(moduleName));
    log.Printf("Base Directory   : %s\n", OrNull(baseDirectory));
    log.Printf("Computer Name    : %s\n", OrNull(computerName));
    log.Printf("Operating System : %s\n", OrNull(osName));
}
