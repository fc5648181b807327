#pragma once

#include <array>
#include <string>

// Names of the listing keys as replies and heartbeats carry them: the
// standard keys below 50 have fixed names, 50..254 take the names the server
// registers. The names are copied, so a caller's text may go away.
class ListingKeyNames {
public:
    static constexpr int kFirstRegistered = 50;
    static constexpr int kLastRegistered = 254;

    ListingKeyNames();
    // Numbers outside 50..254 are ignored.
    void Register(int key, const char* name);
    // Null for a key without a name.
    const char* Name(int key) const;

private:
    std::array<std::string, kLastRegistered + 1> names;
    std::array<bool, kLastRegistered + 1> known{};
};
