/*
 * Copies the start of a text for ColorSubstr, keeping each '#' and the character after it
 * uncounted, until count + 1 characters have been counted.
 */
#include "bindings/HudText.h"

std::string ColorSubstr(const char* text, int count)
{
    std::string out;
    int counted = 0;
    const char* c = text;
    do {
        if (*c == '#') {
            out += *c++;
            if (!*c)
                break;
            out += *c++;
        }
        if (!*c)
            break;
        out += *c++;
        ++counted;
    } while (counted <= count);
    return out;
}
