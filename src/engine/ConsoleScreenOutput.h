#pragma once

#include <cstddef>
#include <string>

#include "engine/BoundedOutput.h"

// The console's screen output, kept off the terminal's pace. The terminal
// library writes into a memory file of its own; each pass moves what it
// wrote on to the terminal (or whatever standard output is: a pipe, a file)
// as far as it takes it at once, without ever waiting on it, whoever owns it
// (BoundedOutput.h). A terminal that stops reading (a paused window, a
// stalled link, XOFF from an outer terminal) or a pipe whose reader stalls
// then costs the game loop nothing: past MaxPendingBytes, while it takes
// nothing (or past MaxPendingBytesReading, while it takes less than comes),
// the output is dropped and the screen is drawn anew once it reads again.
// A hung-up terminal gets nothing more.
class ConsoleScreenOutput {
public:
    static constexpr size_t MaxPendingBytes = 256 << 10;
    static constexpr size_t MaxPendingBytesReading = 16 << 20;

    ~ConsoleScreenOutput();

    // Opens the memory file, its output going to the given descriptor. False
    // (nothing opened) when the descriptor is not open or no memory file
    // could be made.
    bool Open(int descriptor);
    bool IsOpen() const { return capture >= 0; }
    // Where the library is to write.
    int CaptureDescriptor() const { return capture; }
    // The descriptor output goes to (the terminal, for its size); -1 when
    // not open.
    int TerminalDescriptor() const { return terminal.Descriptor(); }
    // Moves what the library wrote on to the terminal without waiting.
    void Flush();
    // Other output for the terminal (standard output and error while the
    // console runs): after what the library wrote so far, the same way.
    void Write(const char* data, size_t size);
    // True once after output was dropped, when the terminal takes output
    // again: the screen it shows is not the library's and needs a full redraw.
    bool TakeRedrawRequest();
    // Gives what is left up to timeoutMs to go out, then closes.
    void Close(int timeoutMs);

private:
    void TakeCaptured();
    // How many bytes the terminal took.
    size_t WriteTerminal();

    int capture = -1;
    BoundedOutput terminal;
    std::string pending;
    bool dropped = false;
};
