#pragma once

#include <cstdint>

#include "core/String.h"
#include "net/listing/ListingChallenge.h"

// Challenges of the connection handshake: the keyed hash of the requester's
// address, its port and the time slot that the listing's challenges use
// (under a secret of its own), written as ten characters of [A-Za-z0-9].
// Nothing is stored per requester, so a flood of requests fills no table.
class HandshakeChallenge {
public:
    String Issue(uint32_t address, uint16_t port, uint64_t nowMs) const;
    bool IsValid(const String& echo, uint32_t address, uint16_t port, uint64_t nowMs) const;

private:
    ListingChallenge hash;
};
