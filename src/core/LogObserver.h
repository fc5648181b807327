#pragma once

class LogFile;

// Tools that show what the engine logs install an observer: it receives
// every text handed to any log, formatted, as handed over. Null (the
// default, and always in the server) formats nothing.
using LogObserver = void (*)(const LogFile& log, const char* text);
void SetLogObserver(LogObserver observer);
