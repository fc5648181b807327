#pragma once

#include "core/Array.h"
#include "core/String.h"

#include <cstdint>

class LogFile;

// Milliseconds since the first call, as a wrapping u32: differences of two
// readings taken as u32 stay right across the wrap (about 49.7 days). Read
// from the monotonic clock: setting the date never moves it.
uint32_t GetTime();
// The same count from the same origin without the wrap: GetTime is its low
// 32 bits. For what outlives the wrap as a number, not as a difference.
uint64_t GetTime64();
// GetTime64 in seconds: it keeps rising for the life of the process, so
// differences of two readings stay right.
double GetTimeSeconds();
// The millisecond difference between two clock readings (seconds and
// microseconds), the later one not before the earlier; the microsecond part
// may be negative.
uint64_t ElapsedMilliseconds64(int64_t originSeconds, int64_t originMicroseconds,
                               int64_t nowSeconds, int64_t nowMicroseconds);
// Its low 32 bits: the difference in 32-bit wrap-around arithmetic.
uint32_t ElapsedMilliseconds(int64_t originSeconds, int64_t originMicroseconds,
                             int64_t nowSeconds, int64_t nowMicroseconds);

// The Engine's record of the machine it runs on.
class SystemInfo {
public:
    SystemInfo();
    ~SystemInfo();

    // Names the operating system, seeds rand() from the clock, starts the timer.
    void Init();
    void ResetTimer();
    void Sleep(int milliseconds);
    uint32_t GetMilliseconds() const { return GetTime(); }
    // Local date and time in a process-wide buffer that the next call reuses.
    static const char* GetTimeString();
    void Dump(LogFile& log) const;

    int32_t counters[2];
    String moduleName;
    String baseDirectory;
    String computerName;
    String osName;
    int32_t osType;
    int32_t timerStart;
    double cpuMHz;
    Array<uint32_t> list;
};
