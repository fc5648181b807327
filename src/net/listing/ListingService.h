#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>

#include "net/listing/ListingAnswers.h"
#include "net/listing/ListingChallenge.h"
#include "net/listing/ListingKeyNames.h"
#include "net/listing/ListingReplyLimits.h"
#include "net/listing/ListingSource.h"

// Answers the browsers' queries on the game socket from a listing source,
// within the reply limits. Addresses are in network byte order, ports in
// host order.
class ListingService {
public:
    using Sender = std::function<void(uint32_t address, uint16_t port, const ListingDatagram& datagram)>;

    ListingService(const ListingKeyNames& names, ListingSource& source, Sender send);
    // Sets a fixed challenge secret (16 bytes) in place of the random one.
    void SetChallengeSecret(const uint8_t secret[16]) { challenge = ListingChallenge(secret); }
    // A server off the public listing answers the local network only.
    void SetLocalOnly(bool value) { localOnly = value; }
    // The byte budget of all replies together.
    void SetReplyBytesPerSecond(uint32_t bytesPerSecond) { limits.SetBytesPerSecond(bytesPerSecond); }

    void HandleQuery(const uint8_t* data, size_t size, uint32_t address, uint16_t port, uint64_t nowMs);

private:
    const ListingKeyNames& names;
    ListingSource& source;
    Sender send;
    ListingChallenge challenge;
    ListingReplyLimits limits;
    bool localOnly = false;
};

// Loopback, link-local and the private ranges (network byte order).
bool IsLocalNetworkAddress(uint32_t address);
