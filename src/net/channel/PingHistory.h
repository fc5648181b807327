#pragma once

#include <cstdint>

// The last ten ping samples in arrival order and sorted.
class PingHistory {
public:
    static constexpr int kSize = 10;

    void Add(uint32_t sample);
    // Integer mean of the middle min(n, count) sorted samples; 0 when empty.
    uint32_t Average(int n) const;
    int GetCount() const { return count; }

private:
    int count = 0;
    uint32_t samples[kSize] = {};
    uint32_t sorted[kSize] = {};
};
