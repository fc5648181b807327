#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/String.h"

class NetMessage;

// Per-peer string ids: the writer sends id and text until the id lies below
// its boundary (the receiver confirmed a frame that carried it), then the id
// alone. The server writes, the client reads.
class StringDictionary {
public:
    void Write(NetMessage& msg, const String& text);
    // A malformed reference (a bare id never learned, a text without its
    // terminator) sets the message's error flag and yields an empty text.
    String Read(NetMessage& msg);
    void Reset();

    // Writer: how many strings were given ids so far, and taking back the
    // ids given after such a mark (a record that was written but not sent).
    uint32_t Mark() const { return static_cast<uint32_t>(order.size()); }
    void RollBack(uint32_t mark);

    uint16_t nextId = 0;
    uint16_t writerBoundary = 0;
    uint16_t readerBoundary = 0;

private:
    std::unordered_map<std::string, uint16_t> ids;
    std::vector<std::string> order;
    std::unordered_map<uint16_t, String> texts;
};
