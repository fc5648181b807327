// The second listing service's answer, read back by a reader of its own:
// "EYE1", texts whose length byte counts itself, rules up to an empty text,
// then a flag byte and the flagged texts per player.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "net/listing/SecondListingReply.h"
#include "net/listing/ServerInfo.h"
#include "script/Script.h"
#include "script/ScriptFixture.h"

namespace {

// One player row as decoded: a flag byte, then one text for each set bit.
struct ListedPlayerRow {
    int flags = 0;
    std::vector<std::string> fields; // in flag order, flagged ones only
};

struct Answer {
    // True only if every text read stayed in bounds.
    bool ok = false;
    std::vector<std::string> head; // game name .. max players
    std::vector<std::pair<std::string, std::string>> rules;
    std::vector<ListedPlayerRow> players;
};

// Decodes a reply into an Answer and stops trusting the rest at the first malformed text. It keeps
// a reference, so the byte vector must outlive the reader.
class AnswerReader {
public:
    explicit AnswerReader(const std::vector<uint8_t>& b) : bytes(b) {}

    Answer Read()
    {
        Answer a;
        // Without the "EYE1" prefix, Read returns an Answer with ok false and nothing filled in.
        if (bytes.size() < 4 || std::string(bytes.begin(), bytes.begin() + 4) != "EYE1")
            return a;
        pos = 4;
        for (int i = 0; i < 9; ++i)
            a.head.push_back(Text());
        // Rules are key/value pairs that end at the first empty key or at a failed read.
        for (;;) {
            std::string key = Text();
            if (!good || key.empty())
                break;
            a.rules.push_back({key, Text()});
        }
        // Rows continue until the bytes run out. Bits 1 to 32 are tested lowest first, so flags 61
        // (1+4+8+16+32) read five texts and skip bit 2.
        while (good && pos < bytes.size()) {
            ListedPlayerRow row;
            row.flags = bytes[pos++];
            for (int bit = 1; bit <= 32; bit <<= 1) {
                if (row.flags & bit)
                    row.fields.push_back(Text());
            }
            a.players.push_back(row);
        }
        a.ok = good;
        return a;
    }

private:
    std::string Text()
    {
        // The length byte counts itself, so 0 is invalid and the text must satisfy pos + length <=
        // size. For example, 04 'a' 'b' 'c' at pos 0 yields "abc" and moves pos to 4.
        if (pos >= bytes.size() || bytes[pos] == 0 || pos + bytes[pos] > bytes.size()) {
            good = false;
            return "";
        }
        size_t n = bytes[pos] - 1u;
        std::string t(bytes.begin() + static_cast<long>(pos) + 1, bytes.begin() + static_cast<long>(pos + 1 + n));
        pos += n + 1;
        return t;
    }

    const std::vector<uint8_t>& bytes;
    size_t pos = 0;
    bool good = true;
};

std::vector<std::string> Keys(const Answer& a)
{
    std::vector<std::string> keys;
    for (const auto& rule : a.rules)
        keys.push_back(rule.first);
    return keys;
}

std::string Rule(const Answer& a, const std::string& key)
{
    for (const auto& rule : a.rules) {
        if (rule.first == key)
            return rule.second;
    }
    return "<absent>";
}

class SecondListingReplyTest : public ScriptFixture {
protected:
    Answer Build(const char* os = "Linux")
    {
        // Builds with port 3455 and the rules collected for the given OS text; the reply must
        // never exceed kSecondListingMaxReply.
        std::vector<uint8_t> bytes = BuildSecondListingReply(info, 3455, CollectSecondListingRules(info, os));
        EXPECT_LE(bytes.size(), static_cast<size_t>(kSecondListingMaxReply));
        Answer a = AnswerReader(bytes).Read();
        EXPECT_TRUE(a.ok);
        return a;
    }

