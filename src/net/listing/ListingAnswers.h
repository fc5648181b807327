#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "net/listing/ListingKeyNames.h"
#include "net/listing/ListingSource.h"

using ListingDatagram = std::vector<uint8_t>;

constexpr size_t kListingDatagramLimit = 1400;
constexpr size_t kListingMaxSplitDatagrams = 8;
// Longest key name or value a reply carries; longer ones are cut, so every
// entry fits a datagram of its own.
constexpr size_t kListingMaxText = 255;

// A player or team list: its field names and, per field, one value per row.
struct ListingList {
    std::vector<std::string> fields;
    std::vector<std::vector<std::string>> columns;
    int rows = 0;
};

// Everything a reply can carry, read once per query.
struct ListingTable {
    std::vector<std::pair<std::string, std::string>> rules;
    ListingList players;
    ListingList teams;
};

// Keys without a name, or with an empty one (which would end the list), are
// left out; at most 255 rows per list (the count is one byte).
ListingTable ReadListingTable(ListingSource& source, const ListingKeyNames& names);

// A kind byte and the 4 bytes of an id (the query's, or an instance key).
ListingDatagram ListingHeader(uint8_t kind, const uint8_t id[4]);

ListingDatagram BuildThreeFlagAnswer(const uint8_t id[4], const ListingTable& table, bool rules, bool players,
                                     bool teams);
ListingDatagram BuildChallengeAnswer(const uint8_t id[4], int32_t challenge);
std::vector<ListingDatagram> BuildSplitAnswer(const uint8_t id[4], const ListingTable& table, bool rules,
                                              bool players, bool teams);
