/*
 * Builds the colour one channel at a time in R, G, B order, shifting each clamped byte in from the
 * right.
 */
#include "nav/ConfigColours.h"

#include "script/ScriptValue.h"

#include <string>

bool ReadConfigColour(const ScriptValue& table, const char* prefix, uint32_t& colour)
{
    static const char kChannels[3] = { 'R', 'G', 'B' };
    uint32_t packed = 0;
    for (char channel : kChannels) {
        const ScriptValue value = table.GetField((std::string(prefix) + channel).c_str());
        if (!value.IsNumber())
            return false;
        uint32_t byte = uint32_t(value.ToInt());
        if (byte > 255)
            byte = 255;
        // R = 1, G = 2, B = 3 gives 0x00010203 after the third pass.
        packed = packed << 8 | byte;
    }
    colour = packed;
    return true;
}
