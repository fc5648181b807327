#pragma once

#include <cstddef>

// The 6-character secret the listing service knows the game by, handed
// with the game name to the reporting start and to a server-browsing
// object. No string of the program holds it: each use builds it here one
// character at a time and the buffer is wiped when the use ends. Never log
// it.
class ListingGameKey {
public:
    static constexpr size_t kLength = 6;

    ListingGameKey();
    ~ListingGameKey();
    ListingGameKey(const ListingGameKey&) = delete;
    ListingGameKey& operator=(const ListingGameKey&) = delete;

    const char* Text() const { return text; }

private:
    char text[kLength + 1];
};
