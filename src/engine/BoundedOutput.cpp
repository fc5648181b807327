/*
 * Writes to an output descriptor without waiting past a bound. Attach inspects the descriptor once
 * with fstat, records its device and inode, and picks one of four ways. Write and TakesOutputNow
 * then follow that way, using the freshly opened description when there is one. The lost flag
 * stays set once raised: Write returns 0 and TakesOutputNow false until Detach or a new Attach
 * clears it.
 */
#include "engine/BoundedOutput.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "engine/BoundedWrite.h"

namespace {

bool SameFile(int descriptor, dev_t device, ino_t inode)
{
    struct stat info {};
    return fstat(descriptor, &info) == 0 && info.st_dev == device && info.st_ino == inode;
}

int OpenWithoutBlocking(const char* path)
{
    return open(path, O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
}

// A description of the descriptor's file of this process's own that does not
// block, or -1: by /proc, else (a terminal) by its name. Either is refused
// where the file belongs to another user.
int ReopenWithoutBlocking(int descriptor, dev_t device, ino_t inode)
{
    char path[32];
    snprintf(path, sizeof path, "/proc/self/fd/%d", descriptor);
    int reopened = OpenWithoutBlocking(path);
    if (reopened < 0 && isatty(descriptor)) {
        const char* name = ttyname(descriptor);
        reopened = name ? OpenWithoutBlocking(name) : -1;
    }
    // The reopened description must reach the attached file; one whose name now leads elsewhere is
    // closed and refused.
    if (reopened >= 0 && !SameFile(reopened, device, inode)) {
        close(reopened);
        reopened = -1;
    }
    return reopened;
}

} // namespace

BoundedOutput::~BoundedOutput()
{
    Detach();
}

void BoundedOutput::Attach(int newDescriptor)
{
    Detach();
    descriptor = newDescriptor;
    struct stat info {};
    // An unreadable descriptor is kept but marked lost, so nothing is ever written to it.
    if (fstat(descriptor, &info) != 0) {
        lost = true;
        return;
    }
    device = info.st_dev;
    inode = info.st_ino;
    if (S_ISREG(info.st_mode)) {
        way = Way::File;
    } else if (S_ISSOCK(info.st_mode)) {
        way = Way::Socket;
    } else {
        reopened = ReopenWithoutBlocking(descriptor, device, inode);
        way = reopened >= 0 ? Way::Reopened : Way::Shared;
        // If the timer cannot be made now, the first blocking write tries again and counts the
        // output lost should that fail too.
        if (way == Way::Shared)
            PrepareBoundedWrites();
    }
}

void BoundedOutput::Detach()
{
    // Only the description opened here is closed; the attached descriptor stays open for its
    // owner.
    if (reopened >= 0)
        close(reopened);
    reopened = -1;
    descriptor = -1;
    device = 0;
    inode = 0;
    way = Way::Shared;
    lost = false;
}

bool BoundedOutput::StandsForSameFile() const
{
    return descriptor >= 0 && SameFile(descriptor, device, inode);
}

size_t BoundedOutput::Write(const char* data, size_t size, int waitMs)
{
    if (lost || descriptor < 0)
        return 0;
    if (way == Way::File) {
        size_t taken = 0;
        while (taken < size) {
            // Regular files ignore waitMs: EINTR is retried, and a zero count or any other error
            // ends the loop and marks the output lost.
            const ssize_t n = write(descriptor, data + taken, size - taken);
            if (n > 0)
                taken += static_cast<size_t>(n);
            else if (!(n < 0 && errno == EINTR))
                break;
        }
        lost = taken < size;
        return taken;
    }
    const WriteMode mode = way == Way::Reopened ? WriteMode::NonBlocking
                           : way == Way::Socket ? WriteMode::Socket
                                                : WriteMode::Blocking;
    const BoundedWriteResult result =
        WriteBounded(way == Way::Reopened ? reopened : descriptor, data, size, waitMs, mode);
    lost = result.lost;
    return result.taken;
}

bool BoundedOutput::TakesOutputNow() const
{
    if (lost || descriptor < 0)
        return false;
    return ::TakesOutputNow(way == Way::Reopened ? reopened : descriptor);
}
