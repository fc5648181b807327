#pragma once

// Runs work in a copy of this process (a fork) and waits for it at most
// timeoutMs: a signal handler's way to have work done that is not safe in a
// signal handler. Whatever state the interrupted code left half made, the
// copy is the one to meet it; should it crash or hang, this process goes on.
// Safe in a signal handler itself. The copy ends with work's result as its
// status, without exit handlers; the result here is that status, or -1 when
// the copy could not be made, crashed or was killed for taking too long.
int RunInProcessCopy(int (*work)(), int timeoutMs);
