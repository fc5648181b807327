#include "engine/StopSignals.h"

#include <csignal>
#include <cstdlib>
#include <initializer_list>
#include <unistd.h>

namespace {

const int StopSignalList[] = {SIGTERM, SIGINT, SIGHUP};

volatile std::sig_atomic_t gStopRequested = 0;
// Main thread only.
unsigned gStopsTaken = 0;

// Set before a stop can come; read by the handlers.
volatile std::sig_atomic_t gDeadlineSeconds = 0;
volatile std::sig_atomic_t gDeadlineArmed = 0;
void (*volatile gForceEnd)() = nullptr;
void (*volatile gOnRequest)() = nullptr;

extern "C" void RequestStop(int)
{
    gStopRequested = 1;
    if (gOnRequest)
        gOnRequest();
    // One deadline, from the first request on: repeating the signal does not
    // put it off.
    if (gDeadlineSeconds > 0 && !gDeadlineArmed) {
        gDeadlineArmed = 1;
        alarm(static_cast<unsigned>(gDeadlineSeconds));
    }
}

extern "C" void StopDeadlinePassed(int)
{
    // Cancelled while the signal was on its way: the orderly end goes on.
    if (gDeadlineSeconds <= 0)
        return;
    if (gForceEnd)
        gForceEnd();
    _exit(EXIT_FAILURE);
}

void BlockStopSignals(sigset_t* set)
{
    sigemptyset(set);
    for (int signal : StopSignalList)
        sigaddset(set, signal);
    sigaddset(set, SIGALRM);
}

} // namespace

void InstallStopSignals()
{
    struct sigaction stop{};
    stop.sa_handler = RequestStop;
    // The handlers never run inside each other.
    BlockStopSignals(&stop.sa_mask);
    // No SA_RESTART: a wait in the main loop ends at once and the loop
    // sees the request.
    stop.sa_flags = 0;
    for (int signal : StopSignalList)
        sigaction(signal, &stop, nullptr);

    struct sigaction ignore{};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    sigaction(SIGPIPE, &ignore, nullptr);
}

void SetStopRequestHook(void (*onRequest)())
{
    gOnRequest = onRequest;
}

bool IsStopRequested()
{
    return gStopRequested != 0;
}

unsigned PendingStop()
{
    return gStopRequested ? gStopsTaken + 1 : 0;
}

void TakeStopRequest()
{
    gStopRequested = 0;
    ++gStopsTaken;
}

void SetStopDeadline(unsigned seconds, void (*forceEnd)())
{
    struct sigaction deadline{};
    deadline.sa_handler = StopDeadlinePassed;
    BlockStopSignals(&deadline.sa_mask);
    deadline.sa_flags = 0;
    sigaction(SIGALRM, &deadline, nullptr);
    gForceEnd = forceEnd;
    gDeadlineSeconds = static_cast<std::sig_atomic_t>(seconds);
}

void CancelStopDeadline()
{
    gDeadlineSeconds = 0;
    alarm(0);
}
