// Pass statements of programs, effects and the render target:
// "vshader = name [def s1 [, s2]]", "fshader = name", "fx = technique
// [def s1 [, s2]]", "target = $fb".
#include "render/materials/ShaderScriptParser.h"
#include "render/materials/ShaderScriptParserStatements.h"

#include "render/device/RenderDevice.h"
#include "render/materials/Material.h"
#include "render/materials/MaterialSystem.h"
#include "render/materials/ShaderLog.h"
#include "render/materials/Tokenizer.h"

#include <optional>
#include <strings.h>

namespace shader_statements {

namespace {

// This stream format is used when a statement gives no "def".
constexpr uint32_t kDefaultStreamFormat = 0x233;

// The optional "def s1 [, s2]" after a program name. False when "def" is
// not followed by its formats.
bool ReadStreamDef(Tokenizer& tokenizer, StreamDef& streams)
{
    // Without "def" (in any case), the token is put back and the default format stays. After "def"
    // one format is required, and a second only after a comma; without the comma, the token is put
    // back and one format is used.
    if (!tokenizer.NextValue() || strcasecmp(tokenizer.Token(), "def") != 0) {
        tokenizer.Unget();
        return true;
    }
    if (!tokenizer.NextValue())
        return false;
    const uint32_t first = ShaderScriptParser::ParseStreamDef(tokenizer.Token());
    streams = StreamDef(first);
    if (tokenizer.NextValue() && tokenizer.Delimiter() == ',') {
        if (!tokenizer.NextValue())
            return false;
        streams = StreamDef(first, ShaderScriptParser::ParseStreamDef(tokenizer.Token()));
    } else {
        tokenizer.Unget();
    }
    return true;
}

// "= value": false when the "=" or the value is missing.
bool ReadAssignedValue(Tokenizer& tokenizer)
{
    // Both the "=" and a following value are required, and the value is then left in Token().
    return ExpectDelimiter(tokenizer, '=') && tokenizer.NextValue();
}

// "= name" after a program keyword: without the "=" the statement is
// dropped, without the name it ends; else the name is read and nothing
// returned.
std::optional<Result> ReadName(Tokenizer& tokenizer, String& name)
{
    // Returning nothing tells the caller to go on with the name that was read.
    if (!ExpectDelimiter(tokenizer, '='))
        return Result::kDropped;
    if (!tokenizer.NextValue())
        return Result::kDone;
    name = String(tokenizer.Token());
    return std::nullopt;
}

} // namespace

Result VShaderStatement(Tokenizer& tokenizer, MaterialPass& pass)
{
    String name;
    if (const std::optional<Result> early = ReadName(tokenizer, name))
        return *early;
    MaterialSystem* system = tokenizer.Owner();
    struct Prepared {
        const char* word;
        uint32_t MaterialSystem::*program;
    };
    // Member pointers let one loop pick the system's prepared program for a word matched in any
    // case; these names take no "def".
    static constexpr Prepared kPrepared[] = {
        {"ntu", &MaterialSystem::ntu}, {"tu2", &MaterialSystem::tu2},
        {"fixedpos", &MaterialSystem::fixedPos}, {"fixedsimple", &MaterialSystem::fixedSimple},
        {"fixedtu2", &MaterialSystem::fixedTU2}, {"fixedntu", &MaterialSystem::fixedNTU},
    };
    for (const Prepared& prepared : kPrepared) {
        if (strcasecmp(name.Text(), prepared.word) == 0) {
            pass.vertexProgram = system ? system->*prepared.program : MaterialPass::kNoProgram;
            return Result::kDone;
        }
    }
    // Other names load "<name>.vso" with the default or "def" formats; a missing file gives
    // kNoProgram, as does a parser without a system.
    StreamDef streams(kDefaultStreamFormat);
    if (!ReadStreamDef(tokenizer, streams))
        return Result::kFailed;
    pass.vertexProgram = system ? system->LoadShaderProgram(name + ".vso", RenderDevice::kVertexProgram, &streams)
                                : MaterialPass::kNoProgram;
    return Result::kDone;
}

Result FShaderStatement(Tokenizer& tokenizer, MaterialPass& pass)
{
    String name;
    if (const std::optional<Result> early = ReadName(tokenizer, name))
        return *early;
    MaterialSystem* system = tokenizer.Owner();
    // "0" and "null", matched case-sensitively, clear the pixel program; other names load
    // "<name>.pso".
    if (name == String("0") || name == String("null") || !system)
        pass.pixelProgram = MaterialPass::kNoProgram;
    else
        pass.pixelProgram = system->LoadShaderProgram(name + ".pso", RenderDevice::kFragmentProgram, nullptr);
    return Result::kDone;
}

Result FxStatement(Tokenizer& tokenizer, MaterialPass& pass)
{
    String name;
    if (const std::optional<Result> early = ReadName(tokenizer, name))
        return *early;
    MaterialSystem* system = tokenizer.Owner();
    StreamDef streams(kDefaultStreamFormat);
    // The "def" is read before the look-up, so a bad "def" fails the block even when the effect is
    // missing.
    if (!ReadStreamDef(tokenizer, streams))
        return Result::kFailed;
    // FindFX finds entries only while Init runs; a missing effect is logged and leaves the pass's
    // programs as they were.
    FXEntry* entry = system ? system->FindFX(name) : nullptr;
    if (!entry) {
        gShaderLog.Printf("WARNING: fx \"%s\" WAS NOT FOUND\n", name.Text());
        return Result::kDone;
    }
    RenderDevice* device = system->GetDevice();
    // The entry holds every technique of its effect. The technique whose name matches in any case
    // gives its first pass, and each shader is compiled only when present, else kNoProgram. If no
    // technique matches, the pass is left unchanged.
    for (const FXTechnique& technique : entry->techniques) {
        if (!technique.name.EqualsNoCase(name))
            continue;
        const FXPass& first = technique.passes[0];
        pass.vertexProgram = device && first.vertexProgram
                                 ? device->CreateShader(RenderDevice::kVertexProgram, first.vertexProgram,
                                                        first.vertexProgramSize, &streams,
                                                        static_cast<int>(streams.count))
                                 : MaterialPass::kNoProgram;
        pass.pixelProgram = device && first.pixelProgram
                                ? device->CreateShader(RenderDevice::kFragmentProgram, first.pixelProgram,
                                                       first.pixelProgramSize, nullptr, 0)
                                : MaterialPass::kNoProgram;
        break;
    }
    return Result::kDone;
}

Result TargetStatement(Tokenizer& tokenizer, MaterialPass& pass)
{
    // A missing "=" or value is logged but does not fail the block.
    if (!ReadAssignedValue(tokenizer)) {
        gShaderLog.Printf("ERROR: expecting token after \"target\"\n");
        return Result::kDone;
    }
    const char* value = tokenizer.Token();
    // Flags are ORed in, so several target statements add up; an unknown value only logs.
    if (strcasecmp(value, "$fb") == 0)
        pass.flags |= MaterialPass::kTargetFrameBuffer;
    else if (strcasecmp(value, "$fbtex1") == 0)
        pass.flags |= MaterialPass::kTargetFirstExtra;
    else if (strcasecmp(value, "$fbtex2") == 0)
        pass.flags |= MaterialPass::kTargetSecondExtra;
    else
        gShaderLog.Printf("ERROR: invalid target \"%s\"\n", value);
    return Result::kDone;
}

} // namespace shader_statements
