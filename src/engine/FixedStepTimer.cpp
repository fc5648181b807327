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
