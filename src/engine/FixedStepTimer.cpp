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
    // the accumulated time is past the interval.
    return static_cast<int>(std::floor(left)) + 1;
}
