#include <gtest/gtest.h>

#include <string>

#include "engine/ServerProgram.h"

namespace {

TEST(ServerProgram, StripColorCodesDropsEachMarkWithItsCharacter)
{
    struct Case {
        const char* text;
        const char* stripped;
    };
    const Case cases[] = {
        {"#1Hello #2world", "Hello world"},
        {"plain", "plain"},
        {"##a", "a"},
        {"end#", "end"},
        {"", ""},
    };
    for (const Case& c : cases) {
        String stripped = StripColorCodes(c.text);
        EXPECT_STREQ(stripped.Length() ? stripped.c_str() : "", c.stripped) << c.text;
    }
}

TEST(ServerProgram, GameModesSelectTheirMapLists)
{
    EXPECT_STREQ(GetGameModeMapListKey("Free For All"), "ServerMapsFFA");
    EXPECT_STREQ(GetGameModeMapListKey("Last Man Standing"), "ServerMapsLMS");
    // Exact and case-sensitive; anything else selects no list.
    EXPECT_EQ(GetGameModeMapListKey("free for all"), nullptr);
    EXPECT_EQ(GetGameModeMapListKey("Custom"), nullptr);
    EXPECT_EQ(GetGameModeMapListKey(nullptr), nullptr);
}

} // namespace
