#pragma once

#include "script/CfgSetting.h"

// The game's limits, which the scripts enforce and the listings report as
// whole numbers: any int serves (0 or less is "no limit" to the scripts);
// the fallbacks are the configuration's defaults.
inline constexpr CfgSetting kListedLimitSettings[] = {
    {"FragLimit", -2147483648.0, 2147483647.0, 20},
    {"TimeLimit", -2147483648.0, 2147483647.0, 15},
    {"CaptureLimit", -2147483648.0, 2147483647.0, 0},
    {"WarmUpTime", -2147483648.0, 2147483647.0, 0},
    {"WeaponRespawnTime", -2147483648.0, 2147483647.0, 30},
};
