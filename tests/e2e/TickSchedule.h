#pragma once

// The client frames of a test client at a fixed rate, a frame per tick of its
// own schedule, as an uncapped game client sends them. Ticks that a busy
// machine left far behind are dropped, as a game client drops the frames it
// had no time to draw, rather than sent back to back in a burst no client
// sends.

#include <algorithm>
#include <chrono>

class TickSchedule {
public:
    explicit TickSchedule(int perSecond) : perSecond(perSecond) {}

    long long ElapsedUs() const
    {
        return std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - start)
            .count();
    }

    // How many client frames to send now: the ticks due since the last call,
    // at most the newest few.
    long TakeDue()
    {
        const long due = static_cast<long>(ElapsedUs() * perSecond / 1000000);
        const long first = std::max(next, due - kMostBehind);
        next = std::max(next, due + 1);
        return std::max(0L, due + 1 - first);
    }

private:
    // How far behind the newest due tick the oldest one sent may be.
    static constexpr long kMostBehind = 4;
    const int perSecond;
    const std::chrono::steady_clock::time_point start = std::chrono::steady_clock::now();
    long next = 0;
};
