#pragma once

#include <cstdint>
#include <unordered_map>

// Token buckets per source (an address, or an address and port) plus one
// shared by all sources. A source
// may spend `perSourceBurst` events at once and regains `perSourceRate` per
// second; all sources together `totalBurst` and `totalRate`. Times are the
// engine's milliseconds.
class RateLimiter {
public:
    RateLimiter(double perSourceBurst, double perSourceRate, double totalBurst, double totalRate);

    // Takes one event for the source; false (nothing taken) when either the
    // source's bucket or the shared one is empty. The shared bucket keeps
    // `totalReserve` events back from this call: a caller gives a source it
    // trusts less a reserve, so the sources it trusts more find events left.
    bool Allow(uint64_t source, uint32_t now, double totalReserve = 0.0);
    // Whether the source's bucket still holds an event, without taking one.
    bool HasBudget(uint64_t source, uint32_t now);
    // The events the source's bucket holds now.
    double Tokens(uint64_t source, uint32_t now);
    void Clear();

private:
    struct Bucket {
        double tokens = 0.0;
        uint32_t time = 0;
    };

    void Refill(Bucket& bucket, double burst, double rate, uint32_t now) const;
    Bucket& SourceBucket(uint64_t source, uint32_t now);

    double perSourceBurst;
    double perSourceRate;
    double totalBurst;
    double totalRate;
    Bucket total;
    bool totalStarted = false;
    std::unordered_map<uint64_t, Bucket> sources;
};
