/*
 * Maps strings to 16-bit ids for one peer. Write gives ids in first-use order and sends the text
 * with the id while the id is at or above writerBoundary. Read caches texts by id and uses
 * readerBoundary to decide whether a text follows. Mark and RollBack take back the ids given to
 * records that were not sent.
 */
#include "net/StringDictionary.h"

#include "net/NetMessage.h"

namespace {

// A null String maps to the empty key, so null and empty text share one id.
std::string Key(const String& text)
{
    return text.c_str() ? std::string(text.c_str()) : std::string();
}

} // namespace

void StringDictionary::Write(NetMessage& msg, const String& text)
{
    std::string key = Key(text);
    auto found = ids.find(key);
    uint16_t id;
    if (found == ids.end()) {
        id = nextId++;
        ids.emplace(key, id);
        order.push_back(key);
    } else {
        id = found->second;
    }
    msg.WriteU16(id);
    // A new id always carries its text. A known id repeats it until the boundary passes it, so a
    // lost frame does not leave the reader without the text.
    if (found == ids.end() || id >= writerBoundary)
        msg.WriteString(key.c_str());
}

String StringDictionary::Read(NetMessage& msg)
{
    uint16_t id = msg.ReadU16();
    if (msg.HasError())
        return String("");
    auto found = texts.find(id);
    if (found == texts.end()) {
        // Below the boundary the writer sends the id alone: a text for an
        // id this end never learned does not follow.
        if (id < readerBoundary) {
            msg.SetError();
            return String("");
        }
        String text = msg.ReadString();
        if (msg.HasError())
            return String("");
        texts.emplace(id, text);
        return text;
    }
    // A known id at or above the boundary still has its text on the wire. The text is read and
    // dropped to keep the message aligned, and the cached text is returned.
    if (id >= readerBoundary) {
        msg.ReadString();
        if (msg.HasError())
            return String("");
    }
    return found->second;
}

void StringDictionary::Reset()
{
    ids.clear();
    order.clear();
    texts.clear();
    nextId = 0;
    writerBoundary = 0;
    readerBoundary = 0;
}

// Ids are given in sequence, so popping the newest keys and decrementing nextId returns to the
// state at the mark. For example, mark 3 with 5 ids given pops ids 4 and then 3.
void StringDictionary::RollBack(uint32_t mark)
{
    while (order.size() > mark) {
        ids.erase(order.back());
        order.pop_back();
        --nextId;
    }
}
