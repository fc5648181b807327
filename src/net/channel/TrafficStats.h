#pragma once

#include <cstdint>

// Traffic counters of one peer over one period (or since the peer began).
struct TrafficStats {
    explicit TrafficStats(uint32_t startTime_ = 0) : startTime(startTime_) {}

    void Reset(uint32_t startTime_) { *this = TrafficStats(startTime_); }
    TrafficStats& operator+=(const TrafficStats& other);

    uint32_t startTime;
    uint32_t bytesSent = 0;
    uint32_t bytesReceived = 0;
    uint32_t datagramsSent = 0;
    uint32_t datagramsReceived = 0;
    uint32_t framesSent = 0;
    uint32_t framesReceived = 0;
    uint32_t reliableSetsAcknowledged = 0;
    uint32_t datagramsExpected = 0;
    uint32_t datagramsLost = 0;
};