    ServerInfo info;
};

TEST_F(SecondListingReplyTest, HeadCarriesTheServerInformation)
{
    info.serverName = String("Dusk Night");
    info.gameType = String("Free For All");
    info.mapName = String("DM_Sacred");
    info.version = String("1.4");
    info.maxPlayers = 8;
    info.playerCount = 5; // the scripts' own count goes into the rules only
    info.password = String("secret");
    // The single used slot is what head[7] counts ("1"), while playerCount 5 appears only in the
    // numplayers rule.
    info.players[2].inUse = true;
    Answer a = Build();
    EXPECT_EQ(a.head, (std::vector<std::string>{"duskhammer", "3455", "Dusk Night", "Free For All", "DM_Sacred", "1.4",
                                                "1", "1", "8"}));
    EXPECT_EQ(Rule(a, "numplayers"), "5");
}

TEST_F(SecondListingReplyTest, RulesFollowTheListingOrderOutsideTeamModes)
{
    gScript.DoString(R"(Cfg = { ServerName = "Cfg Name", ServerPort = 3455, FragLimit = 20, GameMode = "Free For All",
                            Admin = "", Email = "ops@example.org", ServerPassword = "" })");
    info.customVariables.Push(ListingVariable{103, String("clan"), true, String("red"), 0});
    info.customVariables.Push(ListingVariable{104, String("rounds"), false, String("12abc"), 12});
    // A nameless key would end the rules early: it is left out.
    info.customVariables.Push(ListingVariable{105, String(""), true, String("lost"), 0});
    Answer a = Build();
    const std::vector<std::string> expected = {
        "gamevariant", "gamestate", "teamplay", "fraglimit", "teamfraglimit", "timeelapsed", "timelimit",
        "numplayers", "numspectators", "maxplayers", "maxspectators", "email", "os", "cfg_allowbrightskins",
        "cfg_allowbunnyhopping", "cfg_allowforwardrj", "cfg_capturelimit", "cfg_dedicatedserver", "cfg_fraglimit",
        "cfg_gamemode", "cfg_limitfps", "cfg_maxplayers", "cfg_maxspectators", "cfg_nowarmup", "cfg_powerupdrop",
        "cfg_powerups", "cfg_public", "cfg_serverfps", "cfg_servername", "cfg_serverport", "cfg_password",
        "cfg_stopmatchonteamquit", "cfg_teamdamage", "cfg_timelimit", "cfg_warmuptime", "cfg_weaponrespawntime",
        "cfg_weaponsstay", "cfg_votingallowed", "DHTVProxy", "clan", "rounds"};
    EXPECT_EQ(Keys(a), expected);
    EXPECT_TRUE(a.players.empty());
    EXPECT_EQ(Rule(a, "os"), "Linux");
    EXPECT_EQ(Rule(a, "cfg_servername"), "Cfg Name");
    EXPECT_EQ(Rule(a, "cfg_fraglimit"), "20");
    EXPECT_EQ(Rule(a, "cfg_password"), "0");
    EXPECT_EQ(Rule(a, "rounds"), "12abc"); // the value text, for number keys too
    // Twenty digits, one per voting option, all 0 when no option is set to true.
    EXPECT_EQ(Rule(a, "cfg_votingallowed"), "00000000000000000000");
    // No operating-system name: no "os" rule.
    EXPECT_EQ(Rule(Build(""), "os"), "<absent>");
}

