// Value vocabularies of shader scripts: render-state words, stage words,
// hardware classes, stream formats and integers.
#include "render/materials/ShaderScriptParser.h"

#include "render/materials/Tokenizer.h"

#include <climits>
#include <strings.h>

namespace {

// Maps a script word to the number stored for it. Every table is searched case-insensitively with
// strcasecmp.
struct Word {
    const char* word;
    int value;
};

constexpr Word kCompareFuncs[] = {
    {"never", 0}, {"less", 1}, {"equal", 2}, {"lessequal", 3},
    {"greater", 4}, {"notequal", 5}, {"greaterequal", 6}, {"always", 7},
};
constexpr Word kStencilOps[] = {
    {"keep", 0}, {"zero", 1}, {"replace", 2}, {"incrsat", 3},
    {"decrsat", 4}, {"invert", 5}, {"incr", 6}, {"decr", 7},
};
constexpr Word kCullModes[] = {{"none", 0}, {"ccw", 1}, {"cw", 2}};
constexpr Word kFillModes[] = {{"solid", 0}, {"lines", 1}, {"points", 2}};
constexpr Word kBlendModes[] = {
    {"none", 0}, {"alpha", 1}, {"add", 2}, {"modulate", 3}, {"filter", 4}, {"translucent", 5},
    {"invmodulate", 6}, {"subtract", 7}, {"revsubtract", 8}, {"desttranslucent", 9}, {"destalpha", 10},
    {"modulate2x", 11},
};
// Operations that combine the stage texture with an argument.
constexpr Word kTexOps[] = {
    {"modulate", 5}, {"modulate2x", 6}, {"add", 7}, {"addsigned", 8}, {"addsigned2x", 9},
    {"blenddiffuse", 10}, {"blendtexture", 11}, {"blendcolor", 12}, {"blendprevious", 13},
    {"modulatealphaadd", 14}, {"previousmodulate", 15},
};
// TexArgName covers only 1 to 4, so previous_ar (5) prints as "*".
constexpr Word kTexArgs[] = {
    {"previous", 1}, {"diffuse", 2}, {"color", 3}, {"texture", 4}, {"previous_ar", 5},
};
// Powers of two from 8 upward, so several generators can be ORed together without touching the low
// three bits that coordindex owns.
constexpr Word kTexGens[] = {
    {"worldspace", 8}, {"worldorient", 16}, {"normal", 32}, {"position", 64}, {"reflect", 128},
};
constexpr Word kAddressModes[] = {{"wrap", 1}, {"clamp", 2}, {"mirror", 3}};
constexpr Word kFilters[] = {{"point", 1}, {"bilinear_nomips", 2}, {"bilinear", 3}};
constexpr Word kHardwareClasses[] = {
    {"tnl", 1}, {"nv20", 2}, {"nv25", 3}, {"r200", 4}, {"nv30", 5}, {"nv40", 6},
};
constexpr Word kVertexElementTypes[] = {
    {"ub4", 6}, {"s2", 7}, {"s4", 8}, {"s2n", 9}, {"s4n", 10}, {"us2n", 11},
    {"us4n", 12}, {"ub4n", 13}, {"ud3", 14}, {"d3n", 15},
};

// Linear search in which the first match wins. Words absent from the table yield the caller's
// missing value.
template <size_t N>
int Lookup(const Word (&table)[N], const char* word, int missing)
{
    for (const Word& entry : table)
        if (strcasecmp(entry.word, word) == 0)
            return entry.value;
    return missing;
}

// The token is consumed even when it is not in the table. End of text and unknown words both
// return -1.
template <size_t N>
int ReadWord(Tokenizer& tokenizer, const Word (&table)[N])
{
    if (!tokenizer.NextToken())
        return -1;
    return Lookup(table, tokenizer.Token(), -1);
}

// Element type of one stream-format character: 1-4 floats, 5 colour, 0 for
// any other character.
uint32_t FormatElement(char c)
{
    if (c >= '1' && c <= '4')
        return static_cast<uint32_t>(c - '0');
    if (c == 'c' || c == 'C')
        return 5;
    return 0;
}

} // namespace

