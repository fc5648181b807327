#include "physics/movement/PhysicsObjectFrameTime.h"

#include <cmath>

uint8_t AddPlayerFrameTime(float& remainder, uint8_t savedMs, float seconds)
{
    if (std::isnan(seconds))
        return savedMs;
    remainder += seconds;
    // In double precision: 0.016 s (a float a hair above) is 17 ms.
    const double up = std::ceil(static_cast<double>(remainder) * 1000.0);
    // Saturating conversion; anything beyond the u8 range ends the same way.
    const int n = up > 100000.0 ? 100000 : (up < -100000.0 ? -100000 : static_cast<int>(up));
    remainder = static_cast<float>(static_cast<double>(remainder) - n / 1000.0);
    const int sum = savedMs + n;
    return sum >= 0 && sum < 256 ? static_cast<uint8_t>(sum) : 30;
}
