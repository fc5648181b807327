#include "net/listing/ListingReplyLimits.h"

#include <algorithm>

namespace {

// The per-source limiter's own shared bucket is never the bound: the byte
// budget is.
constexpr double kUnbounded = 1e15;

} // namespace

ListingReplyLimits::ListingReplyLimits(uint32_t bytesPerSecond)
    : sources(kSourceBurst, kSourceRate, kUnbounded, kUnbounded)
{
    SetBytesPerSecond(bytesPerSecond);
}

void ListingReplyLimits::SetBytesPerSecond(uint32_t bytesPerSecond)
{
    byteRate = static_cast<double>(bytesPerSecond);
    // Even a small budget holds one whole reply and the headroom, or the
    // largest replies could never leave.
    byteCapacity = std::max(byteRate, kLargestReply + kHeadroom);
    byteTokens = byteCapacity;
    started = false;
    sources.Clear();
}

void ListingReplyLimits::RefillBytes(uint32_t nowMs)
{
    if (!started) {
        byteTime = nowMs;
        started = true;
    }
    uint32_t elapsed = nowMs - byteTime;
    // A clock that stepped back (wrapped difference) refills nothing.
    if (elapsed < 0x80000000u)
        byteTokens = std::min(byteCapacity, byteTokens + elapsed * byteRate / 1000.0);
    byteTime = nowMs;
}

bool ListingReplyLimits::TakeQuery(uint32_t address, uint32_t nowMs)
{
    return sources.Allow(address, nowMs);
}

bool ListingReplyLimits::CanSend(uint32_t address, size_t bytes, uint32_t nowMs)
{
    RefillBytes(nowMs);
    // The source's queries left after this one, as a share of a full burst.
    double left = std::clamp(sources.Tokens(address, nowMs) / (kSourceBurst - 1.0), 0.0, 1.0);
    return static_cast<double>(bytes) + (1.0 - left) * kHeadroom <= byteTokens;
}

bool ListingReplyLimits::TakeBytes(uint32_t address, size_t bytes, uint32_t nowMs)
{
    if (!CanSend(address, bytes, nowMs))
        return false;
    byteTokens -= static_cast<double>(bytes);
    return true;
}
