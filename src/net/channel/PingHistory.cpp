/*
 * Keeps the last kSize samples in arrival order and also in a sorted copy that Add maintains by
 * insertion, so Average can take a middle window without sorting.
 */
#include "net/channel/PingHistory.h"

void PingHistory::Add(uint32_t sample)
{
    if (count < kSize) {
        samples[count++] = sample;
    } else {
        // When the history is full, the oldest sample leaves the arrival array and one equal value
        // leaves the sorted array, leaving nine sorted entries for the insertion below.
        uint32_t oldest = samples[0];
        for (int i = 1; i < kSize; ++i)
            samples[i - 1] = samples[i];
        samples[kSize - 1] = sample;
        int at = 0;
        while (at < kSize - 1 && sorted[at] != oldest)
            ++at;
        for (int i = at + 1; i < kSize; ++i)
            sorted[i - 1] = sorted[i];
    }
    // count - 1 sorted samples are in place; insert after equal ones.
    int n = count - 1;
    int at = 0;
    while (at < n && sorted[at] <= sample)
        ++at;
    for (int i = n; i > at; --i)
        sorted[i] = sorted[i - 1];
    sorted[at] = sample;
}

uint32_t PingHistory::Average(int n) const
{
    int m = n < count ? n : count;
    if (m <= 0)
        return 0;
    // Centres the window. With 10 samples and n = 4, first = 3, so sorted[3..6] are averaged.
    int first = (count - m) / 2;
    uint64_t sum = 0;
    for (int i = 0; i < m; ++i)
        sum += sorted[first + i];
    return static_cast<uint32_t>(sum / static_cast<uint64_t>(m));
}
