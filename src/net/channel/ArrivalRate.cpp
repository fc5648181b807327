/*
 * Note moves the current count into the completed ring once kBucketMs has passed, then adds each
 * arrival's vouched count. PerSecond scales the busiest bucket to a per-second figure.
 */
#include "net/channel/ArrivalRate.h"

#include <algorithm>

void ArrivalRate::Note(uint32_t now, uint32_t sequence)
{
    if (!started) {
        started = true;
        bucketStart = now;
    } else if (now - bucketStart >= kBucketMs) {
        completed[nextCompleted] = current;
        nextCompleted = (nextCompleted + 1) % kBuckets;
        current = 0;
        bucketStart = now;
    }
    // Highest 10 and sequence 17 vouch min(7, 4) = 4. A repeated or older sequence vouches 1.
    uint32_t vouched = sequence > highest ? std::min(sequence - highest, kMaxVouch) : 1;
    highest = std::max(highest, sequence);
    current = std::min(current + vouched, kMaxCount);
}

uint32_t ArrivalRate::PerSecond() const
{
    uint32_t most = current;
    for (uint32_t count : completed)
        most = std::max(most, count);
    // 1000 / 100 is a factor of 10, so a count of 30 reads as 300.
    return most * (1000 / kBucketMs);
}
