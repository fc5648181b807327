// Pass statements of texture stages: "keyword [ n ] = value", where n is
// the stage key written in the script.
#include "render/materials/ShaderScriptParser.h"
#include "render/materials/ShaderScriptParserStatements.h"

#include "render/materials/Material.h"
#include "render/materials/MaterialSystem.h"
#include "render/materials/ShaderLog.h"
#include "render/materials/Texture.h"
#include "render/materials/Tokenizer.h"

#include <cstdlib>
#include <cstring>

namespace shader_statements {

namespace {

// Transform modes and sources the stage statements set.
constexpr uint8_t kFlagsAnimated = 3;
constexpr uint8_t kFlagsTexGen = 4;
constexpr uint32_t kSourceOwn = TextureTransformState::kSourceOwn;

// The stage a statement writes: "[ n ]" and "=" read, the slot of key n
// found or added. When all eight slots hold other keys the statement is
// read into a scratch record and dropped.
class StageTarget {
public:
    // False when the punctuation is missing (the statement is dropped).
    bool Read(Tokenizer& tokenizer, MaterialPass& pass, bool acceptAlpha = false)
    {
        // A missing "[" or key drops the statement. Tokens consumed so far stay consumed.
        if (!ExpectDelimiter(tokenizer, '[') || !tokenizer.NextValue())
            return false;
        // Non-numeric keys read as 0, so "[x]" addresses the same slot as "[0]".
        const int key = ShaderScriptParser::ParseInteger(tokenizer.Token());
        if (!ExpectDelimiter(tokenizer, ']'))
            return false;
        // A negative slot means the pass is full. The pointers then stay on the scratch records,
        // so the rest of the statement is still read, but its writes are discarded.
        const int slot = ShaderScriptParser::FindOrAddStage(pass, key);
        if (slot >= 0) {
            stage = &pass.stages[slot];
            binding = &pass.bindings[slot];
        } else {
            gShaderLog.Printf("WARNING: more than %d stages in a pass, ignoring stage %d\n",
                              ShaderScriptParser::kMaxStages, key);
        }
        // The token after "]" is either the one ending in "=" or, for texop, a ".a" or ".alpha"
        // suffix.
        if (!tokenizer.NextValue())
            return false;
        if (acceptAlpha && (std::strcmp(tokenizer.Token(), ".a") == 0 || std::strcmp(tokenizer.Token(), ".alpha") == 0)) {
            alpha = true;
            if (!tokenizer.NextValue())
                return false;
        }
        // The slot lookup has already happened by now, so a missing "=" is checked only after the
        // key has been resolved.
        return tokenizer.Delimiter() == '=';
    }

    // True only for a stage beyond the slot limit. A statement whose punctuation is missing never
    // gets this far, because Read returns false first.
    bool Dropped() const { return stage == &scratch; }

