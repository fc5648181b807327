#pragma once

#include <cstdint>

#include "net/listing/RateLimiter.h"

// Replies to connect requests that echo no challenge issued to their source
// (every request is answered, an accept or an error, so an outsider can
// spend them at will; a request that echoes one has shown that its sender
// receives there and is answered without this budget). A handshake takes
// one and a retry a second. An address, over all its ports, may ask a burst of 40 and
// then 20 a second, so one machine on many ports takes no more than one
// client could; all addresses together get 1000 and then 500 replies a
// second. The last quarter of the shared budget is kept for addresses that
// have asked for little of late (new clients): enough flooding addresses
// drain the rest, never that.
class ConnectReplyBudget {
public:
    static constexpr double kBurstPerAddress = 40.0;
    static constexpr double kRatePerAddress = 20.0;
    static constexpr double kBurstTotal = 1000.0;
    static constexpr double kRateTotal = 500.0;
    static constexpr double kReserve = kBurstTotal / 4.0;
    // An address that has spent no more than this of its burst asks little.
    static constexpr double kQuietSpent = 4.0;

    // Takes one reply for the address (network byte order); false when it
    // is to be dropped. Times are the engine's milliseconds.
    bool Allow(uint32_t address, uint32_t now);

private:
    // Every request counts against its address, answered or not: an address
    // refused for want of shared replies has still asked.
    RateLimiter asked{kBurstPerAddress, kRatePerAddress, 1e9, 1e9};
    RateLimiter shared{kBurstTotal, kRateTotal, kBurstTotal, kRateTotal};
};
