/*
 * Checks the static value readers of ShaderScriptParser: word vocabularies read through a
 * Tokenizer, stream-format codes, saturating integers, hardware classes, vertex element types and
 * the reverse name lookups. Each table-driven case pairs an input with its expected code. The
 * input is streamed into the failure message so a failing row can be identified.
 */
#include "render/materials/ShaderScriptParser.h"
#include "render/materials/Tokenizer.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>

namespace {

// Reads one reader's value from a one-word script.
template <class Reader>
int ReadOne(Reader reader, const std::string& text)
{
    // The tokenizer has no owner and has read nothing yet, so each reader has to pull its one word
    // itself.
    Tokenizer tokenizer(nullptr);
    tokenizer.SetText(text.data(), static_cast<int>(text.size()));
    return reader(tokenizer);
}

TEST(ShaderValues, VocabulariesMapWordsAndRejectOthers)
{
    struct Case {
        int (*reader)(Tokenizer&);
        const char* word;
        int expected;
    };
    // Mixed case such as "GreaterEqual" still matches. An empty or unknown word yields -1 instead
    // of a default code.
    const Case cases[] = {
        {ShaderScriptParser::ParseCompareFunc, "never", 0},
        {ShaderScriptParser::ParseCompareFunc, "GreaterEqual", 6},
        {ShaderScriptParser::ParseCompareFunc, "always", 7},
        {ShaderScriptParser::ParseStencilOp, "decr", 7},
        {ShaderScriptParser::ParseStencilOp, "incrsat", 3},
        {ShaderScriptParser::ParseCullMode, "cw", 2},
        {ShaderScriptParser::ParseFillMode, "points", 2},
        {ShaderScriptParser::ParseBlendMode, "modulate2x", 11},
        {ShaderScriptParser::ParseBlendMode, "desttranslucent", 9},
        {ShaderScriptParser::ParseTexOp, "previousmodulate", 15},
        {ShaderScriptParser::ParseTexOp, "disable", -1},
        {ShaderScriptParser::ParseTexArg, "previous_ar", 5},
        {ShaderScriptParser::ParseTexGen, "reflect", 128},
        {ShaderScriptParser::ParseAddressMode, "mirror", 3},
        {ShaderScriptParser::ParseFilter, "bilinear_nomips", 2},
        {ShaderScriptParser::ParseBlendMode, "", -1},
        {ShaderScriptParser::ParseCullMode, "sideways", -1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ReadOne(c.reader, c.word), c.expected) << c.word;
}

TEST(ShaderValues, StreamFormatsFromWords)
{
    struct Case {
        const char* word;
        uint32_t expected;
    };
    // Expected codes are built from the word's characters in order, and the first character lands
    // in the lowest four bits. For example, "44444444" fills all eight nibbles, while
    // "123412341234" keeps only "12341234" and gives 0x43214321.
    const Case cases[] = {
        {"ntu", 0x233},
        {"TU2", 0x224},
        {"332", 0x233},
        {"3c", 0x53},
        {"3C4", 0x453},
        {"33ub4", 0x633},      // a named element type from the third character
        {"33UB4N", 0xD33},
        {"33zz", 0x033},       // an unknown name adds nothing
        {"3x2", 0x3},          // elsewhere an unknown character ends the word
        {"44444444", 0x44444444},
        {"123412341234", 0x43214321},  // only eight characters fit the code
        {"", 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ShaderScriptParser::ParseStreamDef(c.word), c.expected) << c.word;
}

TEST(ShaderValues, IntegersSaturateInsteadOfOverflowing)
{
    struct Case {
        const char* text;
        int expected;
    };
    // Values beyond the range of int clamp to INT_MAX or INT_MIN instead of wrapping. Trailing
    // non-digits end the number, so "12abc" reads as 12. Text with no digits, including a lone
    // sign, reads as 0.
    const Case cases[] = {
        {"42", 42}, {"-7", -7}, {"+3", 3}, {"12abc", 12}, {"abc", 0}, {"", 0}, {"-", 0},
        {"2147483647", INT_MAX}, {"2147483648", INT_MAX}, {"99999999999999999999999", INT_MAX},
        {"-2147483648", INT_MIN}, {"-99999999999999999999999", INT_MIN},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ShaderScriptParser::ParseInteger(c.text), c.expected) << c.text;
}

TEST(ShaderValues, HardwareClassesAndElementTypes)
{
    // Unknown names map to 0 in both readers. "S2N" shows that element types also accept mixed
    // case.
    EXPECT_EQ(ShaderScriptParser::ParseHardwareClass("tnl"), 1);
    EXPECT_EQ(ShaderScriptParser::ParseHardwareClass("nv40"), 6);
    EXPECT_EQ(ShaderScriptParser::ParseHardwareClass("voodoo"), 0);
    EXPECT_EQ(ShaderScriptParser::ParseVertexElementType("d3n"), 15);
    EXPECT_EQ(ShaderScriptParser::ParseVertexElementType("S2N"), 9);
    EXPECT_EQ(ShaderScriptParser::ParseVertexElementType("f3"), 0);
}

TEST(ShaderValues, ListingNames)
{
    // Codes without a listing name, here 0, 5 and 15, come back as "*" instead of null.
    EXPECT_STREQ(ShaderScriptParser::TexOpName(1), "disable");
    EXPECT_STREQ(ShaderScriptParser::TexOpName(14), "modulatealphaadd");
    EXPECT_STREQ(ShaderScriptParser::TexOpName(15), "*");
    EXPECT_STREQ(ShaderScriptParser::TexArgName(4), "texture");
    EXPECT_STREQ(ShaderScriptParser::TexArgName(5), "*");
    EXPECT_STREQ(ShaderScriptParser::TexArgName(0), "*");
}

} // namespace
