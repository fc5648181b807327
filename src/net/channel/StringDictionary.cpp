#include "net/channel/StringDictionary.h"

#include "net/channel/NetMessage.h"

namespace {

const size_t kMaxIds = 65536;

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
    if (found != ids.end() && !(found->second < writerBoundary && !confirmations.IsConfirmed(found->second))) {
        id = found->second;
        if (id < writerBoundary) {
            msg.WriteU16(id);
            return;
        }
    } else {
        // New, or below the boundary with its text in no confirmed frame.
        // Every 16-bit id given: another would stand for two texts.
        if (order.size() >= kMaxIds) {
            msg.SetError();
            return;
        }
        id = nextId++;
        ids[key] = id;
        order.push_back(key);
    }
    msg.WriteU16(id);
    msg.WriteString(key.c_str());
    confirmations.Carried(id);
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
    confirmations.Clear();
    texts.clear();
    nextId = 0;
    writerBoundary = 0;
    readerBoundary = 0;
}

void StringDictionary::StartFrame(uint16_t boundary)
{
    writerBoundary = boundary;
    confirmations.TakeCarried();
}

void StringDictionary::RollBack(const WriterMark& mark)
{
    while (order.size() > mark.minted) {
        --nextId;
        auto found = ids.find(order.back());
        if (found != ids.end() && found->second == nextId)
            ids.erase(found);
        order.pop_back();
    }
    confirmations.DropCarriedFrom(mark.carried);
}
