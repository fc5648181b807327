#pragma once

#include <array>
#include <cstdint>

// How fast a remote end's sequence numbers move, as the datagrams that reach
// this end show it. Arrivals are counted in buckets of kBucketMs; each one
// vouches for the sequence numbers it moves past the highest seen so far, at
// least 1 and at most kMaxVouch, so that loss does not hide a fast sender
// while one far datagram claims little. The rate is the highest of the last
// kBuckets completed buckets and of the current one so far. A bucket is
// completed by the first arrival after its end, so silence records nothing:
// after an outage the rate shown before it still stands.
class ArrivalRate {
public:
    static constexpr uint32_t kBucketMs = 100;
    static constexpr int kBuckets = 10;
    static constexpr uint32_t kMaxVouch = 4;

    void Note(uint32_t now, uint32_t sequence);
    // Sequence numbers per second.
    uint32_t PerSecond() const;

private:
    // Far above what a socket delivers in a bucket; counts stop there.
    static constexpr uint32_t kMaxCount = 1u << 24;

    std::array<uint32_t, kBuckets> completed{};
    int nextCompleted = 0;
    uint32_t current = 0;
    uint32_t bucketStart = 0;
    bool started = false;
    uint32_t highest = 0;
};