int ShaderScriptParser::ParseCompareFunc(Tokenizer& tokenizer) { return ReadWord(tokenizer, kCompareFuncs); }
int ShaderScriptParser::ParseStencilOp(Tokenizer& tokenizer) { return ReadWord(tokenizer, kStencilOps); }
int ShaderScriptParser::ParseCullMode(Tokenizer& tokenizer) { return ReadWord(tokenizer, kCullModes); }
int ShaderScriptParser::ParseFillMode(Tokenizer& tokenizer) { return ReadWord(tokenizer, kFillModes); }
int ShaderScriptParser::ParseBlendMode(Tokenizer& tokenizer) { return ReadWord(tokenizer, kBlendModes); }
int ShaderScriptParser::ParseTexOp(Tokenizer& tokenizer) { return ReadWord(tokenizer, kTexOps); }
int ShaderScriptParser::ParseTexArg(Tokenizer& tokenizer) { return ReadWord(tokenizer, kTexArgs); }
int ShaderScriptParser::ParseTexGen(Tokenizer& tokenizer) { return ReadWord(tokenizer, kTexGens); }
int ShaderScriptParser::ParseAddressMode(Tokenizer& tokenizer) { return ReadWord(tokenizer, kAddressModes); }
int ShaderScriptParser::ParseFilter(Tokenizer& tokenizer) { return ReadWord(tokenizer, kFilters); }

// These classify an already-read token without advancing the tokenizer.
int ShaderScriptParser::AddressModeOf(const char* word) { return Lookup(kAddressModes, word, -1); }
int ShaderScriptParser::FilterOf(const char* word) { return Lookup(kFilters, word, -1); }

// Unknown classes give 0, which no table entry uses, rather than -1.
int ShaderScriptParser::ParseHardwareClass(const char* word)
{
    return Lookup(kHardwareClasses, word, 0);
}

int ShaderScriptParser::ParseVertexElementType(const char* word)
{
    return Lookup(kVertexElementTypes, word, 0);
}

// The two named formats are fixed codes compared without case. Otherwise characters are packed one
// per nibble: "33c" gives 3 | 3 << 4 | 5 << 8, which is 0x533. The loop stops at the terminator
// because '\0' maps to 0.
uint32_t ShaderScriptParser::ParseStreamDef(const char* word)
{
    if (strcasecmp(word, "ntu") == 0)
        return 0x233;
    if (strcasecmp(word, "tu2") == 0)
        return 0x224;
    // Character i goes to bits 4i..4i+3; eight characters fill the code.
    uint32_t code = 0;
    for (int i = 0; i < 8; i++) {
        const uint32_t element = FormatElement(word[i]);
        if (element != 0) {
            code |= element << (4 * i);
            continue;
        }
        // The third character may start a named element type instead.
        if (i == 2)
            code |= (static_cast<uint32_t>(ParseVertexElementType(word + i)) & 0xF) << 8;
        break;
    }
    return code;
}

// Reads an optional sign and then leading digits, with no whitespace skipping. It stops at the
// first other character, so "" gives 0 and "-5x" gives -5.
int ShaderScriptParser::ParseInteger(const char* text)
{
    const char* p = text;
    bool negative = false;
    if (*p == '+' || *p == '-')
        negative = *p++ == '-';
    long long value = 0;
    for (; *p >= '0' && *p <= '9'; p++) {
        value = value * 10 + (*p - '0');
        // Capping at INT_MAX + 1 keeps value * 10 within long long and still lets "-2147483648"
        // become INT_MIN, while "+2147483648" clamps to INT_MAX.
        if (value > static_cast<long long>(INT_MAX) + 1)
            value = static_cast<long long>(INT_MAX) + 1; // saturate; the clamp below decides
    }
    if (negative)
        value = -value;
    if (value > INT_MAX)
        return INT_MAX;
    if (value < INT_MIN)
        return INT_MIN;
    return static_cast<int>(value);
}

const char* ShaderScriptParser::TexOpName(int op)
{
    static const char* const kNames[] = {
        "disable", "texture", "diffuse", "color", "modulate", "modulate2x", "add", "addsigned",
        "addsigned2x", "blenddiffuse", "blendtexture", "blendcolor", "blendprevious", "modulatealphaadd",
    };
    // The index is op - 1, so 1 gives "disable" and 14 gives "modulatealphaadd". Any value outside
    // 1 to 14 prints as "*".
    return op >= 1 && op <= 14 ? kNames[op - 1] : "*";
}

const char* ShaderScriptParser::TexArgName(int arg)
{
    static const char* const kNames[] = {"previous", "diffuse", "color", "texture"};
    return arg >= 1 && arg <= 4 ? kNames[arg - 1] : "*";
}
