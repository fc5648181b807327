/*
 * Owns the engine's materials, textures and shader programs. Init reads texture quality and
 * filtering from the script's Cfg table, creates fixed and file-loaded vertex programs including a
 * skinning table, loads special textures, registers the "null" material and then loads FX
 * materials and shader scripts. Materials and textures live in name-keyed tables and are deleted
 * by the destructor; ReleaseMaterial only lowers a count and frees nothing. The most recently
 * constructed system is published as Current, which MaterialPass uses to reach the device. Update
 * advances material time and refreshes every stage transform.
 */
#include "render/materials/MaterialSystem.h"

#include "core/LogFile.h"
#include "render/device/RenderDevice.h"
#include "render/materials/Material.h"
#include "render/materials/ShaderLog.h"
#include "render/materials/Texture.h"
#include "script/Script.h"

#include <iterator>
#include <string>
#include <unordered_set>

namespace {

// Set by each constructor and cleared only by that same instance's destructor, so destroying an
// older system leaves a newer one current.
MaterialSystem* gCurrentMaterialSystem = nullptr;

ScriptValue CfgValue(const char* key)
{
    // Reads Cfg.<key> from the script globals; callers treat nil or non-string results as unset.
    return gScript.GetGlobals().GetField("Cfg").GetField(key);
}

}  // namespace

MaterialSystem::MaterialSystem(RenderDevice* device_)
    : declarationA{{0, 0, 3, 0}, {0, 12, 15, 1}, {0, 16, 15, 2}, {0, 24, 2, 4}, {}, {}, {}, {}},
      declarationB{{0, 0, 3, 0}, {0, 12, 15, 1}, {0, 16, 15, 2}, {0, 20, 2, 4}, {0, 28, 9, 5}, {}, {}, {}},
      device(device_)
{
    // Every skinning slot starts as kNoProgram, so a slot Init never fills reports no program.
    for (auto& row : skinningPrograms)
        for (uint32_t& program : row)
            program = kNoProgram;
    gCurrentMaterialSystem = this;
}

MaterialSystem::~MaterialSystem()
{
    if (gCurrentMaterialSystem == this)
        gCurrentMaterialSystem = nullptr;
    // A material may sit in the table under more than one entry.
    std::unordered_set<Material*> deleted;
    for (int i = 0; i < materials.EntryCount(); i++) {
        Material* material = materials.EntryAt(i).value;
        // The set ensures each material is deleted once, even when it is registered under several
        // names.
        if (deleted.insert(material).second)
            delete material;
    }
    ReleaseFX();
    for (int i = 0; i < textures.EntryCount(); i++) {
        Texture* texture = textures.EntryAt(i).value;
        // Textures are freed only after every material is gone.
        ReleaseTexture(texture, true);
        delete texture;
    }
}

MaterialSystem* MaterialSystem::Current()
{
    return gCurrentMaterialSystem;
}

int MaterialSystem::ParseHWClass(const String& name)
{
    // The comparison ignores case: "NV30" gives 5 and "nv20" gives 2. An unknown name gives 1.
    static const char* const kNames[] = {"nv20", "nv25", "r200", "nv30", "nv40"};
    for (int i = 0; i < 5; i++)
        if (name.EqualsNoCase(String(kNames[i])))
            return i + 2;
    return 1;
}

void MaterialSystem::LoadSpecialTexture(Texture*& member, const char* fileName, const char* key)
{
    Texture* texture = new Texture(Texture::kPlain, Texture::kSpecialFlags);
    // The texture is registered under key and stored in member even when the file is missing or
    // unreadable. In that case its handle is kNoHandle, so lookups find a texture without a device
    // object rather than null.
    if (FindTextureFile(String(fileName), texture->fileName) && texture->LoadFileData(texture->fileName.Text()) &&
        texture->fileData)
        device->CreateTexture(texture);
    else
        texture->handle = Texture::kNoHandle;
    *textures.Set(String(key)) = texture;
    member = texture;
}

