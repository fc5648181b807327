#include "core/AdminMessages.h"

#include <cstdarg>
#include <string>
#include <utility>
#include <vector>

namespace {

AdminMessageSink* gAdminMessageSink = nullptr;

// Warnings shown only by the sink, to repeat when it goes. A flood (a client
// sending bad data) keeps its first ones and a count.
const size_t MaxKeptWarnings = 50;
std::vector<std::string> gKeptWarnings;
size_t gDroppedWarnings = 0;
// Other messages the sink took but has not shown yet (the server ended
// before the console drew them), with their stream.
std::vector<std::pair<FILE*, std::string>> gUnshownNotes;
// While held, messages wait behind the kept ones, in order, with their stream.
bool gHeld = false;
std::vector<std::pair<FILE*, std::string>> gHeldMessages;

void KeepWarning(const std::string& text)
{
    if (gKeptWarnings.size() < MaxKeptWarnings)
        gKeptWarnings.push_back(text);
    else
        ++gDroppedWarnings;
}

void RepeatKeptWarnings()
{
    for (const auto& [stream, text] : gUnshownNotes) {
        std::fputs(text.c_str(), stream);
        std::fflush(stream);
    }
    gUnshownNotes.clear();
    for (const std::string& text : gKeptWarnings)
        std::fputs(text.c_str(), stderr);
    std::fflush(stderr);
    for (const auto& [stream, text] : gHeldMessages) {
        std::fputs(text.c_str(), stream);
        std::fflush(stream);
    }
    gHeldMessages.clear();
    if (gDroppedWarnings > 0)
        std::fprintf(stderr, "(%zu more warnings not repeated)\n", gDroppedWarnings);
    std::fflush(stderr);
    gKeptWarnings.clear();
    gDroppedWarnings = 0;
}

} // namespace

void InstallAdminMessageSink(AdminMessageSink* sink)
{
    if (!sink && (gAdminMessageSink || gHeld))
        RepeatKeptWarnings();
    if (!sink)
        gHeld = false;
    gAdminMessageSink = sink;
}

void HoldAdminMessages()
{
    gHeld = true;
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

    if (gHeld) {
        if (gHeldMessages.size() < MaxKeptWarnings)
            gHeldMessages.emplace_back(stream, text);
        else
            ++gDroppedWarnings;
        return;
    }
    if (!gAdminMessageSink) {
        std::fputs(text.c_str(), stream);
        std::fflush(stream);
        return;
    }
    if (text.empty())
        return;
    gAdminMessageSink->ShowAdminMessage(text.c_str());
    if (stream == stderr)
        KeepWarning(text.back() == '\n' ? text : text + "\n");
    else if (gUnshownNotes.size() < MaxKeptWarnings)
        gUnshownNotes.emplace_back(stream, text);
}

void AdminMessagesShown()
{
    // While held, the screen that showed them is about to go: they are said
    // again after it.
    if (!gHeld)
        gUnshownNotes.clear();
}
