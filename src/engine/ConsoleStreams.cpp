#include "engine/ConsoleStreams.h"

#include <cstdint>
#include <cstdio>
#include <unistd.h>

#include "engine/ConsoleScreenOutput.h"
#include "engine/FinalOutput.h"

namespace {

ConsoleScreenOutput* gRoute = nullptr;

ssize_t WriteStream(void* cookie, const char* data, size_t size)
{
    if (gRoute) {
        gRoute->Write(data, size);
        return static_cast<ssize_t>(size);
    }
    // What the descriptor does not take in time is dropped, not an error:
    // the stream goes on, and so does the process's end.
    WriteFinalOutput(static_cast<int>(reinterpret_cast<intptr_t>(cookie)), data, size);
    return static_cast<ssize_t>(size);
}

FILE* OpenRoutedStream(int descriptor)
{
    cookie_io_functions_t functions{};
    functions.write = WriteStream;
    FILE* stream = fopencookie(reinterpret_cast<void*>(static_cast<intptr_t>(descriptor)), "w", functions);
    // Unbuffered: each print takes its place among the screen's output.
    if (stream)
        setvbuf(stream, nullptr, _IONBF, 0);
    return stream;
}

// What the streams hold so far goes out the way it was printed for.
void SwitchStreams(FILE* output, FILE* error, ConsoleScreenOutput* route)
{
    fflush(stdout);
    fflush(stderr);
    stdout = output;
    stderr = error;
    gRoute = route;
}

FILE* RoutedStdout()
{
    static FILE* stream = OpenRoutedStream(STDOUT_FILENO);
    return stream;
}

FILE* RoutedStderr()
{
    static FILE* stream = OpenRoutedStream(STDERR_FILENO);
    return stream;
}

} // namespace

void RouteStandardStreams(ConsoleScreenOutput* output)
{
    if (!output || !RoutedStdout() || !RoutedStderr() || gRoute)
        return;
    SwitchStreams(RoutedStdout(), RoutedStderr(), output);
}

void EndStandardStreamRoute()
{
    if (!RoutedStdout() || !RoutedStderr())
        return;
    SwitchStreams(RoutedStdout(), RoutedStderr(), nullptr);
}
