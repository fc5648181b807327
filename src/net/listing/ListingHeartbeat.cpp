// Heartbeat to the master, one datagram of at most 1400 bytes:
//   03, instance key (4), (key \0 value \0)* for the listed server keys,
//   "statechanged" \0, "1" \0 for a state-change notice or "0" \0 otherwise, \0
// Keys that do not fit are left out.
#include "net/listing/ListingHeartbeat.h"

#include <string>

namespace {

void Put(ListingDatagram& out, const std::string& text)
{
    out.insert(out.end(), text.begin(), text.end());
    out.push_back(0);
}

} // namespace

ListingDatagram BuildHeartbeat(const uint8_t instanceKey[4], const ListingTable& table, bool stateChanged)
{
    static const std::string kStateKey = "statechanged";
    ListingDatagram out = ListingHeader(3, instanceKey);
    size_t tail = kStateKey.size() + 1 + 2 + 1;
    for (const auto& [key, value] : table.rules) {
        if (out.size() + key.size() + value.size() + 2 + tail > kListingDatagramLimit)
            continue;
        Put(out, key);
        Put(out, value);
    }
    Put(out, kStateKey);
    Put(out, stateChanged ? "1" : "0");
    out.push_back(0);
    return out;
}
