// Loaded into a server under test (LD_PRELOAD), it moves the process's
// clocks: the wall clock as a step of the system clock would (an admin's
// `date -s`, a time daemon's step), and the monotonic clocks as if the
// machine had been up that much longer.
//
// The offset file, named by CLOCK_STEP_FILE, holds signed 64-bit counts of
// milliseconds, little-endian (the machine's own order on x86-64):
//   offset 0, 8 bytes: added to the wall clock;
//   offset 8, 8 bytes: added to the monotonic clocks.
// A test rewrites it in place while the process runs; every reading takes
// it afresh. Without the variable, or with the file missing or short when
// the process first reads a clock, an offset the file does not hold is 0.
//
// Moved: gettimeofday, time, and clock_gettime of CLOCK_REALTIME and
// CLOCK_REALTIME_COARSE by the first; clock_gettime of CLOCK_MONOTONIC,
// CLOCK_MONOTONIC_COARSE, CLOCK_MONOTONIC_RAW and CLOCK_BOOTTIME by the second.

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <ctime>

namespace {

using ClockGettime = int (*)(clockid_t, struct timespec*);

enum OffsetWord { WallWord = 0, MonotonicWord = 1, WordCount = 2 };

ClockGettime RealClockGettime()
{
    static ClockGettime real = reinterpret_cast<ClockGettime>(dlsym(RTLD_NEXT, "clock_gettime"));
    return real;
}

struct OffsetFile {
    const volatile int64_t* words = nullptr;
    int count = 0;
};

// The offset file mapped once, on the first reading, with the words it held
// then.
const OffsetFile& Offsets()
{
    static const OffsetFile file = [] {
        OffsetFile mapped;
        const char* path = getenv("CLOCK_STEP_FILE");
        if (!path)
            return mapped;
        int fd = open(path, O_RDONLY | O_CLOEXEC);
        if (fd < 0)
            return mapped;
        struct stat info {};
        if (fstat(fd, &info) == 0 && info.st_size >= 8) {
            const int count = info.st_size >= 8 * WordCount ? WordCount : 1;
            void* at = mmap(nullptr, 8 * static_cast<size_t>(count), PROT_READ, MAP_SHARED, fd, 0);
            if (at != MAP_FAILED) {
                mapped.words = static_cast<const volatile int64_t*>(at);
                mapped.count = count;
            }
        }
        close(fd);
        return mapped;
    }();
    return file;
}

int64_t OffsetMs(OffsetWord word)
{
    const OffsetFile& file = Offsets();
    return word < file.count ? file.words[word] : 0;
}

bool IsWallClock(clockid_t clock)
{
    return clock == CLOCK_REALTIME || clock == CLOCK_REALTIME_COARSE;
}

bool IsMonotonicClock(clockid_t clock)
{
    return clock == CLOCK_MONOTONIC || clock == CLOCK_MONOTONIC_COARSE || clock == CLOCK_MONOTONIC_RAW ||
           clock == CLOCK_BOOTTIME;
}

void Shift(struct timespec* time, int64_t offsetMs)
{
    int64_t nanoseconds = static_cast<int64_t>(time->tv_sec) * 1000000000 + time->tv_nsec + offsetMs * 1000000;
    time->tv_sec = static_cast<time_t>(nanoseconds / 1000000000);
    time->tv_nsec = static_cast<long>(nanoseconds % 1000000000);
    if (time->tv_nsec < 0) {
        time->tv_nsec += 1000000000;
        --time->tv_sec;
    }
}

} // namespace

extern "C" {

int clock_gettime(clockid_t clock, struct timespec* time) noexcept
{
    ClockGettime real = RealClockGettime();
    if (!real)
        abort();
    int result = real(clock, time);
    if (result == 0 && IsWallClock(clock))
        Shift(time, OffsetMs(WallWord));
    else if (result == 0 && IsMonotonicClock(clock))
        Shift(time, OffsetMs(MonotonicWord));
    return result;
}

int gettimeofday(struct timeval* time, void*) noexcept
{
    struct timespec now {};
    if (clock_gettime(CLOCK_REALTIME, &now) != 0)
        return -1;
    // Never null: the declaration says so.
    time->tv_sec = now.tv_sec;
    time->tv_usec = now.tv_nsec / 1000;
    return 0;
}

time_t time(time_t* out) noexcept
{
    struct timespec now {};
    clock_gettime(CLOCK_REALTIME, &now);
    if (out)
        *out = now.tv_sec;
    return now.tv_sec;
}

} // extern "C"
