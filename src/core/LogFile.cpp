#include "core/LogFile.h"

constinit LogFile gLog(0);

void LogFile::Printf(const char* /*format*/, ...) {}

void LogFile::PrintBox(const char* /*format*/, ...) {}
