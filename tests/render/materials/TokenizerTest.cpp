/*
 * Checks how Tokenizer splits shader script text. Words are lowercased, the delimiters ( ) , < = >
 * { } [ ] come back as steps of their own, // comments run to the end of the line and quotes group
 * text. Tokens() drains a tokenizer into Step records holding token and delimiter, so a whole
 * sequence compares in one EXPECT_EQ. operator<< prints a NUL delimiter as '0' to keep failure
 * messages readable. StringTokenizer is covered as the single-value source that the parser's value
 * readers also accept.
 */
#include "render/materials/ShaderScriptParser.h"
#include "render/materials/Tokenizer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct Step {
    std::string token;
    char delimiter;

    bool operator==(const Step& other) const { return token == other.token && delimiter == other.delimiter; }
};

std::ostream& operator<<(std::ostream& out, const Step& step)
{
    return out << '"' << step.token << "\" '" << (step.delimiter ? step.delimiter : '0') << "'";
}

// Every token up to the first false.
std::vector<Step> Tokens(const std::string& text)
{
    Tokenizer tokenizer(nullptr);
    tokenizer.SetText(text.data(), static_cast<int>(text.size()));
    std::vector<Step> steps;
    // The 64-step cap bounds the loop, so a tokenizer that never returns false fails the
    // comparison instead of hanging the test.
    while (steps.size() < 64 && tokenizer.NextToken())
        steps.push_back({tokenizer.Token(), tokenizer.Delimiter()});
    return steps;
}

struct TokenCase {
    const char* name;
    std::string text;
    std::vector<Step> expected;
};

TEST(Tokenizer, SplitsWordsDelimitersCommentsAndQuotes)
{
    const TokenCase cases[] = {
        // A delimiter that ends a word comes back alone with the word kept;
        // the NUL at the end is read as one empty word.
        {"delimiter after word", "texop[0]", {{"texop", '['}, {"texop", '['}, {"0", ']'}, {"0", ']'}, {"", 0}}},
        {"white space", "Depth  Write\r\n\tTrue", {{"depth", 0}, {"write", 0}, {"true", 0}}},
        {"trailing white space", "word ", {{"word", 0}, {"", 0}}},
        {"comment line", "a // b c\nd", {{"a", 0}, {"d", 0}}},
        {"comment against word", "a// b\nc", {{"a", 0}, {"c", 0}}},
        {"quoted text", "\"Hello, [World] =\" x", {{"hello, [world] =", 0}, {"x", 0}}},
        {"empty quotes end the text", "a \"\" b", {{"a", 0}}},
        {"single slash is a word character", "a/b", {{"a/b", 0}}},
        {"all delimiters", "(),<=>{}", {{"", '('}, {"", ')'}, {"", ','}, {"", '<'}, {"", '='}, {"", '>'},
                                        {"", '{'}, {"", '}'}, {"", 0}}},
        {"empty text", "", {{"", 0}}},
    };
    for (const TokenCase& c : cases)
        EXPECT_EQ(Tokens(c.text), c.expected) << c.name;
}

TEST(Tokenizer, UngetReturnsTheSameTokenAndDelimiterOnce)
{
    const std::string text = "blend=add";
    Tokenizer tokenizer(nullptr);
    tokenizer.SetText(text.data(), static_cast<int>(text.size()));
    ASSERT_TRUE(tokenizer.NextToken());
    ASSERT_TRUE(tokenizer.NextToken()); // bare "="
    ASSERT_TRUE(tokenizer.NextToken());
    EXPECT_STREQ(tokenizer.Token(), "add");
    // Unget steps back one token. Delimiter() then reports the '=' of the bare step before, and
    // the next NextToken reads "add" again with delimiter 0.
    tokenizer.Unget();
    EXPECT_EQ(tokenizer.Delimiter(), '=');
    ASSERT_TRUE(tokenizer.NextToken());
    EXPECT_STREQ(tokenizer.Token(), "add");
    EXPECT_EQ(tokenizer.Delimiter(), 0);
}

TEST(Tokenizer, OverlongWordIsCutAndItsRestConsumed)
{
    // The 300 'A's exceed kMaxTokenLength, so the token is cut and lowercased. The rest of the
    // word, including the final 'B', is skipped instead of being returned as a second token.
    const std::string text = std::string(300, 'A') + "B next";
    const std::vector<Step> steps = Tokens(text);
    ASSERT_GE(steps.size(), 2u);
    EXPECT_EQ(steps[0].token, std::string(Tokenizer::kMaxTokenLength, 'a'));
    EXPECT_EQ(steps[1].token, "next");

    // Exactly the limit keeps every character.
    const std::vector<Step> exact = Tokens(std::string(Tokenizer::kMaxTokenLength, 'q') + " z");
    EXPECT_EQ(exact[0].token.size(), static_cast<size_t>(Tokenizer::kMaxTokenLength));
    EXPECT_EQ(exact[1].token, "z");
}

TEST(Tokenizer, ResettingTheTextStartsOver)
{
    Tokenizer tokenizer(nullptr);
    const std::string first = "\"unclosed quote";
    tokenizer.SetText(first.data(), static_cast<int>(first.size()));
    // The unclosed quote is drained until NextToken fails, which leaves the tokenizer at its end
    // state before SetText is called again.
    while (tokenizer.NextToken()) {
    }
    const std::string second = "fresh";
    tokenizer.SetText(second.data(), static_cast<int>(second.size()));
    ASSERT_TRUE(tokenizer.NextToken());
    EXPECT_STREQ(tokenizer.Token(), "fresh");
}

TEST(StringTokenizer, HandsOneValueToTheValueReaders)
{
    // Unlike Tokenizer, StringTokenizer keeps the value's case ("Add") and has no owner.
    // ParseBlendMode still maps the value to 2.
    StringTokenizer add("Add");
    EXPECT_TRUE(add.NextToken());
    EXPECT_STREQ(add.Token(), "Add");
    EXPECT_EQ(add.Owner(), nullptr);
    EXPECT_EQ(ShaderScriptParser::ParseBlendMode(add), 2);
    StringTokenizer bogus("bogus");
    EXPECT_EQ(ShaderScriptParser::ParseBlendMode(bogus), -1);

    const std::string longValue(400, 'x');
    StringTokenizer cut(longValue.c_str());
    // A 400-character value is cut to kMaxValueLength when the StringTokenizer is constructed.
    EXPECT_EQ(std::string(cut.Token()).size(), static_cast<size_t>(StringTokenizer::kMaxValueLength));
}

} // namespace
