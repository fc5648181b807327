/*
 * Builds a poll set of at most two descriptors, leaving out those known to wake it pointlessly,
 * and waits no longer than MaxWaitMs.
 */
#include "engine/IdleWait.h"

#include <poll.h>

bool IdleWait::Wait(int timeoutMs, int consoleDescriptor, int socketDescriptor)
{
    pollfd watched[2];
    int count = 0;
    int console = -1;
    int socket = -1;
    if (consoleDescriptor >= 0 && !consoleGone) {
        console = count;
        watched[count++] = pollfd{consoleDescriptor, POLLIN, 0};
    }
    if (socketDescriptor >= 0 && !datagramWaiting) {
        socket = count;
        watched[count++] = pollfd{socketDescriptor, POLLIN, 0};
    }
    if (timeoutMs > MaxWaitMs)
        timeoutMs = MaxWaitMs;
    // A signal ends the wait early (EINTR); the main loop then looks at it.
    if (poll(watched, static_cast<nfds_t>(count), timeoutMs) <= 0)
        return false;
    // On hang-up, error or an invalid descriptor the console is left out of later waits, which
    // would otherwise return at once.
    if (console >= 0 && (watched[console].revents & (POLLHUP | POLLERR | POLLNVAL)))
        consoleGone = true;
    // Any event on the socket marks a datagram waiting until StepRan.
    if (socket >= 0 && watched[socket].revents)
        datagramWaiting = true;
    return true;
}
