#pragma once

#include <cstdio>

// Messages the server prints for its administrator. Each is written once:
// while a sink is installed (the console runs) it goes to the sink only,
// otherwise to its stream. Messages for standard error are warnings; those
// the sink took are kept, and the sink's removal (the terminal restored)
// repeats them on standard error, so they outlast the console's screen.
// Other messages the sink never got to show go to their stream then too.
class AdminMessageSink {
public:
    virtual ~AdminMessageSink() = default;
    virtual void ShowAdminMessage(const char* text) = 0;
};

// Null removes the sink and repeats the warnings it kept, then says what was
// held.
void InstallAdminMessageSink(AdminMessageSink* sink);

// From here until the sink's removal, messages are neither shown nor written:
// they wait behind the kept ones. A stop saves the settings and closes the
// game this way, and says what they said on the terminal it gives back.
void HoldAdminMessages();

// The sink has shown every message it took.
void AdminMessagesShown();

void PrintAdminMessage(FILE* stream, const char* format, ...) __attribute__((format(printf, 2, 3)));
