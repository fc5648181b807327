#include "engine/BoundedWrite.h"

#include <cerrno>
#include <climits>
#include <csignal>
#include <ctime>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// The timer whose signal cuts a blocking write short, and the process that
// made it: a copy made by fork inherits the number but not the timer.
timer_t gCutTimer{};
volatile pid_t gCutTimerOwner = 0;
// After the first cut, should it come before the write began, the timer
// fires again this often until it is disarmed.
const long CutRepeatNs = 1000 * 1000;

// Does nothing: the signal's work is to end the write it interrupts.
extern "C" void CutWriteShort(int) {}

long long NowMs()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<long long>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

// Milliseconds left until the deadline; -1 for none.
int MsLeft(long long deadline)
{
    if (deadline < 0)
        return -1;
    const long long left = deadline - NowMs();
    return left <= 0 ? 0 : left > INT_MAX ? INT_MAX : static_cast<int>(left);
}

bool SetCut(long long afterMs, long repeatNs)
{
    itimerspec cut{};
    cut.it_value.tv_sec = static_cast<time_t>(afterMs / 1000);
    cut.it_value.tv_nsec = static_cast<long>(afterMs % 1000) * 1000 * 1000;
    cut.it_interval.tv_nsec = repeatNs;
    return timer_settime(gCutTimer, 0, &cut, nullptr) == 0;
}

// A write on a description that may block, cut short msLeft from now (at
// least a millisecond on).
ssize_t WriteCutShort(int descriptor, const char* data, size_t size, int msLeft)
{
    if (msLeft < 0)
        return write(descriptor, data, size);
    // With no room at all, the write would only wait for the cut.
    pollfd room{descriptor, POLLOUT, 0};
    const int ready = poll(&room, 1, 0);
    if (ready <= 0) {
        if (ready == 0)
            errno = EAGAIN;
        return -1;
    }
    if (gCutTimerOwner != getpid() && !PrepareBoundedWrites()) {
        // Better lost than a write without a bound.
        errno = ENOTSUP;
        return -1;
    }
    if (!SetCut(msLeft > 0 ? msLeft : 1, CutRepeatNs)) {
        errno = ENOTSUP;
        return -1;
    }
    const ssize_t written = write(descriptor, data, size);
    const int error = errno;
    SetCut(0, 0);
    errno = error;
    return written;
}

ssize_t TryWrite(int descriptor, const char* data, size_t size, WriteMode mode, int msLeft)
{
    switch (mode) {
    case WriteMode::NonBlocking:
        return write(descriptor, data, size);
    case WriteMode::Socket:
        return send(descriptor, data, size, MSG_DONTWAIT | MSG_NOSIGNAL);
    case WriteMode::Blocking:
        break;
    }
    return WriteCutShort(descriptor, data, size, msLeft);
}

} // namespace

bool PrepareBoundedWrites()
{
    if (gCutTimerOwner == getpid())
        return true;
    struct sigaction cut{};
    cut.sa_handler = CutWriteShort;
    sigemptyset(&cut.sa_mask);
    // No SA_RESTART: the interrupted write returns what it wrote so far.
    cut.sa_flags = 0;
    if (sigaction(SIGRTMIN, &cut, nullptr) != 0)
        return false;
    sigevent event{};
    // To this thread, the one that writes.
    event.sigev_notify = SIGEV_THREAD_ID;
    event.sigev_signo = SIGRTMIN;
    event._sigev_un._tid = gettid();
    if (timer_create(CLOCK_MONOTONIC, &event, &gCutTimer) != 0)
        return false;
    gCutTimerOwner = getpid();
    return true;
}

BoundedWriteResult WriteBounded(int descriptor, const char* data, size_t size, int waitMs, WriteMode mode)
{
    BoundedWriteResult result;
    if (size == 0)
        return result;
    const long long deadline = waitMs < 0 ? -1 : NowMs() + waitMs;
    // The descriptor reported a hang-up or an error: if it still takes
    // nothing, it never will.
    bool failing = false;
    while (result.taken < size) {
        const ssize_t n = TryWrite(descriptor, data + result.taken, size - result.taken, mode, MsLeft(deadline));
        if (n > 0) {
            result.taken += static_cast<size_t>(n);
            continue;
        }
        const bool noRoom = n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR);
        if (!noRoom || failing) {
            result.lost = true;
            break;
        }
        const int left = MsLeft(deadline);
        if (left == 0)
            break;
        pollfd room{descriptor, POLLOUT, 0};
        const int ready = poll(&room, 1, left);
        if (ready == 0)
            break;
        if (ready < 0 && errno != EINTR) {
            result.lost = true;
            break;
        }
        failing = ready > 0 && (room.revents & (POLLERR | POLLHUP | POLLNVAL));
    }
    return result;
}

bool TakesOutputNow(int descriptor)
{
    pollfd room{descriptor, POLLOUT, 0};
    return poll(&room, 1, 0) > 0 && (room.revents & POLLOUT);
}
