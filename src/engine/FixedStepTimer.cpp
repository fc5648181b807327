#include "engine/FixedStepTimer.h"

#include <cmath>

double FixedStepTimer::TakeStep(double frameInterval, double timeScale)
{
    double step;
    if (frameInterval > 0.0) {
        step = std::floor(accumulated / frameInterval) * frameInterval * timeScale;
        accumulated = std::fmod(accumulated, frameInterval);
    } else {
        step = accumulated * timeScale;
        accumulated = 0.0;
    }
    // Game time beyond one second in a single step is dropped.
    return step < 1.0 ? step : 1.0;
}

int FixedStepTimer::MillisecondsUntilStepDue(double frameInterval) const
{
    double left = (frameInterval - accumulated) * 1000.0;
    if (left < 0.0)
        return 0;
    // The clock counts whole milliseconds: after floor(left) + 1 of them
    // the accumulated time is past the interval. The frame timer adds them
    // as milliseconds / 1000.0, whose rounding can move the first due
    // millisecond by one either way.
    int wait = static_cast<int>(std::floor(left)) + 1;
    while (wait > 1 && accumulated + (wait - 1) / 1000.0 > frameInterval)
        --wait;
    while (!(accumulated + wait / 1000.0 > frameInterval))
        ++wait;
    return wait;
}
