/*
 * Answers queries over the list of recorded calls. Named collects pointers to the matching calls
 * in recording order, and Count and Args are built on it. Last scans backwards and Names joins
 * every name. Add appends a call whose draw fields and copies are empty, and returns a reference
 * so the device can fill them in after logging.
 */
#include "RecordingDevice.h"

std::vector<Vector3> DeviceCall::Positions() const
{
    std::vector<Vector3> out;
    // Fewer than three floats cannot hold a position, and zero would keep the loop below from ever
    // advancing.
    if (floatsPerVertex < 3)
        return out;
    // Steps one whole vertex at a time and drops a trailing partial vertex. For example, 5 floats
    // per vertex over 10 floats gives i = 0 and then 5, which is two positions.
    for (size_t i = 0; i + 3 <= vertices.size(); i += static_cast<size_t>(floatsPerVertex))
        out.emplace_back(vertices[i], vertices[i + 1], vertices[i + 2]);
    return out;
}

std::vector<const DeviceCall*> DeviceCallLog::Named(std::string_view name) const
{
    // The pointers are valid only until the next Add or Clear, because pushing into the vector may
    // move its elements.
    std::vector<const DeviceCall*> out;
    for (const DeviceCall& call : calls)
        if (call.name == name)
            out.push_back(&call);
    return out;
}

int DeviceCallLog::Count(std::string_view name) const
{
    return static_cast<int>(Named(name).size());
}

std::vector<std::string> DeviceCallLog::Args(std::string_view name) const
{
    std::vector<std::string> out;
    for (const DeviceCall* call : Named(name))
        out.push_back(call->args);
    return out;
}

const DeviceCall* DeviceCallLog::Last(std::string_view name) const
{
    for (auto it = calls.rbegin(); it != calls.rend(); ++it)
        if (it->name == name)
            return &*it;
    return nullptr;
}

std::string DeviceCallLog::Names() const
{
    std::string out;
    for (const DeviceCall& call : calls) {
        if (!out.empty())
            out += ' ';
        out += call.name;
    }
    return out;
}

DeviceCall& DeviceCallLog::Add(std::string name, std::string args)
{
    calls.push_back(DeviceCall{std::move(name), std::move(args), {}, 0, std::nullopt, {}, std::nullopt});
    // The next Add invalidates this reference, so callers finish filling it in before they log
    // another call.
    return calls.back();
}
