/*
 * Keeps one BoundedOutput per descriptor, found by a linear search, and one process-wide deadline
 * set by the first StartFinalOutput. Each write passes the milliseconds left as its limit, or -1
 * before the start. A short write marks that writer stalled, and it refuses data until its
 * descriptor is found to stand for a different file.
 */
#include "engine/FinalOutput.h"

#include <chrono>
#include <memory>
#include <vector>

#include "engine/BoundedOutput.h"

namespace {

using Clock = std::chrono::steady_clock;

bool gStarted = false;
Clock::time_point gDeadline;

struct Writer {
    BoundedOutput output;
    // Something was dropped: nothing more goes out, so what did stays in order.
    bool stalled = false;
};

std::vector<std::unique_ptr<Writer>> gWriters;

Writer& WriterFor(int descriptor)
{
    for (const std::unique_ptr<Writer>& known : gWriters) {
        if (known->output.Descriptor() != descriptor)
            continue;
        // A number closed and used again is learnt anew.
        if (!known->output.StandsForSameFile()) {
            known->output.Attach(descriptor);
            known->stalled = false;
        }
        return *known;
    }
    gWriters.push_back(std::make_unique<Writer>());
    gWriters.back()->output.Attach(descriptor);
    return *gWriters.back();
}

} // namespace

void StartFinalOutput(int timeoutMs)
{
    // Only the first call sets the deadline; a later call cannot extend it.
    if (gStarted)
        return;
    gStarted = true;
    gDeadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
}

int FinalOutputMsLeft()
{
    if (!gStarted)
        return 0;
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(gDeadline - Clock::now()).count();
    return left > 0 ? static_cast<int>(left) : 0;
}

bool WriteFinalOutput(int descriptor, const char* data, size_t size)
{
    Writer& writer = WriterFor(descriptor);
    // An empty write to a stalled writer still reports success, since nothing is dropped.
    if (writer.stalled)
        return size == 0;
    const size_t taken = writer.output.Write(data, size, gStarted ? FinalOutputMsLeft() : -1);
    writer.stalled = taken < size;
    return !writer.stalled;
}
