/*
 * Maps render-state numbers to their script names by indexing fixed string tables; each public
 * function is a thin wrapper over one bounds-checked lookup.
 */
#include "render/device/RenderNames.h"

#include <iterator>

namespace {

const char* const kCompareFunctions[] = {"never",   "less",     "equal",        "lessequal",
                                         "greater", "notequal", "greaterequal", "always"};
// Twelve entries, so only blend modes 0 to 11 have names.
const char* const kBlendModes[] = {"none",        "alpha",    "add",         "modulate",
                                   "filter",      "translucent", "invmodulate", "subtract",
                                   "revsubtract", "desttranslucent", "destalpha", "modulate2x"};
const char* const kStencilOps[] = {"keep", "zero", "replace", "incrsat", "decrsat", "invert", "incr", "decr"};
const char* const kFillModes[] = {"solid", "lines", "points"};
const char* const kCullModes[] = {"none", "ccw", "cw"};

// A negative value is as much outside the table as one past its end.
template <size_t N>
const char* NameIn(const char* const (&table)[N], int value)
{
    // The sign test comes before the cast to size_t, so a negative value cannot wrap to a huge
    // index; e.g. BlendModeName(12) and CullModeName(-1) both give "ERR".
    return value >= 0 && static_cast<size_t>(value) < N ? table[value] : "ERR";
}

} // namespace

const char* CompareFunctionName(int value)
{
    return NameIn(kCompareFunctions, value);
}

const char* BlendModeName(int value)
{
    return NameIn(kBlendModes, value);
}

const char* StencilOpName(int value)
{
    return NameIn(kStencilOps, value);
}

const char* FillModeName(int value)
{
    return NameIn(kFillModes, value);
}

const char* CullModeName(int value)
{
    return NameIn(kCullModes, value);
}
