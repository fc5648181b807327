#pragma once

#include <cstdio>

// Messages the server prints for its administrator. They go to their stream
// as always; the console, once installed as the sink, shows them among its
// lines too, so a full-screen console cannot hide them.
class AdminMessageSink {
public:
    virtual ~AdminMessageSink() = default;
    virtual void ShowAdminMessage(const char* text) = 0;
};

// Null removes the sink.
void InstallAdminMessageSink(AdminMessageSink* sink);

void PrintAdminMessage(FILE* stream, const char* format, ...) __attribute__((format(printf, 2, 3)));
