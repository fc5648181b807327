// The listing layer's pieces on their own: query parsing, the answer
// layouts and their limits, the heartbeat, and the values of the record.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "e2e/ListingQueryClient.h"
#include "net/listing/ListingAnswers.h"
#include "net/listing/ListingHeartbeat.h"
#include "net/listing/ListingQuery.h"
#include "net/listing/ListingValues.h"
#include "net/listing/ServerInfo.h"

namespace {

using Bytes = std::vector<uint8_t>;
using Listing = ListingQueryClient::Listing;
// Static helpers of the test client, taken as function pointers so expected bytes read as Raw(...)
// + Texts(...); the lengths checked below show Texts writes each text followed by a zero byte, so
// "player_" takes eight bytes.
const auto Raw = &ListingQueryClient::Raw;
const auto Texts = &ListingQueryClient::Texts;

// The query id each answer must repeat right after its first byte, as the expected challenge and
// three-flag layouts show.
const uint8_t kId[4] = {0x11, 0x22, 0x33, 0x44};

// A source with given rules and player rows; no team rows.
class TableSource : public ListingSource {
public:
    // Server keys run 50, 51, ... with one per rule value, so a key's value sits at index key
    // minus 50; player keys are always 21 and 22, and every other type, the teams, gets 28 and 29.
    void ListKeys(int keyType, std::vector<int>& keys) override
    {
        // The server branch appends, so the vector must be emptied first in case the caller passes
        // one that still holds an earlier list.
        keys.clear();
        if (keyType == kListingServerKeys)
            for (size_t i = 0; i < ruleValues.size(); ++i)
                keys.push_back(static_cast<int>(50 + i));
        else if (keyType == kListingPlayerKeys)
            keys = {21, 22};
        else
            keys = {28, 29};
    }
    // Only players have rows; rules and teams report 0, which is why the team list below carries
    // field names but no values.
    int Count(int keyType) override { return keyType == kListingPlayerKeys ? static_cast<int>(playerNames.size()) : 0; }
    // Player key 21 gives the row's name and 22 gives ten times the row index, so row 15 reads
    // "150"; rule values are found at key minus 50, and any other request gives an empty text.
    std::string Value(int keyType, int key, int index) override
    {
        if (keyType == kListingServerKeys)
            return ruleValues[static_cast<size_t>(key - 50)];
        if (keyType == kListingPlayerKeys)
            return key == 21 ? playerNames[static_cast<size_t>(index)] : std::to_string(index * 10);
        return "";
    }

    std::vector<std::string> ruleValues;
    std::vector<std::string> playerNames;
};

// The source and the name table live for the whole test, so a second Table call replaces the rows
// but keeps every name the first one registered; keys the source no longer lists, such as 56 after
// a six-rule table, are not offered by ListKeys.
class ListingAnswers : public ::testing::Test {
protected:
    // Rules named k50, k51, ... with the values given.
    ListingTable Table(const std::vector<std::string>& rules, const std::vector<std::string>& players)
    {
        source.ruleValues = rules;
        source.playerNames = players;
        // Names k50 upward are registered for exactly the rule keys the source lists, because keys
        // without a name are dropped when the table is read, as KeysWithoutANameAreLeftOut shows.
        for (size_t i = 0; i < rules.size(); ++i)
            names.Register(static_cast<int>(50 + i), ("k" + std::to_string(50 + i)).c_str());
        return ReadListingTable(source, names);
    }

