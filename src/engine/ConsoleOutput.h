#pragma once

#include <string>

// The console's screen output, kept off the terminal's pace. The terminal
// library writes to standard output; while this runs, that is a pipe, and
// each pass moves what arrived on to the terminal as far as the terminal
// takes it without waiting. A terminal that stops reading (a stalled link, a
// paused window) then costs the game loop nothing.
class ConsoleOutput {
public:
    ~ConsoleOutput();

    // Puts the pipe in front of the terminal on the given descriptor. False
    // (and nothing changed) when the descriptor is no terminal.
    bool Start(int descriptor);
    // Moves what the library wrote on to the terminal, without waiting.
    void Pump();
    // True while output of an earlier frame has not reached the terminal.
    bool HasPending() const { return !pending.empty(); }
    // The terminal itself (for its size and modes), or -1 when not started.
    int TerminalDescriptor() const { return terminal; }
    // Gives what is left up to timeoutMs to go out, then puts the terminal
    // back on the descriptor.
    void Stop(int timeoutMs);

private:
    void ReadPipe();
    void WriteTerminal();

    int descriptor = -1;
    int terminal = -1;  // the terminal, opened anew without blocking
    int original = -1;  // what the descriptor was, put back by Stop
    int pipeRead = -1;
    std::string pending;
};
