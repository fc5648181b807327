#pragma once

#include <cstddef>
#include <sys/types.h>

// An output descriptor the server must never wait on past a bound: its
// console's terminal, standard output and error at its end. A terminal
// nobody reads (a paused window, Ctrl-S upstream, a stalled link), a pipe
// whose reader stalled and a socket take what they take within the bound;
// the rest is the caller's to keep or drop. Whoever owns the descriptor:
// - a regular file takes everything, as it comes;
// - a terminal or pipe is written through a description of its own, opened
//   anew without blocking, so the one shared with the shell keeps its modes;
// - one that cannot be opened anew (another user's terminal or pipe, no
//   /proc) is written on the shared description, each write cut short at
//   its bound (BoundedWrite.h);
// - a socket is sent to without waiting.
// A hang-up, a reader that went away or an error other than "try again"
// ends the output for good.
class BoundedOutput {
public:
    BoundedOutput() = default;
    BoundedOutput(const BoundedOutput&) = delete;
    BoundedOutput& operator=(const BoundedOutput&) = delete;
    ~BoundedOutput();

    // Learns how to write to the descriptor, which stays the caller's.
    void Attach(int descriptor);
    void Detach();
    // The descriptor as given; -1 when none is attached.
    int Descriptor() const { return descriptor; }
    // Whether the number still stands for the file it did when attached:
    // one closed and used again stands for another.
    bool StandsForSameFile() const;
    // Writes what the descriptor takes within waitMs (0: only what it takes
    // at once; negative: as long as it needs). The count it took.
    size_t Write(const char* data, size_t size, int waitMs);
    bool TakesOutputNow() const;
    bool Lost() const { return lost; }

private:
    enum class Way { File, Reopened, Socket, Shared };

    int descriptor = -1;
    // The description of its own, for the Reopened way.
    int reopened = -1;
    dev_t device = 0;
    ino_t inode = 0;
    Way way = Way::Shared;
    bool lost = false;
};
