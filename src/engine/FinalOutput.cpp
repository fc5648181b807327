#include "engine/FinalOutput.h"

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

bool gStarted = false;
Clock::time_point gDeadline;

enum class WriteWay {
    // A regular file (or what cannot be written without waiting): written
    // as it comes.
    Plain,
    // A terminal or pipe, opened anew without blocking: the description the
    // process shares with its shell keeps its modes.
    Reopened,
    // A socket (a service manager's log): sent without waiting.
    Socket,
};

struct Writer {
    int descriptor = -1;
    // What the descriptor stood for when learnt: a number closed and used
    // again is learnt anew.
    dev_t device = 0;
    ino_t inode = 0;
    WriteWay way = WriteWay::Plain;
    int nonBlocking = -1;
    // Something was dropped: nothing more goes out, so what did stays in order.
    bool stalled = false;
};

std::vector<Writer> gWriters;

WriteWay LearnWay(int descriptor, const struct stat& info, int* nonBlocking)
{
    if (S_ISREG(info.st_mode))
        return WriteWay::Plain;
    if (S_ISSOCK(info.st_mode))
        return WriteWay::Socket;
    char path[32];
    snprintf(path, sizeof path, "/proc/self/fd/%d", descriptor);
    *nonBlocking = open(path, O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    return *nonBlocking >= 0 ? WriteWay::Reopened : WriteWay::Plain;
}

Writer& WriterFor(int descriptor)
{
    struct stat info {};
    if (fstat(descriptor, &info) != 0)
        info = {};
    Writer* writer = nullptr;
    for (Writer& known : gWriters) {
        if (known.descriptor == descriptor)
            writer = &known;
    }
    if (writer && writer->device == info.st_dev && writer->inode == info.st_ino)
        return *writer;
    if (!writer)
        writer = &gWriters.emplace_back();
    else if (writer->nonBlocking >= 0)
        close(writer->nonBlocking);
    *writer = Writer{};
    writer->descriptor = descriptor;
    writer->device = info.st_dev;
    writer->inode = info.st_ino;
    writer->way = LearnWay(descriptor, info, &writer->nonBlocking);
    return *writer;
}

ssize_t TryWrite(const Writer& writer, const char* data, size_t size)
{
    switch (writer.way) {
    case WriteWay::Reopened:
        return write(writer.nonBlocking, data, size);
    case WriteWay::Socket:
        return send(writer.descriptor, data, size, MSG_DONTWAIT | MSG_NOSIGNAL);
    case WriteWay::Plain:
        break;
    }
    return write(writer.descriptor, data, size);
}

// Waits for room until the deadline (for ever before a start); false when
// none came.
bool WaitForRoom(const Writer& writer)
{
    const int timeout = gStarted ? FinalOutputMsLeft() : -1;
    if (timeout == 0)
        return false;
    pollfd ready{writer.way == WriteWay::Reopened ? writer.nonBlocking : writer.descriptor, POLLOUT, 0};
    int result = poll(&ready, 1, timeout);
    // A signal cut the wait short: the caller tries again.
    return result > 0 || (result < 0 && errno == EINTR);
}

} // namespace

void StartFinalOutput(int timeoutMs)
{
    if (gStarted)
        return;
    gStarted = true;
    gDeadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
}

int FinalOutputMsLeft()
{
    if (!gStarted)
        return 0;
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(gDeadline - Clock::now()).count();
    return left > 0 ? static_cast<int>(left) : 0;
}

bool WriteFinalOutput(int descriptor, const char* data, size_t size)
{
    Writer& writer = WriterFor(descriptor);
    while (size > 0 && !writer.stalled) {
        ssize_t n = TryWrite(writer, data, size);
        if (n > 0) {
            data += n;
            size -= static_cast<size_t>(n);
        } else if (n < 0 && errno == EINTR) {
            continue;
        } else if (!(n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK) && WaitForRoom(writer))) {
            writer.stalled = true;
        }
    }
    return size == 0;
}
