#include "net/listing/RateLimiter.h"

#include <cstddef>

namespace {

// Past this many tracked sources the full (idle) ones are forgotten, so a
// flood from many addresses cannot grow the table without bound.
constexpr size_t kMaxTrackedSources = 4096;

} // namespace

RateLimiter::RateLimiter(double perSourceBurst_, double perSourceRate_, double totalBurst_, double totalRate_)
    : perSourceBurst(perSourceBurst_), perSourceRate(perSourceRate_), totalBurst(totalBurst_), totalRate(totalRate_)
{
}

void RateLimiter::Refill(Bucket& bucket, double burst, double rate, uint32_t now) const
{
    uint32_t elapsed = now - bucket.time;
    // A clock that stepped back (wrapped difference) refills nothing.
    if (elapsed < 0x80000000u) {
        bucket.tokens += elapsed * rate / 1000.0;
        if (bucket.tokens > burst)
            bucket.tokens = burst;
    }
    bucket.time = now;
}

RateLimiter::Bucket& RateLimiter::SourceBucket(uint64_t source, uint32_t now)
{
    auto it = sources.find(source);
    if (it != sources.end()) {
        Refill(it->second, perSourceBurst, perSourceRate, now);
        return it->second;
    }
    if (sources.size() >= kMaxTrackedSources) {
        for (auto s = sources.begin(); s != sources.end();) {
            Refill(s->second, perSourceBurst, perSourceRate, now);
            if (s->second.tokens >= perSourceBurst)
                s = sources.erase(s);
            else
                ++s;
        }
        // Still crowded: every source is mid-flood; start over rather than
        // grow (the shared bucket still bounds the total).
        if (sources.size() >= kMaxTrackedSources)
            sources.clear();
    }
    Bucket& bucket = sources[source];
    bucket.tokens = perSourceBurst;
    bucket.time = now;
    return bucket;
}

bool RateLimiter::HasBudget(uint64_t source, uint32_t now)
{
    return SourceBucket(source, now).tokens >= 1.0;
}

double RateLimiter::Tokens(uint64_t source, uint32_t now)
{
    return SourceBucket(source, now).tokens;
}

bool RateLimiter::Allow(uint64_t source, uint32_t now, double totalReserve)
{
    if (!totalStarted) {
        total.tokens = totalBurst;
        total.time = now;
        totalStarted = true;
    }
    Refill(total, totalBurst, totalRate, now);
    Bucket& bucket = SourceBucket(source, now);
    if (bucket.tokens < 1.0 || total.tokens < 1.0 + totalReserve)
        return false;
    bucket.tokens -= 1.0;
    total.tokens -= 1.0;
    return true;
}

void RateLimiter::Clear()
{
    sources.clear();
    totalStarted = false;
}
