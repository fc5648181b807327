// Pass statements of render states and the constant colour, and the
// dispatch of a pass statement.
#include "render/materials/ShaderScriptParser.h"
#include "render/materials/ShaderScriptParserStatements.h"

#include "render/materials/Material.h"
#include "render/materials/ShaderLog.h"
#include "render/materials/Tokenizer.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

namespace shader_statements {

namespace {

// Each on/off render state is one bit of a byte in RenderState. The member pointer picks which
// byte, so "specular" sets its bit in moreSwitches while every other switch shares switches.
struct SwitchState {
    const char* keyword;
    uint8_t RenderState::*field;
    uint8_t bit;
};

// Keywords are compared exactly, so "DepthTest" matches nothing here and falls through to the
// other tables.
constexpr SwitchState kSwitches[] = {
    {"depthtest", &RenderState::switches, RenderState::kDepthTest},
    {"depthwrite", &RenderState::switches, RenderState::kDepthWrite},
    {"colorwrite", &RenderState::switches, RenderState::kColorWrite},
    {"alphawrite", &RenderState::switches, RenderState::kAlphaWrite},
    {"stenciltest", &RenderState::switches, RenderState::kStencilTest},
    {"alphatest", &RenderState::switches, RenderState::kAlphaTest},
    {"lighting", &RenderState::switches, RenderState::kLighting},
    {"specular", &RenderState::moreSwitches, RenderState::kSpecular},
};

struct ValueState {
    const char* keyword;
    const char* warningName;  // as the warning spells it
    uint8_t RenderState::*field;
    int (*read)(Tokenizer&);
};

// Each reader consumes the value token itself and returns a negative number for an unknown word or
// at the end of the text.
constexpr ValueState kValues[] = {
    {"depthfunc", "depthfunc", &RenderState::depthFunc, ShaderScriptParser::ParseCompareFunc},
    {"alphafunc", "alphaFunc", &RenderState::alphaFunc, ShaderScriptParser::ParseCompareFunc},
    {"stencilfunc", "stencilfunc", &RenderState::stencilFunc, ShaderScriptParser::ParseCompareFunc},
    {"stencilfailop", "stencilfailop", &RenderState::stencilFailOp, ShaderScriptParser::ParseStencilOp},
    {"stencilzfailop", "stencilzfailop", &RenderState::stencilDepthFailOp, ShaderScriptParser::ParseStencilOp},
    {"stencilpassop", "stencilpassop", &RenderState::stencilPassOp, ShaderScriptParser::ParseStencilOp},
    {"blend", "blend", &RenderState::blendMode, ShaderScriptParser::ParseBlendMode},
    {"cull", "cullmode", &RenderState::cullMode, ShaderScriptParser::ParseCullMode},
    {"fill", "fillMode", &RenderState::fillMode, ShaderScriptParser::ParseFillMode},
};

struct IntegerState {
    const char* keyword;
    uint8_t RenderState::*field;
};

// These are stored as one byte each: "stencilmask 511" keeps 255, and "-1" also keeps 255.
constexpr IntegerState kIntegers[] = {
    {"alpharef", &RenderState::alphaRef},
    {"stencilref", &RenderState::stencilRef},
    {"stencilmask", &RenderState::stencilMask},
};

// Prints the current token, so it must be called after the offending value has been read.
void WarnWeird(const char* name, const Tokenizer& tokenizer)
{
    gShaderLog.Printf("WARNING: weird value for %s: '%s', ignoring\n", name, tokenizer.Token());
}

// A colour component: value x 255, truncated, its low eight bits.
uint32_t ColorByte(float value)
{
    // Worked values: 1.0 gives 255; 0.5 gives 127.5, truncated to 127; 2.0 gives 510, whose low
    // byte is 254; NaN or infinity gives 0.
    const double scaled = std::trunc(static_cast<double>(value) * 255.0);
    if (!std::isfinite(scaled))
        return 0;
    double low = std::fmod(scaled, 256.0);
    // fmod keeps the sign of its dividend, so negative values are wrapped up: -0.5 gives -127,
    // which becomes 129.
    if (low < 0)
        low += 256.0;
    return static_cast<uint32_t>(low);
}

} // namespace

bool ExpectDelimiter(Tokenizer& tokenizer, char delimiter)
{
    return tokenizer.NextValue() && tokenizer.Delimiter() == delimiter;
}

float ReadNumber(Tokenizer& tokenizer, float fallback)
{
    if (!tokenizer.NextValue())
        return fallback;
    return std::strtof(tokenizer.Token(), nullptr);
}

// Tries the switch, word and integer tables in that order. The first keyword that matches consumes
// its value and returns kDone, even when the value was rejected. When nothing matches, no token is
// read, so ParsePass can offer the same word to its statements.
Result ParseRenderState(Tokenizer& tokenizer, MaterialPass& pass, const std::string& word)
{
    RenderState& state = pass.renderState;
    for (const SwitchState& entry : kSwitches) {
        if (word != entry.keyword)
            continue;
        tokenizer.NextValue();
        const char* value = tokenizer.Token();
        // Only the exact spellings true/1 and false/0 are accepted. Anything else, such as "TRUE",
        // logs a warning and leaves the bit as it was.
        if (std::strcmp(value, "true") == 0 || std::strcmp(value, "1") == 0)
            state.*entry.field |= entry.bit;
        else if (std::strcmp(value, "false") == 0 || std::strcmp(value, "0") == 0)
            state.*entry.field &= static_cast<uint8_t>(~entry.bit);
        else
            WarnWeird(entry.keyword, tokenizer);
        return Result::kDone;
    }
    for (const ValueState& entry : kValues) {
        if (word != entry.keyword)
            continue;
        const int value = entry.read(tokenizer);
        // A rejected or missing word leaves the field unchanged.
        if (value < 0)
            WarnWeird(entry.warningName, tokenizer);
        else
            state.*entry.field = static_cast<uint8_t>(value);
        return Result::kDone;
    }
    for (const IntegerState& entry : kIntegers) {
        if (word != entry.keyword)
            continue;
        // ParseInteger reads only the leading digits, so "12abc" stores 12 and "abc" stores 0. At
        // the end of the text, 0 is stored.
        const int value = tokenizer.NextValue() ? ShaderScriptParser::ParseInteger(tokenizer.Token()) : 0;
        state.*entry.field = static_cast<uint8_t>(value & 0xFF);
        return Result::kDone;
    }
    return Result::kNoMatch;
}

// Reads "color = ( r, g, b, a )". A missing "=" drops the statement, which leaves the word after
// "color" for later statements, while a missing "(" fails the block.
Result ColorStatement(Tokenizer& tokenizer, MaterialPass& pass)
{
    if (!ExpectDelimiter(tokenizer, '='))
        return Result::kDropped;
    if (!ExpectDelimiter(tokenizer, '(')) {
        gShaderLog.Printf("ERROR: syntax was weird while parsing color ...\n");
        return Result::kFailed;
    }
    float rgba[4];
    for (int i = 0; i < 4; i++) {
        if (!tokenizer.NextToken())
            return Result::kFailed;
        rgba[i] = std::strtof(tokenizer.Token(), nullptr);
        if (!tokenizer.NextToken())
            return Result::kFailed;
        const char separator = tokenizer.Delimiter();
        // A comma is accepted after every component, including the fourth. A ")" is accepted only
        // after the fourth.
        if (separator != ',' && !(i == 3 && separator == ')'))
            return Result::kFailed;
    }
    // The colour is packed as alpha, red, green, blue from the top byte down: (1, 0.5, 0, 1) gives
    // 0xFF7F00FF.
    pass.renderState.SetConstColor(ColorByte(rgba[3]) << 24 | ColorByte(rgba[0]) << 16 | ColorByte(rgba[1]) << 8 |
                                   ColorByte(rgba[2]));
    return Result::kDone;
}

} // namespace shader_statements

