#pragma once

#include <cstddef>

// Writes that wait for a descriptor that stopped taking output (a terminal
// nobody reads, a pipe whose reader stalled, a socket) only up to a bound.
// A description that blocks, shared with the shell and whoever else holds
// it, keeps its modes: its write is cut short at the bound by the signal of
// a timer of this process's own.

enum class WriteMode {
    // The description does not block: a write takes what fits.
    NonBlocking,
    // A socket: sent to without waiting.
    Socket,
    // Any other description, blocking or not.
    Blocking,
};

struct BoundedWriteResult {
    size_t taken = 0;
    // A hang-up, a reader that went away or an error other than "try again":
    // the descriptor takes nothing more.
    bool lost = false;
};

// Makes the timer that cuts writes in Blocking mode short, and installs its
// signal's handler. A copy of the process made by fork has no timer of its
// own: its first write in Blocking mode makes one. False when none could be
// made; such writes then count the descriptor as lost rather than wait.
bool PrepareBoundedWrites();

// Writes the data, waiting for room up to waitMs in all: 0 takes only what
// the descriptor takes at once (a blocking write that fills it is cut short
// within a millisecond or two); a negative wait lasts as long as the
// descriptor needs. Safe in a signal handler once PrepareBoundedWrites ran
// in this process.
BoundedWriteResult WriteBounded(int descriptor, const char* data, size_t size, int waitMs, WriteMode mode);

// Whether the descriptor has room for output now.
bool TakesOutputNow(int descriptor);
