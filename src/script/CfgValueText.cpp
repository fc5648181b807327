/*
 * Turns a Lua value into short text for warnings: numbers as %.14g, texts quoted, cut and escaped,
 * tables by their first eight items.
 */
#include "script/CfgValueText.h"

#include <cstdio>

extern "C" {
#include <lua.h>
}

namespace {

constexpr size_t kMaxTextBytes = 64;
constexpr int kMaxListItems = 8;

std::string Quote(const char* text, size_t length)
{
    std::string quoted = "\"";
    size_t shown = length < kMaxTextBytes ? length : kMaxTextBytes;
    // At most 64 bytes are shown; quotes and backslashes get a backslash, and control bytes and
    // DEL become a backslash with three decimal digits, e.g. a tab as \009.
    for (size_t i = 0; i < shown; ++i) {
        unsigned char c = static_cast<unsigned char>(text[i]);
        if (c == '"' || c == '\\') {
            quoted += '\\';
            quoted += static_cast<char>(c);
        } else if (c < 32 || c == 127) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\%03u", c);
            quoted += escaped;
        } else {
            quoted += static_cast<char>(c);
        }
    }
    if (shown < length)
        quoted += "...";
    return quoted + "\"";
}

std::string DescribeScalar(lua_State* L, int index)
{
    switch (lua_type(L, index)) {
    case LUA_TNUMBER: {
        char text[32];
        std::snprintf(text, sizeof text, "%.14g", lua_tonumber(L, index));
        return text;
    }
    case LUA_TSTRING: {
        size_t length = 0;
        const char* text = lua_tolstring(L, index, &length);
        return Quote(text, length);
    }
    case LUA_TBOOLEAN:
        return lua_toboolean(L, index) ? "true" : "false";
    // Nested tables are not opened, so a list prints one level deep.
    case LUA_TTABLE:
        return "{ ... }";
    default:
        return lua_typename(L, lua_type(L, index));
    }
}

} // namespace

std::string DescribeCfgValue(lua_State* L, int index)
{
    if (lua_type(L, index) != LUA_TTABLE)
        return DescribeScalar(L, index);
    // A negative index is made absolute because each lua_rawgeti push would shift it: -1 with 5
    // values on the stack becomes 5.
    int table = index > 0 ? index : lua_gettop(L) + index + 1;
    // lua_objlen gives the table's length; a table with only named keys has length 0 and prints as
    // {}.
    int count = static_cast<int>(lua_objlen(L, table));
    if (count == 0)
        return "{}";
    std::string text = "{ ";
    for (int i = 1; i <= count && i <= kMaxListItems; ++i) {
        if (i > 1)
            text += ", ";
        lua_rawgeti(L, table, i);
        text += DescribeScalar(L, -1);
        lua_pop(L, 1);
    }
    if (count > kMaxListItems)
        text += ", ...";
    return text + " }";
}
