#pragma once

// SIGTERM, SIGINT and SIGHUP ask the server for an orderly stop, which the
// main loop carries out on its next pass (the handler only notes the
// request); SIGPIPE is ignored. Installed before the console starts, so the
// terminal library leaves these handlers in place.
void InstallStopSignals();
// Called by the handler of every stop signal, after the request is noted;
// it must do only what is safe in a signal handler.
void SetStopRequestHook(void (*onRequest)());
bool IsStopRequested();
// 0 while no stop is pending, else the number of the pending stop: the same
// for every repeat of the signal until the stop is taken, one more after.
unsigned PendingStop();
// The stop is under way: only a further signal counts as a request again
// (and interrupts a script that hangs the stop itself).
void TakeStopRequest();

// A script can hold the only thread where no interruption reaches it (a long
// call of a native function). When the process still runs `seconds` after
// the first stop signal, the deadline's signal handler calls forceEnd, which
// must end the process and do only what is safe in a signal handler.
void SetStopDeadline(unsigned seconds, void (*forceEnd)());
// Nothing more can hold the stop (the scripts are closed): no deadline.
void CancelStopDeadline();
