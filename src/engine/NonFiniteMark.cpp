#include "engine/NonFiniteMark.h"

#include <cctype>
#include <strings.h>

namespace {

const char* const Mark = "  <- INVALID: not a finite number";

bool IsWordCharacter(char c)
{
    return std::isalnum(static_cast<unsigned char>(c)) || c == '_';
}

// "nan" or "inf" (any case, as printf and Lua spell them) standing alone,
// not inside a word such as "info" or "nancy".
bool HoldsNonFiniteNumber(const std::string& line)
{
    for (size_t at = 0; at + 3 <= line.size(); ++at) {
        if (at > 0 && IsWordCharacter(line[at - 1]))
            continue;
        const char* here = line.c_str() + at;
        if (strncasecmp(here, "nan", 3) != 0 && strncasecmp(here, "inf", 3) != 0)
            continue;
        size_t end = at + 3;
        if (strncasecmp(here, "infinity", 8) == 0)
            end = at + 8;
        if (end == line.size() || !IsWordCharacter(line[end]))
            return true;
    }
    return false;
}

} // namespace

std::string MarkNonFiniteNumbers(const std::string& line)
{
    return HoldsNonFiniteNumber(line) ? line + Mark : line;
}