    TextureTransformState scratch{-1};
    TextureBinding scratchBinding;
    // Both pointers start at the scratch records, so statements can write through them without
    // checking for a slot.
    TextureTransformState* stage = &scratch;
    TextureBinding* binding = &scratchBinding;
    bool alpha = false;
};

void SetAnimated(TextureTransformState& stage)
{
    stage.transformFlags = kFlagsAnimated;
    stage.transformSource = kSourceOwn;
}

// The match is case-sensitive, so "Cube" does not count as "cube".
bool Contains(const char* text, const char* part)
{
    return std::strstr(text, part) != nullptr;
}

} // namespace

// Single words set the operation alone: disable 1, texture 2, diffuse 3, color 4. "texture <op>
// <arg>" sets both from the word tables, for example "texture modulate diffuse" gives op 5 and arg
// 2. Unknown words, or the end of the text, change nothing.
Result TexOpStatement(Tokenizer& tokenizer, MaterialPass& pass)
{
    StageTarget target;
    if (!target.Read(tokenizer, pass, true))
        return Result::kDropped;
    // ".a" or ".alpha" after the key routes the write to the alpha pair instead of the colour
    // pair.
    uint8_t& op = target.alpha ? target.stage->alphaOp : target.stage->colorOp;
    uint8_t& arg = target.alpha ? target.stage->alphaArg : target.stage->colorArg;
    if (!tokenizer.NextValue())
        return Result::kDone;
    const char* value = tokenizer.Token();
    if (std::strcmp(value, "disable") == 0) {
        op = 1;
    } else if (std::strcmp(value, "diffuse") == 0) {
        op = 3;
    } else if (std::strcmp(value, "color") == 0) {
        op = 4;
    } else if (std::strcmp(value, "texture") == 0) {
        const int combined = ShaderScriptParser::ParseTexOp(tokenizer);
        if (combined < 0) {
            // Plain "texture" gives back the following word so the pass reads it as its next
            // keyword.
            tokenizer.Unget();
            op = 2;
        } else {
            const int argument = ShaderScriptParser::ParseTexArg(tokenizer);
            // An operation without a valid argument leaves both op and arg unchanged, and the
            // argument token stays consumed.
            if (argument >= 0) {
                op = static_cast<uint8_t>(combined);
                arg = static_cast<uint8_t>(argument);
            }
        }
    }
    return Result::kDone;
}

// Generators are ORed together until the first word that is not one: "worldspace reflect" gives
// coordinates |= 8 | 128, which is 136. The stopping word is given back for the pass.
Result TexGenStatement(Tokenizer& tokenizer, MaterialPass& pass)
{
    StageTarget target;
    if (!target.Read(tokenizer, pass))
        return Result::kDropped;
    for (;;) {
        const int generator = ShaderScriptParser::ParseTexGen(tokenizer);
        if (generator < 0) {
            tokenizer.Unget();
            return Result::kDone;
        }
        target.stage->coordinates |= static_cast<uint8_t>(generator);
        target.stage->transformFlags = kFlagsTexGen;
    }
}

// Address and filter words may come in any order and mix. A later word overrides an earlier one of
// the same kind: "wrap bilinear clamp" leaves address 2 and filter 3.
Result TexEnvStatement(Tokenizer& tokenizer, MaterialPass& pass)
{
    StageTarget target;
    if (!target.Read(tokenizer, pass))
        return Result::kDropped;
    while (tokenizer.NextValue()) {
        // Both lookups only classify the token already read; neither reads a new one.
        const int address = ShaderScriptParser::AddressModeOf(tokenizer.Token());
        const int filter = ShaderScriptParser::FilterOf(tokenizer.Token());
        if (address >= 0) {
            target.stage->address = static_cast<uint8_t>(address);
        } else if (filter >= 0) {
            target.stage->filter = static_cast<uint8_t>(filter);
        } else {
            tokenizer.Unget();
            break;
        }
    }
    return Result::kDone;
}

namespace {

// "tile" and "pan": two numbers (the neutral value at the end of the text);
// the stage animates when either differs from it.
Result PairStatement(Tokenizer& tokenizer, MaterialPass& pass, float (TextureTransformState::*field)[2],
                     float neutral)
{
    // Missing numbers take the neutral value: "tile[0] = 2" writes (2, 1) and animates, while
    // "tile[0] = 1 1" leaves the stage untouched. A non-numeric word reads as 0, so "tile[0] =
    // foo" writes (0, 1).
    StageTarget target;
    if (!target.Read(tokenizer, pass))
        return Result::kDropped;
    const float u = ReadNumber(tokenizer, neutral);
    const float v = ReadNumber(tokenizer, neutral);
    if (u != neutral || v != neutral) {
        (target.stage->*field)[0] = u;
        (target.stage->*field)[1] = v;
        SetAnimated(*target.stage);
    }
    return Result::kDone;
}

} // namespace

Result TileStatement(Tokenizer& tokenizer, MaterialPass& pass)
{
    return PairStatement(tokenizer, pass, &TextureTransformState::tile, 1.0f);
}

Result PanStatement(Tokenizer& tokenizer, MaterialPass& pass)
{
    return PairStatement(tokenizer, pass, &TextureTransformState::pan, 0.0f);
}

Result RotStatement(Tokenizer& tokenizer, MaterialPass& pass)
{
    StageTarget target;
    if (!target.Read(tokenizer, pass))
        return Result::kDropped;
    const float speed = ReadNumber(tokenizer, 0.0f);
    // A zero speed leaves the stage, including its previous rotation, as it was.
    if (speed != 0.0f) {
        target.stage->rotation = speed;
        SetAnimated(*target.stage);
    }
    return Result::kDone;
}

Result MatStatement(Tokenizer& tokenizer, MaterialPass& pass)
{
    StageTarget target;
    if (!target.Read(tokenizer, pass))
        return Result::kDropped;
    // The defaults are the first two identity rows, so numbers missing at the end of the text keep
    // those values. "mat[0] = 2 0 0 0.5" gives row 0 = (2, 0, 0, 0.5) and row 1 = (0, 1, 0, 0).
    float values[8] = {1, 0, 0, 0, 0, 1, 0, 0};
    for (float& value : values)
        value = ReadNumber(tokenizer, value);
    Matrix4 base = gIdentityMatrix;
    float* m = base.Data();
    for (int i = 0; i < 8; i++)
        m[i] = values[i]; // rows 0 and 1
    target.stage->baseMatrix = base;
    // The stage is animated from its base matrix even when all eight values equal the identity.
    SetAnimated(*target.stage);
    target.stage->transformOptions |= TextureTransformState::kFromBaseMatrix;
    return Result::kDone;
}

Result XformStatement(Tokenizer& tokenizer, MaterialPass& pass)
{
    StageTarget target;
    if (!target.Read(tokenizer, pass))
        return Result::kDropped;
    if (!tokenizer.NextValue())
        return Result::kDone;
    const char* value = tokenizer.Token();
    // A value without "$" fails the whole block, unlike an unknown "$" word, which is accepted and
    // changes nothing.
    if (value[0] != '$') {
        gShaderLog.Printf("ERROR: xform type \"%s\" is invalid\n", value);
        return Result::kFailed;
    }
    TextureTransformState& stage = *target.stage;
    struct Source {
        const char* word;
        uint32_t source;
    };
    static constexpr Source kAnimations[] = {
        {"$alphaxform", TextureTransformState::kSourceAlpha},
        {"$blendxform", TextureTransformState::kSourceBlend},
        {"$detailxform", TextureTransformState::kSourceDetail},
    };
    for (const Source& animation : kAnimations) {
        if (std::strcmp(value, animation.word) == 0) {
            stage.transformSource = animation.source;
            stage.transformFlags = kFlagsAnimated;
        }
    }
    if (std::strcmp(value, "$identity") == 0) {
        // "$identity" changes only the source and leaves the transform flags as they were.
        stage.transformSource = TextureTransformState::kSourceIdentity;
    } else if (std::strcmp(value, "$proj") == 0) {
        stage.transformFlags = 0x20;
    } else if (std::strcmp(value, "$none") == 0) {
        stage.transformFlags = 1;
        stage.transformSource = TextureTransformState::kSourceNone;
    }
    return Result::kDone;
}

Result CoordIndexStatement(Tokenizer& tokenizer, MaterialPass& pass)
{
    StageTarget target;
    if (!target.Read(tokenizer, pass))
        return Result::kDropped;
    if (!tokenizer.NextValue())
        return Result::kDone;
    const int index = ShaderScriptParser::ParseInteger(tokenizer.Token());
    // Only the low three bits are replaced, which keeps the texgen bits: 136 with index 9 becomes
    // 136 | 1, which is 137.
    target.stage->coordinates = static_cast<uint8_t>((target.stage->coordinates & ~7) | (index & 7));
    return Result::kDone;
}

Result MapStatement(Tokenizer& tokenizer, MaterialPass& pass)
{
    StageTarget target;
    if (!target.Read(tokenizer, pass))
        return Result::kDropped;
    // Nothing is bound, and no texture is loaded, for a stage without a slot. The value token is
    // still consumed.
    if (!tokenizer.NextValue() || target.Dropped())
        return Result::kDone;
    MaterialSystem* system = tokenizer.Owner();
    TextureBinding& binding = *target.binding;
    const char* value = tokenizer.Token();
    if (value[0] == '$') {
        struct Kind {
            const char* word;
            uint32_t kind;
        };
        // Names are compared case-sensitively after the "$". These kinds set only the binding
        // kind, except that kinds at kFrameBuffer or above also clear its texture.
        static constexpr Kind kKinds[] = {
            {"colormap", 2}, {"lightmap", 3}, {"normalmap", 4}, {"detailmap", 5}, {"cubemap", 6},
            {"blendmap", 7}, {"alphamap", 8}, {"emissivemap", 9}, {"glossmap", 10}, {"envcubemap", 11},
            {"warpmap", 12}, {"fbtex", 13}, {"fbtex1", 14}, {"fbtex2", 15},
        };
        const char* name = value + 1;
        for (const Kind& kind : kKinds) {
            if (std::strcmp(name, kind.word) == 0) {
                binding.kind = kind.kind;
                if (kind.kind >= TextureBinding::kFrameBuffer)
                    binding.texture = nullptr;
                return Result::kDone;
            }
        }
        Texture* own = nullptr;
        if (std::strcmp(name, "normcubemap") == 0)
            own = system ? system->normcube : nullptr;
        else if (std::strcmp(name, "attenmap") == 0)
            own = system ? system->atten : nullptr;
        else if (std::strcmp(name, "notex") == 0)
            own = system ? system->notex : nullptr;
        else
            return Result::kDone;
        binding.kind = TextureBinding::kOwnTexture;
        binding.texture = own;
        return Result::kDone;
    }
    // A file name always sets the kind. Without a system the previous texture pointer stays.
    binding.kind = TextureBinding::kOwnTexture;
    if (!system)
        return Result::kDone;
    // "cube" is tested first, so a name containing both "cube" and "dudv" loads as a single cube
    // texture.
    if (Contains(value, "cube"))
        binding.texture = system->LoadSingleTexture(value, 0, 0);
    else if (Contains(value, "dudv"))
        binding.texture = system->LoadTexture(value, Texture::kDudv, 0);
    else
        binding.texture = system->LoadTexture(value, 0, 0);
    return Result::kDone;
}

} // namespace shader_statements
