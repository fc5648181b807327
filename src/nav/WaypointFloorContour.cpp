#include "nav/WaypointFloor.h"

#include <cmath>

namespace {

// A loop whose turns add up to less than this cannot be oriented.
constexpr float kMinTurnSum = 0.3f;

} // namespace

bool WaypointFloorContour::ContainsPoint(const Vector3& p) const
{
    const uint8_t verdict = (CountCrossings(p) & 1) ? outer : uint8_t(outer ^ 1);
    return verdict != 0;
}

bool WaypointFloorContour::ComputeOuter()
{
    if (points.Count() < 3)
        return false;
    const float sum = TurnSum();
    if (std::fabs(sum) < kMinTurnSum)
        return false;
    outer = sum > 0.0f ? 1 : 0;
    return true;
}
