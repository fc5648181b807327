#include "engine/ConsoleScreenOutput.h"

#include <sys/mman.h>
#include <unistd.h>

ConsoleScreenOutput::~ConsoleScreenOutput()
{
    if (capture >= 0)
        close(capture);
}

bool ConsoleScreenOutput::Open(int descriptor)
{
    if (capture >= 0)
        return false;
    terminal.Attach(descriptor);
    // A memory file never makes its writer wait, whatever the library writes
    // within one redraw.
    capture = terminal.Lost() ? -1 : memfd_create("console-screen", MFD_CLOEXEC);
    if (capture < 0) {
        terminal.Detach();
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
    const size_t written = terminal.Write(pending.data(), pending.size(), 0);
    pending.erase(0, written);
    return written;
}

void ConsoleScreenOutput::Flush()
{
    if (capture < 0)
        return;
    TakeCaptured();
    if (dropped)
        return;
    size_t taken = WriteTerminal();
    // A hung-up terminal takes nothing ever again.
    if (terminal.Lost() || pending.size() > (taken > 0 ? MaxPendingBytesReading : MaxPendingBytes)) {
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
    if (!dropped || capture < 0 || !terminal.TakesOutputNow())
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
    // even after a drop. What the terminal does not take in time is lost:
    // the process must end.
    dropped = false;
    TakeCaptured();
    terminal.Write(pending.data(), pending.size(), timeoutMs);
    pending.clear();
    close(capture);
    capture = -1;
    terminal.Detach();
}
