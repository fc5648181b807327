#pragma once

#include <string>

// Console lines the scripts format may hold numbers that are none: a NaN or
// an infinity printed as "-nan", "inf" and the like. Such a line gets a mark
// at its end, so a broken position reads as a problem, not as a place.
std::string MarkNonFiniteNumbers(const std::string& line);
