#pragma once

// Process-wide stack of the names of the sections being run, written out when
// the engine runner catches a crash. Names are stored by pointer (they must
// outlive the process's run: string literals); nothing removes them.
class CrashLog {
public:
    static constexpr int kMaxNames = 128;

    // Stores the name when fewer than kMaxNames are held; ignored otherwise.
    static void Push(const char* name);
    // Joins the names newest first, each followed by ": ", writes them to
    // "crash.log" in the working directory (when it opens) and prints them to
    // standard error.
    static void Write();

    static int Count() { return count; }

private:
    static const char* names[kMaxNames];
    static int count;
};
