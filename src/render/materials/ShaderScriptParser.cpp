// Shader-script files and shader blocks: reading a file, the block grammar,
// registration of the finished material.
#include "render/materials/ShaderScriptParser.h"

#include "render/device/RenderDevice.h"
#include "render/materials/Material.h"
#include "render/materials/MaterialSystem.h"
#include "render/materials/ShaderLog.h"
#include "render/materials/Tokenizer.h"
#include "script/Script.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace {

// The comparison is case-sensitive, so "Shader" or "PASS" are not keywords.
bool Is(const char* token, const char* word)
{
    return std::strcmp(token, word) == 0;
}

// Material flags of "setflag".
uint32_t MaterialFlagOf(const char* word)
{
    // An unknown word gives 0, so its setflag statement changes nothing.
    if (Is(word, "warp"))
        return Material::kWarp;
    if (Is(word, "trans"))
        return Material::kTranslucent;
    if (Is(word, "reflect"))
        return Material::kReflective;
    if (Is(word, "refract"))
        return Material::kRefractive;
    if (Is(word, "water"))
        return Material::kWater;
    return 0;
}

int DeviceClass(const MaterialSystem* system)
{
    // Gives 0 without a system or device, which rejects any block that names a higher class.
    const RenderDevice* device = system ? system->GetDevice() : nullptr;
    return device ? device->hwClass : 0;
}

// Every stage of a fresh pass off, the default programs.
void SetPassDefaults(MaterialPass& pass, const MaterialSystem* system)
{
    for (TextureTransformState& stage : pass.stages) {
        stage.stage = -1;
        stage.colorOp = TextureTransformState::kDisable;
        stage.alphaOp = TextureTransformState::kDisable;
    }
    // The vertex program starts as the system's prepared ntu program, and the pixel program as
    // none.
    pass.vertexProgram = system ? system->ntu : MaterialPass::kNoProgram;
    pass.pixelProgram = MaterialPass::kNoProgram;
}

bool IsFixedFunction(const MaterialSystem* system, uint32_t program)
{
    if (!system)
        return false;
    return program == system->fixedPos || program == system->fixedSimple || program == system->fixedTU2 ||
           program == system->fixedNTU;
}

// Ends every stage list in a disabled stage and drops the transform modes
// that only fixed-function programs read.
void FinishMaterial(Material& material, MaterialSystem* system)
{
    // Only passes with one to seven stages are closed, because a full pass has no free slot. For
    // example, if the last slot 1 holds key 1 with its colour op on, key 2 is added in slot 2 with
    // the colour op off; an alpha op that is on then finds that same slot.
    for (MaterialPass& pass : material.passes) {
        if (pass.stageCount <= 0 || pass.stageCount >= ShaderScriptParser::kMaxStages)
            continue;
        const int lastSlot = pass.stageCount - 1;
        const int nextKey = pass.stages[lastSlot].stage + 1;
        if (pass.stages[lastSlot].colorOp != TextureTransformState::kDisable) {
            const int slot = ShaderScriptParser::FindOrAddStage(pass, nextKey);
            if (slot >= 0)
                pass.stages[slot].colorOp = TextureTransformState::kDisable;
        }
        if (pass.stages[lastSlot].alphaOp != TextureTransformState::kDisable) {
            const int slot = ShaderScriptParser::FindOrAddStage(pass, nextKey);
            if (slot >= 0)
                pass.stages[slot].alphaOp = TextureTransformState::kDisable;
        }
    }
    // Every pass slot is visited, not only the first passCount; passes whose vertex program equals
    // one of the four fixed-function programs are left alone.
    for (MaterialPass& pass : material.passes) {
        if (IsFixedFunction(system, pass.vertexProgram))
            continue;
        for (int i = 0; i < pass.stageCount; i++)
            pass.stages[i].transformFlags &= 0xF0;
    }
}

} // namespace

bool ShaderScriptParser::LoadFile(Tokenizer& tokenizer, const char* path)
{
    std::string bytes;
    if (!ReadScriptFile(path, &bytes))
        return false;
    tokenizer.SetText(bytes.data(), static_cast<int>(bytes.size()));
    // A block that fails still counts as read, because ParseAll's result is not passed on.
    ParseAll(tokenizer);
    return true;
}

bool ShaderScriptParser::ParseAll(Tokenizer& tokenizer)
{
    // Words outside a block, other than "shader", are skipped.
    while (tokenizer.NextToken()) {
        if (Is(tokenizer.Token(), "shader") && !ParseShader(tokenizer))
            return false;
    }
    return true;
}

