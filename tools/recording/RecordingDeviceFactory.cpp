/*
 * Keeps one shared set of factory settings and a journal behind a function-local static, which
 * every function here reaches through State(). Constructing a RecordingDeviceFactory resets that
 * state and installs MakeRecordingDevice as the render device factory, keeping the previous one so
 * the destructor can put it back. Each create either fails once when armed by FailNextCreate or
 * makes a RecordingDevice that takes the current hardware class and error handler. Every attempt
 * adds a journal line, and a successful one also becomes Latest.
 */
#include "RecordingDevice.h"

#include <cstdio>

namespace {

struct FactoryState {
    int hwClass = 6;
    bool failNext = false;
    RecordingDevice* latest = nullptr;
    std::vector<std::string> journal;
    std::function<void(const std::string&)> onError;
    int serials = 0;
};

FactoryState& State()
{
    static FactoryState state;
    return state;
}

RenderDeviceFactory gPrevious = nullptr;

RenderDevice* MakeRecordingDevice(int kind)
{
    FactoryState& state = State();
    char event[64];
    // The flag is consumed by one create attempt, so only the next create fails, and latest keeps
    // pointing at the previous device.
    if (state.failNext) {
        state.failNext = false;
        std::snprintf(event, sizeof event, "create %d failed", kind);
        state.journal.emplace_back(event);
        return nullptr;
    }
    auto* device = new RecordingDevice(kind);
    device->hwClass = state.hwClass;
    if (state.onError)
        device->SetErrorHandler(state.onError);
    // For example, kind 2 on a device whose serial is 3 journals "create 2 #3".
    std::snprintf(event, sizeof event, "create %d #%d", kind, device->Serial());
    state.journal.emplace_back(event);
    state.latest = device;
    return device;
}

}

void JournalDeviceEvent(const std::string& event)
{
    State().journal.push_back(event);
}

int NextDeviceSerial()
{
    // Pre-increment makes the first serial 1, since the constructor resets the counter to 0.
    return ++State().serials;
}

// The factory forgets a device as it goes, so Latest never dangles.
void ForgetDevice(const RecordingDevice* device)
{
    if (State().latest == device)
        State().latest = nullptr;
}

RecordingDeviceFactory::RecordingDeviceFactory(int hwClass)
{
    // Replaces the whole state, so the journal, error handler, failure flag and serial counter all
    // start fresh for each factory.
    State() = FactoryState{};
    State().hwClass = hwClass;
    // The returned factory is kept so the destructor can reinstate it.
    gPrevious = SetRenderDeviceFactory(MakeRecordingDevice);
}

RecordingDeviceFactory::~RecordingDeviceFactory()
{
    SetRenderDeviceFactory(gPrevious);
    gPrevious = nullptr;
    State().latest = nullptr;
}

void RecordingDeviceFactory::FailNextCreate()
{
    State().failNext = true;
}

RecordingDevice* RecordingDeviceFactory::Latest() const
{
    return State().latest;
}

const std::vector<std::string>& RecordingDeviceFactory::Journal() const
{
    return State().journal;
}

void RecordingDeviceFactory::SetHardwareClass(int hwClass)
{
    State().hwClass = hwClass;
}

void RecordingDeviceFactory::SetErrorHandler(std::function<void(const std::string&)> handler)
{
    State().onError = std::move(handler);
}
