#include "engine/ConsoleScreenOutput.h"

#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <poll.h>
#include <sys/mman.h>
#include <unistd.h>

namespace {

void CloseDescriptor(int* descriptor)
{
    if (*descriptor >= 0)
        close(*descriptor);
    *descriptor = -1;
}

} // namespace

ConsoleScreenOutput::~ConsoleScreenOutput()
{
    CloseDescriptor(&capture);
    CloseDescriptor(&terminal);
}

bool ConsoleScreenOutput::Open(int descriptor)
{
    if (capture >= 0 || !isatty(descriptor))
        return false;
    const char* name = ttyname(descriptor);
    terminal = name ? open(name, O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC) : -1;
    // A memory file never makes its writer wait, whatever the library writes
    // within one redraw.
    capture = terminal >= 0 ? memfd_create("console-screen", MFD_CLOEXEC) : -1;
    if (capture < 0) {
        CloseDescriptor(&terminal);
        return false;
    }
    return true;
}

void ConsoleScreenOutput::TakeCaptured()
{
    off_t size = lseek(capture, 0, SEEK_CUR);
    if (size <= 0)
        return;
    size_t start = pending.size();
    if (!dropped)
        pending.resize(start + static_cast<size_t>(size));
    ssize_t got = dropped ? 0 : pread(capture, pending.data() + start, static_cast<size_t>(size), 0);
    if (!dropped)
        pending.resize(start + static_cast<size_t>(got > 0 ? got : 0));
    // The library writes at the description's offset: back to an empty file.
    if (ftruncate(capture, 0) == 0)
        lseek(capture, 0, SEEK_SET);
}

size_t ConsoleScreenOutput::WriteTerminal()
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
    return written;
}

bool ConsoleScreenOutput::TerminalWritable() const
{
    pollfd ready{terminal, POLLOUT, 0};
    return poll(&ready, 1, 0) > 0 && (ready.revents & POLLOUT);
}

void ConsoleScreenOutput::Flush()
{
    if (capture < 0)
        return;
    TakeCaptured();
    if (dropped)
        return;
    size_t taken = WriteTerminal();
    if (pending.size() > (taken > 0 ? MaxPendingBytesReading : MaxPendingBytes)) {
        pending.clear();
        pending.shrink_to_fit();
        dropped = true;
    }
}

void ConsoleScreenOutput::Write(const char* data, size_t size)
{
    TakeCaptured();
    if (!dropped)
        pending.append(data, size);
    Flush();
}

bool ConsoleScreenOutput::TakeRedrawRequest()
{
    if (!dropped || capture < 0 || !TerminalWritable())
        return false;
    TakeCaptured();
    dropped = false;
    return true;
}

void ConsoleScreenOutput::Close(int timeoutMs)
{
    if (capture < 0)
        return;
    // The last output gives the terminal back to the shell: it goes out
    // even after a drop.
    dropped = false;
    Flush();
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!dropped && !pending.empty()) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
        if (left.count() <= 0)
            break;
        pollfd ready{terminal, POLLOUT, 0};
        if (poll(&ready, 1, static_cast<int>(left.count())) < 0 && errno != EINTR)
            break;
        WriteTerminal();
    }
    // What the terminal did not take in time is lost: the process must end.
    pending.clear();
    CloseDescriptor(&capture);
    CloseDescriptor(&terminal);
}
