#include "engine/StopSignals.h"

#include <csignal>
#include <initializer_list>

namespace {

volatile std::sig_atomic_t gStopRequested = 0;

extern "C" void RequestStop(int)
{
    gStopRequested = 1;
}

} // namespace

void InstallStopSignals()
{
    struct sigaction stop{};
    stop.sa_handler = RequestStop;
    sigemptyset(&stop.sa_mask);
    // No SA_RESTART: a wait in the main loop ends at once and the loop
    // sees the request.
    stop.sa_flags = 0;
    for (int signal : {SIGTERM, SIGINT, SIGHUP})
        sigaction(signal, &stop, nullptr);

    struct sigaction ignore{};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    sigaction(SIGPIPE, &ignore, nullptr);
}

bool IsStopRequested()
{
    return gStopRequested != 0;
}

void TakeStopRequest()
{
    gStopRequested = 0;
}
