#pragma once

// SIGTERM, SIGINT and SIGHUP ask the server for an orderly stop, which the
// main loop carries out on its next pass (the handler only notes the
// request); SIGPIPE is ignored. Installed before the console starts, so the
// terminal library leaves these handlers in place.
void InstallStopSignals();
bool IsStopRequested();
// The stop is under way: only a further signal counts as a request again
// (and interrupts a script that hangs the stop itself).
void TakeStopRequest();
