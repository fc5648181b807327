#pragma once

#include <string>

struct lua_State;

// A configuration value as a warning names it: a number as "%.14g", a text
// in double quotes with its control characters escaped, true/false, a list
// as "{ 1, "a" }"; long texts and lists are cut short with "...".
std::string DescribeCfgValue(lua_State* L, int index);
