#pragma once

#include <cstdint>

class ScriptValue;

// One colour of a configuration table as three integer keys "<prefix>R",
// "<prefix>G" and "<prefix>B", packed 0x00RRGGBB. Each value is truncated to
// an integer and one above 255 read as unsigned (any negative one too)
// becomes 255. When the table or one of the keys is missing (not a number),
// colour keeps its value and the result is false.
bool ReadConfigColour(const ScriptValue& table, const char* prefix, uint32_t& colour);
