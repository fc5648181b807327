// Loaded into a server under test (LD_PRELOAD), it moves the process's wall
// clock as a step of the system clock would (an admin's `date -s`, a time
// daemon's step), while the monotonic clocks go on untouched.
//
// The offset file, named by WALL_CLOCK_STEP_FILE:
//   offset 0, 8 bytes: signed 64-bit count of milliseconds added to the wall
//   clock, little-endian (the machine's own order on x86-64).
// A test rewrites it while the process runs; every reading takes it afresh.
// Without the variable, or with the file missing or short, the offset is 0.
//
// Moved: gettimeofday, time, and clock_gettime of CLOCK_REALTIME and
// CLOCK_REALTIME_COARSE.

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

ClockGettime RealClockGettime()
{
    static ClockGettime real = reinterpret_cast<ClockGettime>(dlsym(RTLD_NEXT, "clock_gettime"));
    return real;
}

// The offset file mapped once, on the first reading; null when absent.
const volatile int64_t* OffsetWord()
{
    static const volatile int64_t* word = [] {
        const char* path = getenv("WALL_CLOCK_STEP_FILE");
        if (!path)
            return static_cast<const volatile int64_t*>(nullptr);
        int fd = open(path, O_RDONLY | O_CLOEXEC);
        if (fd < 0)
            return static_cast<const volatile int64_t*>(nullptr);
        struct stat info {};
        void* mapped = MAP_FAILED;
        if (fstat(fd, &info) == 0 && info.st_size >= 8)
            mapped = mmap(nullptr, 8, PROT_READ, MAP_SHARED, fd, 0);
        close(fd);
        return mapped == MAP_FAILED ? nullptr : static_cast<const volatile int64_t*>(mapped);
    }();
    return word;
}

int64_t OffsetMs()
{
    const volatile int64_t* word = OffsetWord();
    return word ? *word : 0;
}

bool IsWallClock(clockid_t clock)
{
    return clock == CLOCK_REALTIME || clock == CLOCK_REALTIME_COARSE;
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
        Shift(time, OffsetMs());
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