bool MaterialSystem::Init()
{
    gShaderLog.Open("shader.log");

    static const char* const kQualityKeys[] = {"TextureQualityArchitecture", "TextureQualityWeapons",
                                               "TextureQualityCharacters", "TextureQualitySkies"};
    for (int i = 0; i < 4; i++) {
        const ScriptValue value = CfgValue(kQualityKeys[i]);
        // A nil setting gives quality 0; otherwise the number is converted, so 2.0 becomes 2. The
        // values must be in place before SetTexturesQuality runs.
        device->textureQuality[i] = value.IsNil() ? 0 : Script::ToInt32(value.ToFloat());
    }
    SetTexturesQuality();

    const StreamDef pos(0x002), simple(0x106), twoUV(0x206), ntuFixed(0x10a);
    fixedPos = device->CreateShader(RenderDevice::kVertexProgram, nullptr, 0, &pos, 1);
    fixedSimple = device->CreateShader(RenderDevice::kVertexProgram, nullptr, 0, &simple, 1);
    fixedTU2 = device->CreateShader(RenderDevice::kVertexProgram, nullptr, 0, &twoUV, 1);
    fixedNTU = device->CreateShader(RenderDevice::kVertexProgram, nullptr, 0, &ntuFixed, 1);

    const StreamDef ntuStreams(0x233), tu2Streams(0x224);
    ntu = LoadShaderProgram(String("ntu"), RenderDevice::kVertexProgram, &ntuStreams);
    tu2 = LoadShaderProgram(String("tu2"), RenderDevice::kVertexProgram, &tu2Streams);

    const StreamDef skinStreams(0x233, 0x53);
    // Bones run from 1 to kMaxSkinBones and lights from 0 to kMaxSkinLights. A missing specific
    // program falls back to "palskin", and if that also fails the slot stays kNoProgram.
    for (int bones = 1; bones <= kMaxSkinBones; bones++)
        for (int lights = 0; lights <= kMaxSkinLights; lights++) {
            uint32_t& program = skinningPrograms[bones - 1][lights];
            program = LoadShaderProgram(Format(kSkinProgramFormat, bones, lights), RenderDevice::kVertexProgram,
                                        &skinStreams);
            if (program == kNoProgram)
                program = LoadShaderProgram(String("palskin"), RenderDevice::kVertexProgram, &skinStreams);
        }

    textureRoot = kTextureRoot;
    LoadSpecialTexture(notex, "special/notex", "notex");
    LoadSpecialTexture(white, "special/white", "white");
    LoadSpecialTexture(gray, "special/gray", "gray");
    LoadSpecialTexture(black, "special/black", "black");

    nullMaterial = new Material();
    // The "null" material has no passes and is owned and deleted like any other table entry.
    RegisterMaterial(String("null"), nullMaterial);

    atten = LoadTexture(String("Special/atten.tga"), Texture::kSpecialLoadFlags, 0);
    illum = LoadTexture(String("Special/illum.tga"), Texture::kSpecialLoadFlags, 0);
    flashlight = LoadTexture(String("Special/flashlight"), Texture::kSpecialLoadFlags, 0);
    flashfalloff = LoadTexture(String("Special/flashfalloff"), Texture::kSpecialLoadFlags, 0);
    shadowfalloff = LoadTexture(String("Special/shadowfalloff"), Texture::kSpecialLoadFlags, 0);

    normcube = new Texture(Texture::kNormalizationCubeMap, 0);
    normcube->width = 128;  // the edge length
    device->CreateTexture(normcube);
    *textures.Set(String("normcube")) = normcube;

    CreateWarpTexture();
    LoadFXMaterials();
    LoadShaderScripts();
    ReleaseFX();

    gShaderLog.Printf(" ================ MATERIAL LIST =====================\n");
    for (int i = 0; i < materials.EntryCount(); i++)
        gShaderLog.Printf("Material[%d]: %s\n", i, materials.EntryAt(i).key.Text());

    SetTextureFiltering();
    return true;
}

void MaterialSystem::Update(float dt)
{
    materialTime += dt;
    // Every stage slot of each pass is updated, not just those below stageCount. A material listed
    // under several names is visited once per name.
    for (int i = 0; i < materials.EntryCount(); i++) {
        Material* material = materials.EntryAt(i).value;
        for (int p = 0; p < material->passCount && p < Material::kMaxPasses; p++)
            for (TextureTransformState& stage : material->passes[p].stages)
                stage.UpdateTransform(materialTime);
    }
    AnimateTextures();
}