// Brace depth steers the reading: at 0 come the name and "copy", at 1 "pass" and "setflag", and at
// 2 the statements handed to ParsePass. Deeper words are ignored, and the brace that returns the
// depth to 0 ends the block.
bool ShaderScriptParser::ParseShader(Tokenizer& tokenizer)
{
    MaterialSystem* system = tokenizer.Owner();
    Material* material = new Material();
    // Statements of passes beyond the fourth land here and are dropped.
    MaterialPass droppedPass;
    String name;
    int hardwareClass = 0;
    int passIndex = 0;
    MaterialPass* current = nullptr;
    bool inherited = false;
    bool usable = true;
    int depth = 0;
    const int deviceClass = DeviceClass(system);

    // The optional "< class >" comes first; any other token is put back so it is read as the name.
    if (tokenizer.NextToken() && tokenizer.Delimiter() == '<') {
        if (tokenizer.NextToken())
            hardwareClass = ParseHardwareClass(tokenizer.Token());
        tokenizer.NextToken(); // the ">"
    } else {
        tokenizer.Unget();
    }

    for (;;) {
        // If the text ends inside the block, the material is freed and ParseAll stops.
        if (!tokenizer.NextToken()) {
            delete material;
            return false;
        }
        const char* token = tokenizer.Token();
        if (tokenizer.Delimiter() == '{') {
            depth++;
            continue;
        }
        if (tokenizer.Delimiter() == '}') {
            if (--depth == 0)
                break;
            continue;
        }
        if (depth == 0) {
            name = String(token);
            if (tokenizer.NextToken() && Is(tokenizer.Token(), "copy") && tokenizer.NextToken()) {
                Material** base = system ? system->GetMaterials().Find(String(tokenizer.Token())) : nullptr;
                // The base is looked up by the name as written, and a found base is copied and
                // marks the material inherited. A missing base is logged only when the block's
                // class fits the device, and it keeps the block from being registered.
                if (base && *base) {
                    material->CopyFrom(**base);
                    inherited = true;
                } else {
                    if (hardwareClass <= deviceClass)
                        gShaderLog.Printf("ERROR while parsing shader \"%s\": copy '%s' -> not found\n",
                                          name.Text(), tokenizer.Token());
                    usable = false;
                }
            } else {
                tokenizer.Unget();
                material->passCount = 0;
            }
        } else if (depth == 1) {
            // A block with no name reads nothing at this depth.
            if (name.Length() == 0)
                continue;
            if (Is(token, "pass")) {
                // From the fifth pass on, statements go to droppedPass, which is reset for each
                // such pass.
                if (passIndex < kMaxPasses) {
                    current = &material->passes[passIndex];
                } else {
                    gShaderLog.Printf("WARNING: shader \"%s\" has more than %d passes, ignoring pass %d\n",
                                      name.Text(), kMaxPasses, passIndex + 1);
                    droppedPass = MaterialPass();
                    current = &droppedPass;
                }
                passIndex++;
                if (tokenizer.NextToken() && Is(tokenizer.Token(), "copy")) {
                    // passIndex has already advanced, so passIndex - 2 is the pass before; the
                    // clamp makes a dropped pass copy the fourth.
                    if (tokenizer.NextToken() && Is(tokenizer.Token(), "previous")) {
                        if (passIndex == 1)
                            gShaderLog.Printf("WARNING: cannot copy previous pass while at pass 0!\n");
                        else
                            current->CopyFrom(material->passes[std::min(passIndex - 2, kMaxPasses - 1)]);
                    }
                } else {
                    tokenizer.Unget();
                    // Only a fresh material's passes are reset; a copied material's passes keep
                    // what the copy gave them.
                    if (!inherited)
                        SetPassDefaults(*current, system);
                }
            } else if (Is(token, "setflag")) {
                if (tokenizer.NextToken())
                    material->flags |= MaterialFlagOf(tokenizer.Token());
            } else {
                gShaderLog.Printf("ERROR while parsing shader \"%s\": uknown token: \"%s\"\n", name.Text(), token);
            }
        } else if (depth == 2) {
            // A statement at depth 2 before any "pass" has nowhere to go.
            if (!current) {
                gShaderLog.Printf("ERROR while parsing shader \"%s\": uknown token: \"%s\"\n", name.Text(), token);
            } else if (!ParsePass(tokenizer, *current, token)) {
                gShaderLog.Printf("ERROR while parsing shader \"%s\"\n", name.Text());
                delete material;
                return false;
            }
        }
    }

    // The pass blocks are counted up to four, so six blocks give 4. A copied material keeps the
    // base's count, so passes added beyond it are not counted.
    if (!inherited)
        material->passCount = std::min(passIndex, kMaxPasses);
    // The first registered block of a name wins. Later blocks, blocks for a higher class and
    // failed copies are dropped, yet returning true lets the file go on.
    const bool taken = system && system->FindMaterial(name) != nullptr;
    if (taken || hardwareClass > deviceClass || !usable || !system) {
        delete material;
        return true;
    }
    FinishMaterial(*material, system);
    system->RegisterMaterial(name, material);
    return true;
}

int ShaderScriptParser::FindOrAddStage(MaterialPass& pass, int key)
{
    // Every slot is searched for the key, not only the first stageCount.
    for (int i = 0; i < kMaxStages; i++)
        if (pass.stages[i].stage == key)
            return i;
    if (pass.stageCount >= kMaxStages)
        return -1;
    const int slot = pass.stageCount++;
    pass.stages[slot].stage = key;
    // A new stage reads coordinate set key + 1, so key 2 gives 3.
    pass.stages[slot].coordinates = static_cast<uint8_t>(key + 1);
    return slot;
}
