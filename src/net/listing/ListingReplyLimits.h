#pragma once

#include <cstddef>
#include <cstdint>

#include "net/listing/RateLimiter.h"

// Keeps a listing service's answers from amplifying a flood. Every query
// costs its source one of 10 at once, then 5 a second; all replies together
// stay within a byte budget (64 KiB a second unless configured). A source
// that asks rarely is served first: a reply to a source that has spent its
// queries must leave headroom in the byte budget, so the flooders of a
// spoofed flood never take the last bytes a real browser needs.
class ListingReplyLimits {
public:
    static constexpr double kSourceBurst = 10.0;
    static constexpr double kSourceRate = 5.0;
    static constexpr uint32_t kDefaultBytesPerSecond = 64 * 1024;
    // The largest reply the byte budget must hold at once: 8 datagrams of
    // 1400 bytes.
    static constexpr double kLargestReply = 8 * 1400.0;
    // Headroom a source with no queries left must leave (less for a source
    // with more left, none for a full one).
    static constexpr double kHeadroom = 4 * 1400.0;

    explicit ListingReplyLimits(uint32_t bytesPerSecond = kDefaultBytesPerSecond);
    // Starts over with another byte budget (a second's worth at once).
    void SetBytesPerSecond(uint32_t bytesPerSecond);
    uint32_t BytesPerSecond() const { return static_cast<uint32_t>(byteRate); }

    // Charges one query to the source; false when it has none left, so a
    // query that will not be answered costs no work.
    bool TakeQuery(uint32_t address, uint32_t nowMs);
    // Whether a reply of `bytes` to a source that passed TakeQuery fits the
    // byte budget; nothing taken.
    bool CanSend(uint32_t address, size_t bytes, uint32_t nowMs);
    // Takes the reply's bytes when they fit; false (nothing taken) else.
    bool TakeBytes(uint32_t address, size_t bytes, uint32_t nowMs);

private:
    void RefillBytes(uint32_t nowMs);

    RateLimiter sources;
    double byteRate = 0.0;
    double byteCapacity = 0.0;
    double byteTokens = 0.0;
    uint32_t byteTime = 0;
    bool started = false;
};
