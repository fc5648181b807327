#pragma once

// SIGTERM, SIGINT and SIGHUP ask the server for an orderly stop, which the
// main loop carries out on its next pass (the handler only notes the
// request); SIGPIPE is ignored. Installed before the console starts, so the
// terminal library leaves these handlers in place.
void InstallStopSignals();
bool IsStopRequested();
