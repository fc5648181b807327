// The material system's start-up reading: compiled effects with their
// techniques, the shader scripts, and the materials the effects make from
// script materials.

#include "render/materials/MaterialSystem.h"

#include "fs/FileSystem.h"
#include "render/device/RenderDevice.h"
#include "render/materials/Material.h"
#include "render/materials/ShaderLog.h"
#include "render/materials/ShaderScriptParser.h"
#include "render/materials/Tokenizer.h"
#include "script/Script.h"

#include <cstring>
#include <string>

// Reads every compiled effect in the effect directory and keeps one entry for each effect the
// device accepts. Techniques that have passes and no "Material" annotation go into fxTable under
// their lower-cased name, mapped to the entry's index. Because a look-up finds the newest entry of
// a key, a later file's technique of the same name wins in FindFX.
void MaterialSystem::LoadFXMaterials()
{
    Array<String> files;
    gFileSystem.FindFiles((String(kEffectDirectory) + "*.fxo").Text(), files, kFindFiles);
    gShaderLog.Printf("============== FX Materials =================\n");
    for (const String& file : files) {
        const String path = String(kEffectDirectory) + file;
        std::string bytes;
        FXEffect* effect = nullptr;
        if (ReadScriptFile(path.Text(), &bytes))
            effect = device->CreateEffect(0, bytes.data(), uint32_t(bytes.size()));
        gShaderLog.Printf("FX: %s\n", path.Text());
        // A file that is unreadable or that the device refuses adds nothing.
        if (!effect)
            continue;
        const int index = fxEntries.Add(1);
        new (&fxEntries[index]) FXEntry();
        FXEntry& entry = fxEntries[index];
        entry.effect = effect;
        // When the techniques cannot be listed, the entry stays: ReleaseFX still deletes its
        // effect, but FindFX cannot reach it through any technique.
        if (!effect->GetTechniques(entry.techniques))
            continue;
        for (const FXTechnique& technique : entry.techniques) {
            if (technique.passCount == 0)
                continue;
            gShaderLog.Printf("\t Tech: %s (%d)\n", technique.name.Text(), technique.passCount);
            String base;
            // Annotated techniques stay out of fxTable; LoadShaderScripts turns them into
            // materials once the scripts have defined their base.
            if (effect->GetAnnotation(technique.handle, "Material", &base))
                gShaderLog.Printf("\t\t using default material: %s\n", base.Text());
            else
                *fxTable.Set(ToLower(technique.name)) = index;
        }
    }
}

FXEntry* MaterialSystem::FindFX(const String& techniqueName)
{
    // Keys were stored lower-cased, so only a lower-case name matches; the range check turns an
    // index past the entries into null.
    int* index = fxTable.Find(techniqueName);
    return index && *index < fxEntries.Count() ? &fxEntries[*index] : nullptr;
}

void MaterialSystem::ReleaseFX()
{
    // Deletes each effect and empties both tables, so FindFX returns null from here on.
    for (FXEntry& entry : fxEntries) {
        delete entry.effect;
        entry.effect = nullptr;
    }
    fxEntries.Reset(0);
    fxTable.Clear();
}

namespace {

void ParseScriptFile(MaterialSystem* system, const String& path)
{
    // Each file gets a fresh tokenizer owned by this system, so every block registers its material
    // here; a file that cannot be opened is passed over.
    Tokenizer tokenizer(system);
    ShaderScriptParser::LoadFile(tokenizer, path.Text());
}

}  // namespace

bool MaterialSystem::SkipsTechnique(FXEffect* effect, const FXTechnique& technique)
{
    String value;
    // Without a "HWClass" annotation, the technique is kept on any device.
    if (!effect->GetAnnotation(technique.handle, "HWClass", &value))
        return false;
    const int deviceClass = device->hwClass;
    // A dash makes the value an inclusive range, with the high bound parsed from the text after
    // the first dash; a device class outside the range skips the technique.
    if (const char* dash = strchr(value.Text(), '-')) {
        const int low = ParseHWClass(value.Mid(int(dash - value.Text()), 0));
        const int high = ParseHWClass(String(dash + 1));
        if (low <= deviceClass && deviceClass <= high)
            return false;
        gShaderLog.Printf("INFO: Skipping FX Tech \"%s\" because DevHWClass (%d) not in [%d-%d]\n",
                          technique.name.Text(), deviceClass, low, high);
        return true;
    }
    // Without a dash, the value is a minimum: a device class equal to it or above keeps the
    // technique.
    const int required = ParseHWClass(value);
    if (required <= deviceClass)
        return false;
    gShaderLog.Printf("INFO: Skipping FX Tech \"%s\" because DevHWClass (%d) less than %d (required)\n",
                      technique.name.Text(), deviceClass, required);
    return true;
}

void MaterialSystem::MakeFXMaterial(FXEffect* effect, const FXTechnique& technique)
{
    String value;
    if (!effect->GetAnnotation(technique.handle, "Material", &value))
        return;
    // The base is looked up by its lower-cased name and must already be registered, which is why
    // this runs after every script has been parsed.
    const String baseName = ToLower(value);
    Material* base = FindMaterial(baseName);
    if (!base) {
        gShaderLog.Printf("ERROR: FX material references %s, which doesn't exist\n", baseName.Text());
        return;
    }
    Material* material = new Material();
    material->CopyFrom(*base);
    // This is the same default stream format the vshader statement uses, unless a "StreamDef"
    // annotation names another.
    StreamDef streams(0x233);
    String streamWord;
    if (effect->GetAnnotation(technique.handle, "StreamDef", &streamWord))
        streams = StreamDef(ShaderScriptParser::ParseStreamDef(streamWord.Text()));
    // Only the technique's first pass is compiled, into the copy's first pass; the other passes
    // stay as copied from the base.
    const FXPass& pass = technique.passes[0];
    material->passes[0].vertexProgram = device->CreateShader(RenderDevice::kVertexProgram, pass.vertexProgram,
                                                             pass.vertexProgramSize, &streams, int(streams.count));
    material->passes[0].pixelProgram =
        device->CreateShader(RenderDevice::kFragmentProgram, pass.pixelProgram, pass.pixelProgramSize, nullptr, 0);
    RegisterMaterial(ToLower(technique.name), material);
    gShaderLog.Printf("FX material (auto): %s inherits %s\n", technique.name.Text(), baseName.Text());
}

void MaterialSystem::LoadShaderScripts()
{
    Array<String> files;
    gFileSystem.FindFiles((String(kScriptDirectory) + "*.shader").Text(), files, kFindFiles);
    // The default script goes first: the parser keeps the first block of a
    // name, so the default's blocks win over later scripts' of that name.
    const String defaultScript("default.shader");
    // Find gives -1 when there is no default script, so the loop below then reads every file.
    const int defaultIndex = files.Find(defaultScript);
    if (defaultIndex >= 0)
        ParseScriptFile(this, String(kScriptDirectory) + defaultScript);
    for (int i = 0; i < files.Count(); i++)
        if (i != defaultIndex)
            ParseScriptFile(this, String(kScriptDirectory) + files[i]);

    // Relies on LoadFXMaterials having run first; with no entries, no automatic material is made.
    for (FXEntry& entry : fxEntries)
        for (const FXTechnique& technique : entry.techniques)
            if (technique.passCount != 0 && !SkipsTechnique(entry.effect, technique))
                MakeFXMaterial(entry.effect, technique);
}