// Keys of the wrong type read as the type's empty value, the numbers as
// their reader takes them.
TEST_F(SecondListingReplyTest, MissingOrMistypedCfgKeysReadAsEmptyValues)
{
    struct Case {
        const char* cfg;
        const char* rule;
        const char* value;
    } cases[] = {
        // The game's limits go through their reader: what is no number is
        // refused and the default reported.
        {"Cfg = { FragLimit = 'many' }", "cfg_fraglimit", "20"},
        {"Cfg = { TimeLimit = '30' }", "cfg_timelimit", "30"},
        {"Cfg = { FragLimit = 12.9 }", "cfg_fraglimit", "12"},
        {"Cfg = { ServerName = 5 }", "cfg_servername", ""},
        {"Cfg = { NoWarmup = 1 }", "cfg_nowarmup", "false"},
        {"Cfg = { NoWarmup = true }", "cfg_nowarmup", "true"},
        {"Cfg = { ServerPassword = 'x' }", "cfg_password", "1"},
        {"Cfg = { ServerPassword = 7 }", "cfg_password", "0"},
        {"Cfg = nil", "cfg_maxplayers", "0"},
        {"Cfg = { UserKick = true, UserStartupWeapon = true }", "cfg_votingallowed", "00000001000000000001"},
        {"Cfg = { UserKick = 'yes', UserMapChange = 1, UserBankick = false }", "cfg_votingallowed",
         "00000000000000000000"},
        {"Cfg = { Admin = 'Ann' }", "admin", "Ann"},
        {"Cfg = { Admin = 3 }", "admin", "<absent>"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.cfg);
        gScript.DoString("%s", c.cfg);
        EXPECT_EQ(Rule(Build(), c.rule), c.value);
    }
}

TEST_F(SecondListingReplyTest, TeamModesAddTheSidesAndTheirScores)
{
    // Ann and Cid are on side 1 in slots 0 and 3, giving red "1 4" and 7+2=9. Bob (side 2) and Dee
    // (side 0) are in slots 5 and 6, giving blue "6 7" and 3+4=7.
    info.players[0] = ListingPlayer{true, String("Ann"), 7, 30, 1, 0};
    info.players[3] = ListingPlayer{true, String("Cid"), 2, 50, 1, 0};
    info.players[5] = ListingPlayer{true, String("Bob"), 3, 40, 2, 0};
    info.players[6] = ListingPlayer{true, String("Dee"), 4, 40, 0, 0};
    for (const char* mode : {"Team Deathmatch", "Capture The Flag", "Last Man Standing"}) {
        SCOPED_TRACE(mode);
        gScript.DoString("MPCfg = { GameMode = '%s' }", mode);
        Answer a = Build();
        std::vector<std::string> keys = Keys(a);
        ASSERT_GE(keys.size(), 15u);
        // Indexes 10..14 put the team keys straight after maxspectators (index 10), ahead of
        // email.
        EXPECT_EQ(std::vector<std::string>(keys.begin() + 10, keys.begin() + 15),
                  (std::vector<std::string>{"maxspectators", "redteamscore", "blueteamscore", "redteam", "blueteam"}));
        EXPECT_EQ(Rule(a, "redteam"), "1 4");
        EXPECT_EQ(Rule(a, "blueteam"), "6 7");
        EXPECT_EQ(Rule(a, "redteamscore"), "9");
        EXPECT_EQ(Rule(a, "blueteamscore"), "7");
    }
    // The mode must match exactly, since lowercase, nil MPCfg and a non-string GameMode all give
    // no team rules.
    for (const char* other : {"MPCfg = { GameMode = 'team deathmatch' }", "MPCfg = nil", "MPCfg = { GameMode = 3 }"}) {
        SCOPED_TRACE(other);
        gScript.DoString("%s", other);
        EXPECT_EQ(Rule(Build(), "redteam"), "<absent>");
    }
    // No red player: an empty list and a zero score.
    gScript.DoString("MPCfg = { GameMode = 'Team Deathmatch' }");
    // With no side-1 player left, red keeps its keys but gets an empty list and a score of 0.
    info.players[0].inUse = info.players[3].inUse = false;
    Answer a = Build();
    EXPECT_EQ(Rule(a, "redteam"), "");
    EXPECT_EQ(Rule(a, "redteamscore"), "0");
}

