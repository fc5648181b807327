#pragma once

// The engine's log channel. This build writes no log: every operation is
// empty, so the texts handed to it are dropped. Callers still format their
// messages through Printf, which keeps the texts checked by the compiler.
//
// Process-wide objects and their order: the file systems gFileSystem and
// gSoundFileSystem come first, then gLog, then the script host gScript; they
// are destroyed in the reverse order at exit. gLog has a constant constructor
// and no destructor, so it is ready before any dynamic initialisation runs and
// is never torn down: its place in that order can never go wrong, whichever
// translation unit is initialised first.
class LogFile {
public:
    // flag: 0 for gLog; nothing depends on it.
    constexpr explicit LogFile(int flag = 0) { (void)flag; }

    void Open(const char* /*fileName*/) {}
    void Printf(const char* format, ...) __attribute__((format(printf, 2, 3)));
    void PrintBox(const char* format, ...) __attribute__((format(printf, 2, 3)));
    void Flush() {}
    void EndEntry() {}
    void Close() {}
};

extern LogFile gLog;
