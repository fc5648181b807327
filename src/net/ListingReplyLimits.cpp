#include "net/ListingReplyLimits.h"

namespace {

// The per-source limiter's own shared bucket is never the bound: the byte
// budget below is.
constexpr double kUnbounded = 1e15;

} // namespace

ListingReplyLimits::ListingReplyLimits() : sources(kSourceBurst, kSourceRate, kUnbounded, kUnbounded) {}

bool ListingReplyLimits::SourceMayReply(uint32_t address, uint32_t nowMs)
{
    return sources.HasBudget(address, nowMs);
}

bool ListingReplyLimits::TakeReply(uint32_t address, size_t bytes, uint32_t nowMs)
{
    if (!started) {
        byteTime = nowMs;
        started = true;
    }
    uint32_t elapsed = nowMs - byteTime;
    // A clock that stepped back (wrapped difference) refills nothing.
    if (elapsed < 0x80000000u) {
        byteTokens += elapsed * kTotalBytesPerSecond / 1000.0;
        if (byteTokens > kTotalBytesPerSecond)
            byteTokens = kTotalBytesPerSecond;
    }
    byteTime = nowMs;
    if (static_cast<double>(bytes) > byteTokens || !sources.Allow(address, nowMs))
        return false;
    byteTokens -= static_cast<double>(bytes);
    return true;
}
