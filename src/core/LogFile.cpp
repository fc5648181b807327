/*
 * The printf-style calls on gLog have one effect: when an observer is installed, the text is
 * formatted and handed to it, and otherwise nothing is formatted.
 */
#include "core/LogFile.h"
#include "core/LogObserver.h"

#include <cstdarg>
#include <cstdio>
#include <vector>

constinit LogFile gLog(0);

namespace {

constinit LogObserver gObserver = nullptr;

void Observe(const LogFile& log, const char* format, va_list args)
{
    if (!gObserver)
        return;
    va_list measure;
    // vsnprintf consumes a va_list, so the length is measured on a copy and args stays usable for
    // the real formatting.
    va_copy(measure, args);
    const int length = vsnprintf(nullptr, 0, format, measure);
    va_end(measure);
    if (length < 0)
        return;
    std::vector<char> text(static_cast<size_t>(length) + 1);
    vsnprintf(text.data(), text.size(), format, args);
    gObserver(log, text.data());
}

}

void SetLogObserver(LogObserver observer)
{
    gObserver = observer;
}

void LogFile::Printf(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    Observe(*this, format, args);
    va_end(args);
}

void LogFile::PrintBox(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    Observe(*this, format, args);
    va_end(args);
}
