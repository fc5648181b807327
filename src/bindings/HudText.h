#pragma once

#include <string>

// The start of a text holding count + 1 counted characters (at least one)
// with every colour code ("#" and the character after it) before them; it
// ends early with the text, also inside a code.
std::string ColorSubstr(const char* text, int count);
