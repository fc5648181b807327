#include "engine/ConsoleStreams.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <unistd.h>

#include "engine/ConsoleScreenOutput.h"

namespace {

ConsoleScreenOutput* gRoute = nullptr;
FILE* gOwnStdout = nullptr;
FILE* gOwnStderr = nullptr;

ssize_t WriteStream(void* cookie, const char* data, size_t size)
{
    if (gRoute) {
        gRoute->Write(data, size);
        return static_cast<ssize_t>(size);
    }
    int descriptor = static_cast<int>(reinterpret_cast<intptr_t>(cookie));
    size_t written = 0;
    while (written < size) {
        ssize_t n = write(descriptor, data + written, size - written);
        if (n > 0)
            written += static_cast<size_t>(n);
        else if (!(n < 0 && errno == EINTR))
            break;
    }
    return written > 0 || size == 0 ? static_cast<ssize_t>(written) : -1;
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

} // namespace

void RouteStandardStreams(ConsoleScreenOutput* output)
{
    static FILE* routedStdout = OpenRoutedStream(STDOUT_FILENO);
    static FILE* routedStderr = OpenRoutedStream(STDERR_FILENO);
    if (!output || !routedStdout || !routedStderr || gRoute)
        return;
    gOwnStdout = stdout;
    gOwnStderr = stderr;
    SwitchStreams(routedStdout, routedStderr, output);
}

void RestoreStandardStreams()
{
    if (gRoute)
        SwitchStreams(gOwnStdout, gOwnStderr, nullptr);
}
