/*
 * Loads trail definitions from per-name INI files into a name-keyed cache and resolves each
 * definition's texture through the material system. Init must run before trails draw: it takes the
 * renderer's material system when none was given and creates the vertex ring. FindOrLoadType and
 * ReloadAll both read through ReadType, so a reload refills the same cached objects that spawned
 * trails point to, while GetType reads into a fresh uncached object.
 */
#include "render/effects/TrailSystem.h"

#include "core/IniFile.h"
#include "core/LogFile.h"
#include "render/Renderer.h"
#include "render/materials/MaterialSystem.h"
#include "render/materials/ShaderScriptParser.h"
#include "render/materials/Tokenizer.h"

#include <cstdlib>

TrailSystem::TrailSystem(MaterialSystem* materialSystem) : materials(materialSystem) {}

TrailSystem::~TrailSystem()
{
    gLog.Printf("Deleting TrailSys\n");
    ring.Release();
}

bool TrailSystem::Init(Renderer& renderer)
{
    if (!materials)
        materials = renderer.GetMaterialSystem();
    // A failed ring creation makes Init return false, but the material system taken above stays
    // set.
    if (!ring.Create(renderer.GetDevice())) {
        gLog.Printf("TrailsSystem: Failed to create vertex buffer\n");
        return false;
    }
    return true;
}

void TrailSystem::Release() { ring.Release(); }

TrailType* TrailSystem::FindOrLoadType(const String& name)
{
    // Reading goes through the cache's callback into ReadType; nothing else here fills cached
    // entries.
    return types.FindOrRead(name, [this](TrailType* type, const String& typeName) { ReadType(type, typeName); });
}

TrailType* TrailSystem::GetType(const String& name)
{
    auto* type = new TrailType;
    ReadType(type, name);
    return type;
}

void TrailSystem::ReadType(TrailType* type, const String& name)
{
    type->name = name;
    IniFile ini;
    // A missing or unreadable file changes no field: a new definition keeps its defaults, a
    // reloaded one its previous values. The texture is still resolved below either way.
    if (ini.Load(String("../Data/Scripts/Trails/") + name + ".ini")) {
        if (const char* v = ini.GetValue("General", "Texture"))
            type->textureName = String(v);
        if (const char* v = ini.GetValue("General", "LifeTime"))
            type->lifeTime = static_cast<float>(atof(v));
        if (const char* v = ini.GetValue("General", "Width"))
            type->width = static_cast<float>(atof(v));
        if (const char* v = ini.GetValue("General", "FPS"))
            type->fps = static_cast<float>(atof(v));
        // Any nonzero integer, for example "2", turns constLen on; "0" or text that atoi reads as
        // 0 turns it off.
        if (const char* v = ini.GetValue("General", "ConstLen"))
            type->constLen = atoi(v) != 0;
        if (const char* v = ini.GetValue("General", "BlendMode")) {
            StringTokenizer word(v);
            // The value is handed to the shader-script parser as a token stream, so blend modes
            // are written with the same words as in shader scripts.
            type->blendMode = ShaderScriptParser::ParseBlendMode(word);
        }
    }
    // A texture held before stays referenced: trails may still draw with it.
    if (!materials)
        type->texture = nullptr;
    else if (type->textureName.Length() > 0)
        type->texture = materials->LoadTexture(String("Particles/") + type->textureName, 0, 0);
    else
        type->texture = materials->GetDefaultTexture();
}

int TrailSystem::ReloadAll()
{
    return types.ReloadAll([this](TrailType* type, const String& name) { ReadType(type, name); });
}
