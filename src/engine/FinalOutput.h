#pragma once

#include <cstddef>

// What the server writes once its console has ended (the screen's last
// output, the messages said again after it, the reason for a failure) must
// not hold up its end: a terminal that stopped reading (a paused window,
// Ctrl-S in an outer terminal, a stalled link) or a pipe whose reader
// stalled would otherwise keep the process for as long as it pleases,
// whoever owns it. From StartFinalOutput on, writes wait for a terminal,
// pipe or socket only until one deadline (BoundedOutput.h); what it has not
// taken by then is dropped, and so is everything later for that descriptor,
// so what does reach it stays in order. A hang-up drops it at once. A
// regular file takes everything.
void StartFinalOutput(int timeoutMs);
// Milliseconds left until the deadline; 0 once it passed or before a start.
int FinalOutputMsLeft();
// Writes to the descriptor as said above (before StartFinalOutput it waits
// as long as the descriptor needs); false when something was dropped.
bool WriteFinalOutput(int descriptor, const char* data, size_t size);