    TableSource source;
    ListingKeyNames names;
};

TEST(ListingQueryParse, FormsAndLengths)
{
    struct Case {
        Bytes datagram;
        ListingQuery::Kind kind;
        bool rules, players, teams;
    };
    // Challenge requests pass at 7 or 11 bytes but not at 8; in the three-flag form 0xFF asks for
    // a part and 0x00 leaves it out; the challenged form needs four challenge bytes, three 0xFF
    // flags and a closing 01, and any other length or command byte gives kNone.
    const Case cases[] = {
        {{0xFE, 0xFD, 0x09, 1, 2, 3, 4}, ListingQuery::kChallengeRequest, false, false, false},
        {{0xFE, 0xFD, 0x09, 1, 2, 3, 4, 0, 0, 0, 0}, ListingQuery::kChallengeRequest, false, false, false},
        {{0xFE, 0xFD, 0x09, 1, 2, 3, 4, 0}, ListingQuery::kNone, false, false, false},
        {{0xFE, 0xFD, 0x00, 1, 2, 3, 4, 0xFF, 0x00, 0xFF}, ListingQuery::kThreeFlag, true, false, true},
        {{0xFE, 0xFD, 0x00, 1, 2, 3, 4, 0x00, 0xFF, 0x00}, ListingQuery::kThreeFlag, false, true, false},
        {{0xFE, 0xFD, 0x00, 1, 2, 3, 4, 0x80, 0, 0, 1, 0xFF, 0xFF, 0xFF, 0x01}, ListingQuery::kChallenged, true, true, true},
        // No closing 01, a wrong length, another command, ';', the NAT message.
        {{0xFE, 0xFD, 0x00, 1, 2, 3, 4, 0x80, 0, 0, 1, 0xFF, 0xFF, 0xFF, 0x00}, ListingQuery::kNone, false, false, false},
        {{0xFE, 0xFD, 0x00, 1, 2, 3, 4, 0xFF, 0xFF}, ListingQuery::kNone, false, false, false},
        {{0xFE, 0xFD, 0x00, 1, 2, 3, 4, 6, 1, 6, 5, 8, 10, 4, 0, 0}, ListingQuery::kNone, false, false, false},
        {{';'}, ListingQuery::kNone, false, false, false},
        {{0xFE, 0xFD, 0x06, 1, 2, 3, 4, 5, 6, 7, 8}, ListingQuery::kNone, false, false, false},
        {{0xFE, 0xFD}, ListingQuery::kNone, false, false, false},
    };
    for (const Case& c : cases) {
        ListingQuery q = ParseListingQuery(c.datagram.data(), c.datagram.size());
        // Prints the datagram's bytes with any failure, so the failing case can be told apart.
        SCOPED_TRACE(::testing::PrintToString(c.datagram));
        EXPECT_EQ(q.kind, c.kind);
        EXPECT_EQ(q.rules, c.rules);
        EXPECT_EQ(q.players, c.players);
        EXPECT_EQ(q.teams, c.teams);
        // Bytes 3 to 6 of a recognised query become its id; for kNone the id is left unchecked.
        if (c.kind != ListingQuery::kNone) {
            EXPECT_EQ(Bytes(q.id, q.id + 4), Bytes({1, 2, 3, 4}));
        }
    }
    // The challenge is big-endian and signed.
    const Bytes challenged = {0xFE, 0xFD, 0x00, 1, 2, 3, 4, 0x80, 0, 0, 1, 0, 0, 0, 0x01};
    // 0x80 00 00 01 read high byte first is 0x80000001, which as a signed 32-bit value is
    // INT32_MIN + 1.
    EXPECT_EQ(ParseListingQuery(challenged.data(), challenged.size()).challenge, INT32_MIN + 1);
    // A null buffer with a nonzero length must still come back as kNone.
    EXPECT_EQ(ParseListingQuery(nullptr, 10).kind, ListingQuery::kNone);
}

TEST_F(ListingAnswers, ThreeFlagAnswerListsEmptyTeamsByTheirFieldNames)
{
    ListingTable table = Table({"a"}, {"Ann"});
    // Rules off, players and teams on: the expected bytes have no rule section, only a zero byte
    // and the id ahead of the two lists.
    ListingDatagram answer = BuildThreeFlagAnswer(kId, table, false, true, true);
    // Each list opens with two bytes whose second is its row count here (1 player, 0 teams), then
    // its field names closed by an empty text, then the rows; Ann's score is "0" because the
    // source gives row 0 ten times 0.
    std::string expected = Raw({0, 0x11, 0x22, 0x33, 0x44}) + Raw({0, 1}) + Texts({"player_", "score_", ""}) +
                           Texts({"Ann", "0"}) + Raw({0, 0}) + Texts({"team_t", "score_t", ""});
    EXPECT_EQ(std::string(answer.begin(), answer.end()), expected);
}

TEST_F(ListingAnswers, ThreeFlagAnswerLeavesOutWhatDoesNotFit)
{
    // Six 300-character values (cut to 255) and a short one after them:
    // five long ones fit, the sixth is left out, the short one still fits.
    std::vector<std::string> rules(6, std::string(300, 'x'));
    rules.push_back("short");
    ListingTable table = Table(rules, {"Ann", "Bob"});
    ListingDatagram answer = BuildThreeFlagAnswer(kId, table, true, true, true);
    // However long the values, the single datagram stays within kListingDatagramLimit.
    EXPECT_LE(answer.size(), kListingDatagramLimit);
    Listing listing;
    ASSERT_TRUE(ListingQueryClient::ParseThreeFlag(answer, true, true, true, listing));
    // Six rules come back: the five long ones that fit and "short"; the sixth long one, k55, is
    // absent, which Rule reports as "<missing>".
    ASSERT_EQ(listing.rules.size(), 6u);
    // Values are cut to 255 characters before they are placed.
    EXPECT_EQ(listing.rules[0].second, std::string(255, 'x'));
    EXPECT_EQ(listing.Rule("k55"), "<missing>");
    EXPECT_EQ(listing.Rule("k56"), "short");
    EXPECT_EQ(listing.players["player_"], (std::vector<std::string>{"Ann", "Bob"}));

    // Rows that no longer fit go from the end; the count says how many came.
    std::vector<std::string> full(5, std::string(255, 'y'));
    full.push_back(std::string(60, 'z'));
    // Five 255-character rules and a 60-character one leave too little room for all three
    // 40-character names, so rows must go.
    table = Table(full, {std::string(40, 'a'), std::string(40, 'b'), std::string(40, 'c')});
    answer = BuildThreeFlagAnswer(kId, table, true, true, true);
    Listing cut;
    ASSERT_TRUE(ListingQueryClient::ParseThreeFlag(answer, true, true, true, cut));
    EXPECT_LE(answer.size(), kListingDatagramLimit);
    // Any count from 0 to 2 passes, so the check holds for whatever number of rows the limit
    // leaves, as long as the count equals the rows actually sent.
    EXPECT_GE(cut.playerCount, 0);
    EXPECT_LT(cut.playerCount, 3);
    EXPECT_EQ(cut.players["player_"].size(), static_cast<size_t>(cut.playerCount));
}

// Browsers read the rules in the first datagram only, and a list part that
// goes on in the next datagram without closing bytes.
TEST_F(ListingAnswers, SplitAnswerCarriesLongListsOverSeveralDatagrams)
{
    std::vector<std::string> rules;
    for (int i = 0; i < 12; ++i)
        rules.push_back(std::string(200, static_cast<char>('a' + i)));
    rules.push_back("short");
    std::vector<std::string> players;
    for (int i = 0; i < 16; ++i)
        players.push_back(std::string(150, static_cast<char>('A' + i)));
    // Twelve 200-character rules, "short" and sixteen 150-character names are more than one
    // datagram holds, so the answer has to split.
    ListingTable table = Table(rules, players);
    std::vector<ListingDatagram> packets = BuildSplitAnswer(kId, table, true, true, true);
    ASSERT_GT(packets.size(), 2u);
    ASSERT_LE(packets.size(), kListingMaxSplitDatagrams);
    for (size_t i = 0; i < packets.size(); ++i) {
        EXPECT_LE(packets[i].size(), kListingDatagramLimit);
        // Byte 14 is the datagram's index, with 0x80 added on the last; of three datagrams the
        // third carries 0x82.
        EXPECT_EQ(packets[i][14], (i + 1 == packets.size() ? 0x80 : 0) | i);
        // No datagram but the first carries rules.
        if (i > 0) {
            // Byte 15 opens each body; the check below shows it is 1 in the second datagram, ahead
            // of the players' field name.
            EXPECT_NE(packets[i][15], 0) << i;
        }
    }
    // The players start in the second datagram, which ends inside their
    // names with no closing bytes; the third goes on under the field's name
    // at the next row.
    EXPECT_EQ(std::string(packets[1].begin() + 15, packets[1].begin() + 25), Raw({1}) + Texts({"player_"}) + Raw({0}));
    // A nonzero byte just before the last means the datagram ends on a name and its terminator,
    // not on closing zero bytes.
    EXPECT_NE(packets[1][packets[1].size() - 2], 0);
    const std::string third(packets[2].begin() + 15, packets[2].end());
    ASSERT_EQ(third.substr(0, 9), Raw({1}) + Texts({"player_"}));
    // Rows 0 to 8 fill the second datagram (9 × 151 = 1359 bytes), so the third resumes the field
    // at row 9.
    EXPECT_EQ(static_cast<uint8_t>(third[9]), 9); // 9 names of 151 bytes fit a datagram
    // Reassembled in any order, with each field's start index matching.
    std::vector<ListingDatagram> shuffled(packets.rbegin(), packets.rend());
    Listing listing;
    ASSERT_TRUE(ListingQueryClient::ParseSplit(shuffled, listing));
    // Six long rules fit the first datagram; the rest of them are left out,
    // the short one still fits.
    ASSERT_EQ(listing.rules.size(), 7u);
    EXPECT_EQ(listing.Rule("k55"), rules[5]);
    EXPECT_EQ(listing.Rule("k56"), "<missing>");
    EXPECT_EQ(listing.Rule("k62"), "short");
    EXPECT_EQ(listing.players["player_"], players);
    EXPECT_EQ(listing.players["score_"].size(), 16u);
    // Row 15's score is 15 × 10, as the source computes it.
    EXPECT_EQ(listing.players["score_"][15], "150");
    // The source gives the teams no rows, so no team entries come back.
    EXPECT_TRUE(listing.teams.empty());
}

TEST_F(ListingAnswers, SplitAnswerStopsAtEightWellFormedDatagrams)
{
    // Eighty 250-character names need more than eight datagrams, so the answer is cut at the cap.
    std::vector<std::string> players(80, std::string(250, 'p'));
    ListingTable table = Table({"r"}, players);
    std::vector<ListingDatagram> packets = BuildSplitAnswer(kId, table, true, true, true);
    ASSERT_EQ(packets.size(), kListingMaxSplitDatagrams);
    // 0x80 | 7: the eighth datagram, index 7, is still marked last, so the cut answer remains
    // well-formed and parses.
    EXPECT_EQ(packets.back()[14], 0x87);
    Listing listing;
    EXPECT_TRUE(ListingQueryClient::ParseSplit(packets, listing));
    EXPECT_EQ(listing.Rule("k50"), "r");
    // Some players are lost to the cap, while the rule from the first datagram survives.
    EXPECT_LT(listing.players["player_"].size(), 80u);
}

TEST_F(ListingAnswers, KeysWithoutANameAreLeftOut)
{
    source.ruleValues = {"one", "two"};
    // Key 50 gets an empty name and is dropped like an unnamed key, so only "named" for key 51
    // reaches the table.
    names.Register(50, "");
    names.Register(51, "named");
    // Key 300 is refused by Register, as Name(300) returning null shows; key 2 has no name, while
    // key 11 already carries "gamemode" without any registration in this test.
    names.Register(300, "ignored");
    ListingTable table = ReadListingTable(source, names);
    ASSERT_EQ(table.rules.size(), 1u);
    EXPECT_EQ(table.rules[0].first, "named");
    EXPECT_EQ(names.Name(300), nullptr);
    EXPECT_EQ(names.Name(2), nullptr);
    EXPECT_STREQ(names.Name(11), "gamemode");
}

TEST_F(ListingAnswers, ChallengeAnswerAndHeartbeatLayouts)
{
    ListingDatagram challenge = BuildChallengeAnswer(kId, -12345);
    // The challenge answer is 9, the id, and the challenge as signed decimal text.
    EXPECT_EQ(std::string(challenge.begin(), challenge.end()), Raw({9, 0x11, 0x22, 0x33, 0x44}) + Texts({"-12345"}));

    ListingTable table = Table({"v"}, {});
    const uint8_t instance[4] = {9, 8, 7, 6};
    // The heartbeat is 3, the four instance bytes, each named rule as a name text and a value
    // text, then statechanged with 1 for true, closed by an empty text.
    ListingDatagram beat = BuildHeartbeat(instance, table, true);
    EXPECT_EQ(std::string(beat.begin(), beat.end()),
              Raw({3, 9, 8, 7, 6}) + Texts({"k50", "v", "statechanged", "1", ""}));
    // Ten 255-character values would overflow the datagram, so rules are left out, but the closing
    // statechanged 0 and its terminator (16 bytes: 13 + 2 + 1) still end it.
    beat = BuildHeartbeat(instance, Table(std::vector<std::string>(10, std::string(255, 'h')), {}), false);
    EXPECT_LE(beat.size(), kListingDatagramLimit);
    EXPECT_EQ(std::string(beat.end() - 16, beat.end()), Texts({"statechanged", "0", ""}));
}

// The record's values as the listing reads them.
TEST(ListingValues, PlayersCountUsedSlotsAndUnknownKeysAreEmpty)
{
    ServerInfo info;
    // Rows in slots 0 and 5 count as two players; row index 1 then means the second used slot,
    // Bob's, not slot 1.
    info.players[0] = {true, String("Ann"), 3, 20, 1, 4};
    info.players[5] = {true, String("Bob"), 7, 40, 2, 5};
    ServerInfoListingSource source(info);
    EXPECT_EQ(source.Count(kListingPlayerKeys), 2);
    EXPECT_EQ(source.Value(kListingPlayerKeys, 21, 1), "Bob");
    // Key 26 on row 1 gives the last member of Bob's row, 5.
    EXPECT_EQ(source.Value(kListingPlayerKeys, 26, 1), "5");
    // Index 2 is past the used slots, key 23 is not a listed player key, keys 2 and 120 are not
    // served, and teams have none: each gives an empty text.
    EXPECT_EQ(source.Value(kListingPlayerKeys, 21, 2), "");
    EXPECT_EQ(source.Value(kListingPlayerKeys, 23, 0), "");
    EXPECT_EQ(source.Value(kListingServerKeys, 2, 0), "");
    EXPECT_EQ(source.Value(kListingServerKeys, 120, 0), "");
    EXPECT_EQ(source.Value(kListingTeamKeys, 28, 0), "");
    EXPECT_EQ(source.Count(kListingTeamKeys), 0);

    // A fresh record, then a one-character password.
    EXPECT_EQ(source.Value(kListingServerKeys, 1, 0), "Duskhammer MP");
    EXPECT_EQ(source.Value(kListingServerKeys, 11, 0), "closedwaiting");
    EXPECT_EQ(source.Value(kListingServerKeys, 19, 0), "0");
    info.password = String("x");
    // Key 19 follows the password: any non-empty one, even one character, turns it to "1", as it
    // does key 101.
    EXPECT_EQ(source.Value(kListingServerKeys, 19, 0), "1");
    EXPECT_EQ(source.Value(kListingServerKeys, 101, 0), "1");

    // The third member picks the value: false reads the stored number 12 and ignores the text
    // "12abc", true gives the text.
    ListingVariable number{103, String("level"), false, String("12abc"), 12};
    ListingVariable text{104, String("motd"), true, String("hi"), 0};
    info.customVariables.Push(number);
    info.customVariables.Push(text);
    EXPECT_EQ(source.Value(kListingServerKeys, 103, 0), "12");
    EXPECT_EQ(source.Value(kListingServerKeys, 104, 0), "hi");
    std::vector<int> keys;
    source.ListKeys(kListingServerKeys, keys);
    // Fixed server keys first, then 100 to 102, then the custom keys in the order they were
    // pushed.
    EXPECT_EQ(keys, (std::vector<int>{1, 3, 5, 6, 8, 9, 10, 11, 12, 13, 16, 19, 100, 101, 102, 103, 104}));
    source.ListKeys(kListingPlayerKeys, keys);
    // Player keys come in this order, unsorted; 23 is not among them.
    EXPECT_EQ(keys, (std::vector<int>{21, 22, 26, 24, 25}));
}

} // namespace
