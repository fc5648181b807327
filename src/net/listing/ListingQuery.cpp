// Browser queries on the game socket (everything else there is ignored):
//   challenge request: FE FD 09, id (4) [, 4 more bytes some browsers add]
//   three-flag query:  FE FD 00, id (4), rules, players, teams (one byte each: 00 no, else yes)
//   challenged query:  FE FD 00, id (4), challenge (4, big-endian), rules, players, teams, 01
// A ';' query gets no answer.
#include "net/listing/ListingQuery.h"

#include <cstring>

ListingQuery ParseListingQuery(const uint8_t* data, size_t size)
{
    ListingQuery query;
    if (!data || size < 7 || data[0] != 0xFE || data[1] != 0xFD)
        return query;
    std::memcpy(query.id, data + 3, 4);
    if (data[2] == 0x09) {
        if (size == 7 || size == 11)
            query.kind = ListingQuery::kChallengeRequest;
        return query;
    }
    if (data[2] != 0x00)
        return query;
    const uint8_t* flags;
    if (size == 10) {
        query.kind = ListingQuery::kThreeFlag;
        flags = data + 7;
    } else if (size == 15 && data[14] == 0x01) {
        query.kind = ListingQuery::kChallenged;
        query.challenge = static_cast<int32_t>(uint32_t(data[7]) << 24 | uint32_t(data[8]) << 16 |
                                               uint32_t(data[9]) << 8 | uint32_t(data[10]));
        flags = data + 11;
    } else {
        return query;
    }
    query.rules = flags[0] != 0;
    query.players = flags[1] != 0;
    query.teams = flags[2] != 0;
    return query;
}
