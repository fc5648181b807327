#pragma once

#include "bindings/ScriptLibraries.h"

#include <algorithm>
#include <cstddef>

// Fixed answers of the client-side libraries, as entry functions: each
// pushes its values and reads no argument, so it accepts any.
namespace ScriptStub {

// Numbers, in order (none for an entry that returns nothing).
template <int... values>
int Numbers([[maybe_unused]] lua_State* L)
{
    (lua_pushnumber(L, values), ...);
    return static_cast<int>(sizeof...(values));
}

inline int Nothing(lua_State* L)
{
    return Numbers<>(L);
}

template <bool value>
int Bool(lua_State* L)
{
    lua_pushboolean(L, value);
    return 1;
}

inline int Nil(lua_State* L)
{
    lua_pushnil(L);
    return 1;
}

// A text literal as a template argument.
template <size_t N>
struct Text {
    char chars[N];
    constexpr Text(const char (&text)[N]) { std::copy_n(text, N, chars); }
};

template <Text text>
int Words(lua_State* L)
{
    lua_pushstring(L, text.chars);
    return 1;
}

} // namespace ScriptStub
