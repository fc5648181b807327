#pragma once

#include <string>
#include <vector>

// What a listing reply is made of: the key numbers of each kind in the order
// they are listed, the number of rows of the player and team lists, and the
// value text of a key. The server's side answers from its listing record;
// the reply builders never see where the values come from.
enum ListingKeyType {
    kListingServerKeys = 0,
    kListingPlayerKeys = 1,
    kListingTeamKeys = 2,
};

class ListingSource {
public:
    virtual ~ListingSource() = default;
    virtual void ListKeys(int keyType, std::vector<int>& keys) = 0;
    // Rows of the player (1) or team (2) list.
    virtual int Count(int keyType) = 0;
    // The value of a key as reply text; the index is the row for player and
    // team keys.
    virtual std::string Value(int keyType, int key, int index) = 0;
};
