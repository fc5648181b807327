// Queries in (FE FD 09 challenge request, FE FD 00 three-flag or challenged
// query; layouts in ListingQuery.cpp) and their answers out to the source
// (layouts in ListingAnswers.cpp). Anything else gets nothing.
#include "net/listing/ListingService.h"

#include <utility>
#include <vector>

#include "net/listing/ListingQuery.h"

ListingService::ListingService(const ListingKeyNames& names_, ListingSource& source_, Sender send_)
    : names(names_), source(source_), send(std::move(send_))
{
}

bool IsLocalNetworkAddress(uint32_t address)
{
    const uint8_t* b = reinterpret_cast<const uint8_t*>(&address);
    return b[0] == 127 || b[0] == 10 || (b[0] == 172 && (b[1] & 0xF0) == 16) || (b[0] == 192 && b[1] == 168) ||
           (b[0] == 169 && b[1] == 254);
}

void ListingService::HandleQuery(const uint8_t* data, size_t size, uint32_t address, uint16_t port, uint64_t nowMs)
{
    ListingQuery query = ParseListingQuery(data, size);
    if (query.kind == ListingQuery::kNone)
        return;
    if (localOnly && !IsLocalNetworkAddress(address))
        return;
    uint32_t limitTime = static_cast<uint32_t>(nowMs);
    if (!limits.TakeQuery(address, limitTime))
        return;
    std::vector<ListingDatagram> replies;
    switch (query.kind) {
    case ListingQuery::kChallengeRequest:
        replies.push_back(BuildChallengeAnswer(query.id, challenge.Issue(address, port, nowMs)));
        break;
    case ListingQuery::kThreeFlag: {
        ListingTable table = ReadListingTable(source, names);
        replies.push_back(BuildThreeFlagAnswer(query.id, table, query.rules, query.players, query.teams));
        break;
    }
    case ListingQuery::kChallenged: {
        // A wrong guess has cost the source its query, so guessing is not free.
        if (!challenge.IsValid(query.challenge, address, port, nowMs))
            return;
        ListingTable table = ReadListingTable(source, names);
        replies = BuildSplitAnswer(query.id, table, query.rules, query.players, query.teams);
        break;
    }
    case ListingQuery::kNone:
        return;
    }
    size_t bytes = 0;
    for (const ListingDatagram& reply : replies)
        bytes += reply.size();
    if (!limits.TakeBytes(address, bytes, limitTime))
        return;
    for (const ListingDatagram& reply : replies)
        send(address, port, reply);
}
