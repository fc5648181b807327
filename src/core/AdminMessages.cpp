#include "core/AdminMessages.h"

#include <cstdarg>
#include <string>

namespace {

AdminMessageSink* gAdminMessageSink = nullptr;

} // namespace

void InstallAdminMessageSink(AdminMessageSink* sink)
{
    gAdminMessageSink = sink;
}

void PrintAdminMessage(FILE* stream, const char* format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    va_list copy;
    va_copy(copy, arguments);
    int length = std::vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    std::string text(length > 0 ? static_cast<size_t>(length) : 0, '\0');
    if (length > 0)
        std::vsnprintf(text.data(), text.size() + 1, format, arguments);
    va_end(arguments);

    std::fputs(text.c_str(), stream);
    std::fflush(stream);
    if (gAdminMessageSink)
        gAdminMessageSink->ShowAdminMessage(text.c_str());
}
