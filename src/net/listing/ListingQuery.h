#pragma once

#include <cstddef>
#include <cstdint>

// A browser's query on the game socket, as far as it is one this server
// answers.
struct ListingQuery {
    enum Kind {
        kNone,             // not answered (';', unknown forms, wrong lengths)
        kChallengeRequest, // FE FD 09
        kThreeFlag,        // FE FD 00 without a challenge
        kChallenged,       // FE FD 00 with a challenge
    };
    Kind kind = kNone;
    uint8_t id[4] = {};
    int32_t challenge = 0;
    bool rules = false;
    bool players = false;
    bool teams = false;
};

// Any bytes are safe: what is not a known form comes back as kNone.
ListingQuery ParseListingQuery(const uint8_t* data, size_t size);