void MaterialSystem::SetTextureFiltering()
{
    const ScriptValue value = CfgValue("TextureFiltering");
    const char* text = value.IsString() ? value.ToString() : "";
    // Case-sensitive exact matches: "Anisotropic" gives 5 and "Trilinear" gives 4. Any other text,
    // a non-string or a missing key gives 3.
    uint8_t filter = 3;
    if (strcmp(text, "Anisotropic") == 0)
        filter = 5;
    else if (strcmp(text, "Trilinear") == 0)
        filter = 4;
    for (int i = 0; i < materials.EntryCount(); i++) {
        Material* material = materials.EntryAt(i).value;
        for (int p = 0; p < material->passCount && p < Material::kMaxPasses; p++) {
            MaterialPass& pass = material->passes[p];
            // Unlike Update, only stages below stageCount are touched.
            for (int s = 0; s < pass.stageCount && s < MaterialPass::kMaxStages; s++)
                // Stages that asked for no mipmaps keep their filter.
                if (pass.stages[s].filter != 2)
                    pass.stages[s].filter = filter;
        }
    }
}

void MaterialSystem::RegisterMaterial(const String& name, Material* material)
{
    *materials.Set(name) = material;
}

Material* MaterialSystem::FindMaterial(const String& name)
{
    // Each successful lookup raises the reference count; a miss creates nothing and returns null.
    Material** found = materials.Find(name);
    if (!found)
        return nullptr;
    (*found)->referenceCount++;
    return *found;
}

Material* MaterialSystem::GetOrCreateMaterial(const String& name)
{
    if (Material* material = FindMaterial(name))
        return material;
    Material* material = new Material();
    RegisterMaterial(name, material);
    // FindMaterial missed, so the new, empty material leaves here with a count of 1, the same as a
    // found one gains.
    material->referenceCount++;
    return material;
}

void MaterialSystem::ReleaseMaterial(Material* material)
{
    // The count never drops below zero, and reaching zero does not free or unregister the
    // material.
    if (material && material->referenceCount > 0)
        material->referenceCount--;
}

uint32_t MaterialSystem::GetProgram(int which) const
{
    const uint32_t programs[] = {fixedPos, fixedSimple, fixedTU2, fixedNTU, ntu, tu2};
    // Indexes 0 to 5 select in list order, so GetProgram(4) is ntu; any other index gives
    // kNoProgram.
    return which >= 0 && which < int(std::size(programs)) ? programs[which] : kNoProgram;
}

uint32_t MaterialSystem::LoadShaderProgram(const String& name, int kind, const StreamDef* streams)
{
    const char* extension = kind == RenderDevice::kVertexProgram     ? ".vso"
                            : kind == RenderDevice::kFragmentProgram ? ".pso"
                                                                     : nullptr;
    // Kinds other than vertex or fragment programs return without touching the file system.
    if (!extension)
        return kNoProgram;
    // The name's own extension is stripped and replaced by the one for the kind.
    const String path = String(kShaderRoot) + StripExtension(name) + extension;
    // The whole file, however long.
    std::string program;
    if (!ReadScriptFile(path.Text(), &program)) {
        gLog.Printf("\tWARNING: shader \"%s\" NOT FOUND!\n", name.Text());
        return kNoProgram;
    }
    // With no stream definition, the device gets a stream count of 0.
    return device->CreateShader(kind, program.data(), uint32_t(program.size()), streams,
                                streams ? int(streams->count) : 0);
}

uint32_t MaterialSystem::LoadShaderProgramByName(const String& name, int kind)
{
    if (kind == RenderDevice::kVertexProgram) {
        // Vertex programs loaded by name always get the single 0x233 stream format; fragment
        // programs get no stream definition.
        const StreamDef streams(0x233);
        return LoadShaderProgram(name + ".vso", kind, &streams);
    }
    return LoadShaderProgram(name + ".pso", kind, nullptr);
}
