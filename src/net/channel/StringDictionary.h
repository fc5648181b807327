#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/String.h"
#include "net/channel/DictionaryConfirmations.h"

class NetMessage;

// Per-peer string ids: the writer sends id and text until the id lies below
// its boundary (the receiver confirmed a frame that carried it), then the id
// alone. The server writes, the client reads.
//
// A frame that carried a text may be lost while a later frame, built after
// it, is confirmed: the id then lies below the boundary without the receiver
// ever having learned it. The writer therefore sends an id alone only when a
// frame the receiver confirmed carried its text; any other string below the
// boundary gets a fresh id and goes out with its text again.
class StringDictionary {
public:
    void Write(NetMessage& msg, const String& text);
    // A malformed reference (a bare id never learned, a text without its
    // terminator) sets the message's error flag and yields an empty text.
    String Read(NetMessage& msg);
    void Reset();

    // Writer, per frame: StartFrame before its records; TakeCarried after
    // it, the ids whose texts it carried (kept with the frame); Confirm with
    // those of a frame the receiver confirmed.
    void StartFrame(uint16_t boundary);
    std::vector<uint16_t> TakeCarried() { return confirmations.TakeCarried(); }
    void Confirm(const std::vector<uint16_t>& carriedIds) { confirmations.Confirm(carriedIds); }

    // Writer: a mark taken before a record, and taking back what the record
    // did to the dictionary when it is not sent after all.
    struct WriterMark {
        size_t minted;
        size_t carried;
    };
    WriterMark Mark() const { return {order.size(), confirmations.CarriedCount()}; }
    void RollBack(const WriterMark& mark);

    uint16_t nextId = 0;
    uint16_t writerBoundary = 0;
    uint16_t readerBoundary = 0;

private:
    std::unordered_map<std::string, uint16_t> ids;
    // Strings in the order their ids were given (one entry per id).
    std::vector<std::string> order;
    DictionaryConfirmations confirmations;
    std::unordered_map<uint16_t, String> texts;
};