// Returns false only when a statement reports kFailed. An unknown keyword, or a dropped word that
// no later entry matches, is ignored and still returns true.
bool ShaderScriptParser::ParsePass(Tokenizer& tokenizer, MaterialPass& pass, const char* keyword)
{
    using namespace shader_statements;
    struct Entry {
        const char* keyword;
        Statement parse;
    };
    // In order: a dropped statement offers its last word to those after it.
    static constexpr Entry kStatements[] = {
        {"color", ColorStatement}, {"texop", TexOpStatement}, {"texgen", TexGenStatement}, {"texenv", TexEnvStatement},
        {"tile", TileStatement}, {"rot", RotStatement}, {"pan", PanStatement}, {"mat", MatStatement}, {"xform", XformStatement},
        {"coordindex", CoordIndexStatement}, {"map", MapStatement}, {"vshader", VShaderStatement},
        {"fshader", FShaderStatement}, {"fx", FxStatement}, {"target", TargetStatement},
    };

    // A copy is needed because a dropped statement replaces the word being matched.
    std::string word = keyword;
    if (ParseRenderState(tokenizer, pass, word) == Result::kDone)
        return true;
    for (const Entry& entry : kStatements) {
        if (word != entry.keyword)
            continue;
        switch (entry.parse(tokenizer, pass)) {
        case Result::kFailed:
            return false;
        case Result::kDropped:
            // Only entries after the dropped one see the new word. Earlier entries and the render
            // states are never retried, so "color map" (no "=") hands "map" to MapStatement.
            word = tokenizer.Token();
            break;
        default:
            return true;
        }
    }
    return true;
}