TEST_F(SecondListingReplyTest, PlayersInSlotOrderWithATeamOnlyForAUsedTeamRecord)
{
    // Players are assigned out of order on purpose: the rows come back in slot order 0, 5, 9.
    info.players[5] = ListingPlayer{true, String("Bob"), -3, 40, 2, 0};
    info.players[0] = ListingPlayer{true, String("Ann"), 7, 30, 1, 0};
    info.players[9] = ListingPlayer{true, String("Eve"), 1, 20, 99, 0};
    info.teams[2].inUse = true;
    info.teams[2].name = String("Wolves");
    info.teams[1].name = String("Unused");
    Answer a = Build();
    ASSERT_EQ(a.players.size(), 3u);
    EXPECT_EQ(a.players[0].flags, 1 | 4 | 8 | 16 | 32);
    // Ann's side 1 points at teams[1], which is named but not in use, so bit 2 (team name) is off
    // and her fields are name, colour, score, 30 and an empty text.
    EXPECT_EQ(a.players[0].fields, (std::vector<std::string>{"Ann", "red", "7", "30", ""}));
    EXPECT_EQ(a.players[1].flags, 63);
    // Bob's side 2 uses the in-use record "Wolves", so all six bits are set; his side shows as
    // "blue" and the negative score keeps its sign.
    EXPECT_EQ(a.players[1].fields, (std::vector<std::string>{"Bob", "Wolves", "blue", "-3", "40", ""}));
    EXPECT_EQ(a.players[2].flags, 61); // team 99 names no record
    EXPECT_EQ(a.players[2].fields[0], "Eve");
}

TEST_F(SecondListingReplyTest, LongTextsAreCutAndOverflowingRulesLeftOut)
{
    info.serverName = String(std::string(300, 'n').c_str());
    info.players[0] = ListingPlayer{true, String(std::string(400, 'p').c_str()), 1, 2, 0, 0};
    for (int i = 0; i < 40; ++i) {
        std::string name = "key" + std::to_string(i) + std::string(250, 'k');
        info.customVariables.Push(ListingVariable{uint32_t(103 + i), String(name.c_str()), true,
                                                  String(std::string(250, 'v').c_str()), 0});
    }
    Answer a = Build();
    // One length byte can count at most 255 including itself, so 300 characters are cut to 254.
    EXPECT_EQ(a.head[2], std::string(254, 'n'));
    // Every rule that is there is whole; those that do not fit are gone, and
    // the player still follows the rules' end.
    EXPECT_LT(a.rules.size(), 47u + 40u);
    EXPECT_GT(a.rules.size(), 0u);
    ASSERT_EQ(a.players.size(), 1u);
    EXPECT_EQ(a.players[0].fields[0], std::string(254, 'p'));
}

// The answer to a one-byte query stays one small datagram: players keep
// their room first, and the count names the rows that follow.
TEST_F(SecondListingReplyTest, AFullServerFitsOneSmallDatagramWithItsCountTrue)
{
    size_t rulesAlone = Build().rules.size();
    info.teams[0].inUse = true;
    info.teams[0].name = String(std::string(200, 't').c_str());
    for (int i = 0; i < ServerInfo::kSlots; ++i)
        info.players[i] = ListingPlayer{true, String((std::to_string(i) + std::string(200, 'p')).c_str()), i, 9, 0, 0};
    // About 200 bytes per name means not every slot fits in 1400 bytes, so rows are dropped at the
    // end and rules give way before players.
    std::vector<uint8_t> bytes = BuildSecondListingReply(info, 3455, CollectSecondListingRules(info, "Linux"));
    EXPECT_LE(bytes.size(), 1400u);
    Answer a = AnswerReader(bytes).Read();
    ASSERT_TRUE(a.ok);
    ASSERT_GE(a.players.size(), 2u);
    EXPECT_LT(a.players.size(), static_cast<size_t>(ServerInfo::kSlots));
    // head[7] matches the number of rows actually written, not the number of used slots.
    EXPECT_EQ(a.head[7], std::to_string(a.players.size()));
    EXPECT_EQ(a.players[1].fields[0].substr(0, 2), "1p"); // slot order
    EXPECT_LT(a.rules.size(), rulesAlone);
}

} // namespace
