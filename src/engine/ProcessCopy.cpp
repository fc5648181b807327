/*
 * Forks with _Fork and lets the child run work and exit. The parent polls every 10 ms until the
 * child ends or the deadline passes.
 */
#include "engine/ProcessCopy.h"

#include <cerrno>
#include <csignal>
#include <ctime>
#include <sys/wait.h>
#include <unistd.h>

namespace {

long long MonotonicMs()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<long long>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

} // namespace

int RunInProcessCopy(int (*work)(), int timeoutMs)
{
    // fork would run the library's fork handlers, which take locks the
    // interrupted code may hold; _Fork runs none.
    pid_t copy = _Fork();
    if (copy < 0)
        return -1;
    // The exit status keeps only the low 8 bits of work's result.
    if (copy == 0)
        _exit(work());

    long long end = MonotonicMs() + timeoutMs;
    int status = 0;
    for (;;) {
        pid_t ended = waitpid(copy, &status, WNOHANG);
        if (ended == copy)
            break;
        if (ended < 0 && errno != EINTR)
            return -1;
        if (MonotonicMs() >= end) {
            kill(copy, SIGKILL);
            // Reaped after SIGKILL so no zombie is left; EINTR retries the wait.
            while (waitpid(copy, &status, 0) < 0 && errno == EINTR) {
            }
            return -1;
        }
        timespec pause{0, 10 * 1000 * 1000};
        nanosleep(&pause, nullptr);
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}
