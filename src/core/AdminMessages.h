#pragma once

#include <cstdio>

// Messages the server prints for its administrator. They go to their stream
// as always; the console, once installed as the sink, shows them among its
// lines too, so a full-screen console cannot hide them. Messages for
// standard error are warnings; those the sink took are kept, and the sink's
// removal (the terminal restored) repeats them on standard error, so they
// outlast the console's screen.
class AdminMessageSink {
public:
    virtual ~AdminMessageSink() = default;
    virtual void ShowAdminMessage(const char* text) = 0;
};

// Null removes the sink and repeats the warnings it kept.
void InstallAdminMessageSink(AdminMessageSink* sink);

void PrintAdminMessage(FILE* stream, const char* format, ...) __attribute__((format(printf, 2, 3)));
