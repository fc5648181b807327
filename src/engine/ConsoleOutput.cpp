#include "engine/ConsoleOutput.h"

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

namespace {

// Room for one full screen of a large terminal, so the library never waits
// on the pipe within one redraw.
const int PipeCapacity = 1 << 20;

void CloseDescriptor(int* descriptor)
{
    if (*descriptor >= 0)
        close(*descriptor);
    *descriptor = -1;
}

} // namespace

ConsoleOutput::~ConsoleOutput()
{
    Stop(0);
}

bool ConsoleOutput::Start(int target)
{
    if (descriptor >= 0 || !isatty(target))
        return false;
    const char* name = ttyname(target);
    // A descriptor of its own: non-blocking here must not change the shared
    // one that standard input and error (and the shell, later) use.
    int ownTerminal = name ? open(name, O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC) : -1;
    if (ownTerminal < 0)
        return false;
    int ends[2];
    if (pipe2(ends, O_CLOEXEC) != 0) {
        close(ownTerminal);
        return false;
    }
    fcntl(ends[0], F_SETFL, fcntl(ends[0], F_GETFL) | O_NONBLOCK);
    fcntl(ends[1], F_SETPIPE_SZ, PipeCapacity);
    std::fflush(stdout);
    original = fcntl(target, F_DUPFD_CLOEXEC, 0);
    if (original < 0 || dup2(ends[1], target) < 0) {
        CloseDescriptor(&original);
        close(ends[0]);
        close(ends[1]);
        close(ownTerminal);
        return false;
    }
    close(ends[1]);
    descriptor = target;
    terminal = ownTerminal;
    pipeRead = ends[0];
    return true;
}

void ConsoleOutput::ReadPipe()
{
    char buffer[16384];
    for (;;) {
        ssize_t n = read(pipeRead, buffer, sizeof buffer);
        if (n > 0)
            pending.append(buffer, static_cast<size_t>(n));
        else if (n < 0 && errno == EINTR)
            continue;
        else
            break;
    }
}

void ConsoleOutput::WriteTerminal()
{
    size_t written = 0;
    while (written < pending.size()) {
        ssize_t n = write(terminal, pending.data() + written, pending.size() - written);
        if (n > 0)
            written += static_cast<size_t>(n);
        else if (n < 0 && errno == EINTR)
            continue;
        else
            break;
    }
    pending.erase(0, written);
}

void ConsoleOutput::Pump()
{
    if (descriptor < 0)
        return;
    std::fflush(stdout);
    ReadPipe();
    WriteTerminal();
}

void ConsoleOutput::Stop(int timeoutMs)
{
    if (descriptor < 0)
        return;
    Pump();
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!pending.empty()) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
        if (left.count() <= 0)
            break;
        pollfd ready{terminal, POLLOUT, 0};
        if (poll(&ready, 1, static_cast<int>(left.count())) < 0 && errno != EINTR)
            break;
        WriteTerminal();
    }
    // What the terminal did not take in time is lost; the process must end.
    pending.clear();
    dup2(original, descriptor);
    CloseDescriptor(&original);
    CloseDescriptor(&pipeRead);
    CloseDescriptor(&terminal);
    descriptor = -1;
}
