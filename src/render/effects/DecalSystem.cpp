#include "render/effects/DecalSystem.h"

#include "core/IniFile.h"
#include "core/LogFile.h"
#include "render/Renderer.h"
#include "render/effects/Decal.h"
#include "render/materials/MaterialSystem.h"
#include "render/materials/ShaderScriptParser.h"
#include "render/materials/Tokenizer.h"

#include <cstdlib>

// Definition file layout (an ini text; only [General] is read):
//   Texture = name below "Decals/"     BlendMode = blend mode word
//   Scale, ZScale, CullBackFaces, LifeTime, AnimationTime, DecayTime, FPS = numbers
//   CutTris = integer, 0 switches clipping off

DecalSystem::DecalSystem(MaterialSystem* materialSystem) : materials(materialSystem) {}

DecalSystem::~DecalSystem()
{
    ring.Release();
}

bool DecalSystem::Init(Renderer& renderer)
{
    if (!materials)
        materials = renderer.GetMaterialSystem();
    if (!ring.Create(renderer.GetDevice())) {
        gLog.Printf("DecalSystem: Failed to create vertex buffer\n");
        return false;
    }
    return true;
}

void DecalSystem::Release() { ring.Release(); }

Decal* DecalSystem::SpawnDecal(const char* entityName, const char* typeName)
{
    Decal* decal = new Decal(CachedType(typeName ? typeName : ""), this);
    decal->name = String(entityName ? entityName : "");
    return decal;
}

DecalType* DecalSystem::CachedType(const char* typeName)
{
    return types.FindOrRead(String(typeName), [this](DecalType* type, const String& name) { ReadType(type, name); });
}

DecalType* DecalSystem::GetType(const String& name)
{
    DecalType* type = new DecalType;
    ReadType(type, name);
    return type;
}

void DecalSystem::ReadType(DecalType* type, const String& name)
{
    type->name = name;
    IniFile ini;
    if (ini.Load(String(kDefinitionFolder) + name + ".ini")) {
        const char* section = "General";
        auto number = [&](const char* key, float& field) {
            if (const char* value = ini.GetValue(section, key))
                field = static_cast<float>(atof(value));
        };
        if (const char* value = ini.GetValue(section, "Texture"))
            type->textureName = String(value);
        if (const char* value = ini.GetValue(section, "BlendMode")) {
            StringTokenizer word(value);
            type->blendMode = ShaderScriptParser::ParseBlendMode(word);
        }
        number("Scale", type->scale);
        // These two fall back to "off" when the file no longer has them.
        type->zScale = 0.0f;
        type->cullBackFaces = -1.0f;
        number("ZScale", type->zScale);
        number("CullBackFaces", type->cullBackFaces);
        number("LifeTime", type->lifeTime);
        // The decay time stands in for the animation time unless that is given.
        if (const char* value = ini.GetValue(section, "DecayTime"))
            type->decayTime = type->animationTime = static_cast<float>(atof(value));
        number("AnimationTime", type->animationTime);
        number("FPS", type->fps);
        if (const char* value = ini.GetValue(section, "CutTris"))
            type->cutTris = atoi(value) != 0 ? 1 : 0;
    }
    if (!materials)
        return;
    // A texture held before is not released: decals may still point at it.
    if (type->textureName.Length() > 0)
        type->texture = materials->LoadTexture(String(kTextureFolder) + type->textureName, 0, 0);
    else
        type->texture = materials->GetDefaultTexture();
}

int32_t DecalSystem::ReloadAll()
{
    return types.ReloadAll([this](DecalType* type, const String& name) { ReadType(type, name); });
}
