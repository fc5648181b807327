#pragma once

#include <cstddef>
#include <cstdint>

#include "net/RateLimiter.h"

// Keeps the answers to queries from amplifying a flood: each source address
// gets at most 10 replies at once and then 5 a second; all replies together
// at most 256 KiB a second.
class ListingReplyLimits {
public:
    static constexpr double kSourceBurst = 10.0;
    static constexpr double kSourceRate = 5.0;
    static constexpr double kTotalBytesPerSecond = 256.0 * 1024.0;

    ListingReplyLimits();
    // Whether the source may get a reply at all (nothing taken), so a query
    // that would be refused costs no work.
    bool SourceMayReply(uint32_t address, uint32_t nowMs);
    // Takes one reply of `bytes` bytes; false (nothing taken) when the source
    // or the shared byte budget cannot afford it.
    bool TakeReply(uint32_t address, size_t bytes, uint32_t nowMs);

private:
    RateLimiter sources;
    double byteTokens = kTotalBytesPerSecond;
    uint32_t byteTime = 0;
    bool started = false;
};
