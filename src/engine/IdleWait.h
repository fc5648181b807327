#pragma once

// The main loop's wait while no engine step is due: one poll on the
// console's input and the server socket, up to the time the next step is
// due, so an idle server wakes for its steps, keys and datagrams only.
class IdleWait {
public:
    // An odd frame interval (a script may set any) never stalls the loop
    // for longer than this.
    static constexpr int MaxWaitMs = 100;

    // Descriptors of -1 are not watched. True when input ended the wait.
    bool Wait(int timeoutMs, int consoleDescriptor, int socketDescriptor);
    // A step ran, which reads the socket's datagrams.
    void StepRan() { datagramWaiting = false; }

private:
    // A datagram wakes one wait; it stays unread until the next step, and
    // watching for it again would spin.
    bool datagramWaiting = false;
    // A console whose terminal went away reads as ready for ever.
    bool consoleGone = false;
};
