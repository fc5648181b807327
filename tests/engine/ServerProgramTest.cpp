/*
 * Tests the dedicated server's start-up helpers: stripping console colour marks, picking a
 * map-list key from a game mode name, and joining the typed arguments into the engine's command
 * line. The last test parses the built line with a real Engine to see which values win.
 */
#include <gtest/gtest.h>

#include <string>

#include "engine/Engine.h"
#include "engine/ServerProgram.h"

namespace {

TEST(ServerProgram, StripColorCodesDropsEachMarkWithItsCharacter)
{
    struct Case {
        const char* text;
        const char* stripped;
    };
    // A "#" always takes the next character with it, so "##a" leaves "a". A lone trailing "#" is
    // dropped by itself.
    const Case cases[] = {
        {"#1Hello #2world", "Hello world"},
        {"plain", "plain"},
        {"##a", "a"},
        {"end#", "end"},
        {"", ""},
    };
    for (const Case& c : cases) {
        String stripped = StripColorCodes(c.text);
        EXPECT_STREQ(stripped.Text(), c.stripped) << c.text;
    }
}

TEST(ServerProgram, GameModesSelectTheirMapLists)
{
    // Only the two exact mode names map to a key; null input gives null instead of failing.
    EXPECT_STREQ(GetGameModeMapListKey("Free For All"), "ServerMapsFFA");
    EXPECT_STREQ(GetGameModeMapListKey("Last Man Standing"), "ServerMapsLMS");
    // Exact and case-sensitive; anything else selects no list.
    EXPECT_EQ(GetGameModeMapListKey("free for all"), nullptr);
    EXPECT_EQ(GetGameModeMapListKey("Custom"), nullptr);
    EXPECT_EQ(GetGameModeMapListKey(nullptr), nullptr);
}

TEST(ServerProgram, NoArgumentsGiveTheEngineTheDefaultLine)
{
    char program[] = "Bin/dedserver";
    // JoinArguments skips argv[0], so the program name alone gives an empty string.
    char* argv[] = {program, nullptr};
    String typed = JoinArguments(1, argv);
    EXPECT_EQ(typed.Length(), 0);
    String line = BuildEngineCommandLine(typed, "DM_Sacred", 3455);
    // The built line starts with a space, puts the configured map and port after +dedicatedserver,
    // and ends with "-game editorgame".
    EXPECT_STREQ(line.c_str(), " +dedicatedserver +map DM_Sacred +port 3455 -game editorgame");
}

TEST(ServerProgram, ConfiguredMapAndPortWinWhileTypedOptionsSurvive)
{
    char program[] = "Bin/dedserver";
    char port[] = "+port";
    char portValue[] = "1234";
    char map[] = "+map";
    char mapValue[] = "Typed";
    char password[] = "+password";
    char passwordValue[] = "secret7";
    char* argv[] = {program, port, portValue, map, mapValue, password, passwordValue, nullptr};
    String typed = JoinArguments(7, argv);
    // Each typed argument is followed by one space, including the last.
    EXPECT_STREQ(typed.c_str(), "+port 1234 +map Typed +password secret7 ");

    Engine engine;
    // The configured "Arena" and 4000 are what the engine ends up with, although the typed +map
    // and +port are also in the line. The typed +password still reaches the engine.
    engine.ParseCommandLine(BuildEngineCommandLine(typed, "Arena", 4000).c_str());
    EXPECT_STREQ(engine.mapName.c_str(), "Arena");
    EXPECT_EQ(engine.port, 4000);
    EXPECT_STREQ(engine.password.c_str(), "secret7");
    EXPECT_TRUE(engine.dedicated);
}

} // namespace
