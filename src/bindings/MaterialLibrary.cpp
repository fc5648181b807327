// The MATERIAL library: textures of the renderer's material system for menus
// and the heads-up display. The server has no renderer: Create gives nil and
// the rest do nothing or answer as for no texture.
//
// Scripts hold handles of the script handle table, never texture addresses:
// a handle counts only while the material system still holds its texture,
// so a forged, stale or released handle acts as no texture.
#include "bindings/ScriptLibraries.h"

#include "bindings/ScriptHandles.h"
#include "core/String.h"
#include "engine/Engine.h"
#include "render/Renderer.h"
#include "render/device/RenderDevice.h"
#include "render/materials/MaterialSystem.h"
#include "render/materials/Texture.h"
#include "script/Script.h"

namespace {

MaterialSystem* Materials()
{
    return gEngine && gEngine->renderer ? gEngine->renderer->GetMaterialSystem() : nullptr;
}

// Compares addresses only: a texture the system let go is never read.
bool HoldsTexture(MaterialSystem& materials, const Texture* texture)
{
    if (texture == materials.GetDefaultTexture())
        return true;
    MaterialSystem::TextureTable& table = materials.GetTextures();
    for (int i = 0; i < table.EntryCount(); i++) {
        const auto& entry = table.EntryAt(i);
        if (entry.value != texture)
            continue;
        // Removed entries keep their last value; only a live one counts.
        Texture** live = table.Find(entry.key);
        if (live && *live == texture)
            return true;
    }
    return false;
}

// The texture behind a handle argument, or null.
Texture* TextureArg(Script& script, int position)
{
    void* handle = script.GetPointer(position, nullptr);
    void* texture = ScriptHandles::Resolve(handle, ScriptHandles::KindTexture);
    MaterialSystem* materials = Materials();
    if (!texture || !materials || !HoldsTexture(*materials, static_cast<Texture*>(texture)))
        return nullptr;
    return static_cast<Texture*>(texture);
}

int Create(lua_State* L)
{
    Script script(L, 0);
    const char* name = script.GetString(1, "");
    int flags = script.GetInt(2, 0);
    MaterialSystem* materials = Materials();
    if (!materials) {
        script.PushNil();
        return 1;
    }
    Texture* texture = materials->LoadTexture(String(name), static_cast<uint32_t>(flags), 0);
    script.PushLightUserData(ScriptHandles::Add(texture, ScriptHandles::KindTexture));
    return 1;
}

int Release(lua_State* L)
{
    Script script(L, 0);
    void* handle = script.GetPointer(1, nullptr);
    Texture* texture = TextureArg(script, 1);
    if (!texture)
        return 0;
    MaterialSystem& materials = *Materials();
    materials.ReleaseTexture(texture, false);
    if (!HoldsTexture(materials, texture))
        ScriptHandles::Remove(handle, ScriptHandles::KindTexture);
    return 0;
}

int Replace(lua_State* L)
{
    Script script(L, 0);
    const char* name = script.GetString(1, "");
    const char* newName = script.GetString(2, "");
    if (MaterialSystem* materials = Materials())
        materials->ReplaceTexture(String(name), String(newName));
    return 0;
}

int Size(lua_State* L)
{
    Script script(L, 0);
    Texture* texture = TextureArg(script, 1);
    script.PushInt(texture ? texture->width : -1);
    script.PushInt(texture ? texture->height : -1);
    return 2;
}

int SetPriority(lua_State* L)
{
    Script script(L, 0);
    Texture* texture = TextureArg(script, 1);
    int priority = script.GetInt(2, 1);
    RenderDevice* device = gEngine && gEngine->renderer ? gEngine->renderer->GetDevice() : nullptr;
    if (texture && device)
        device->SetTexturePriority(texture, priority);
    return 0;
}

} // namespace

const luaL_Reg gLibMATERIAL[] = {
    {"Create", Create},
    {"Release", Release},
    {"Replace", Replace},
    {"Size", Size},
    {"SetPriority", SetPriority},
    {nullptr, nullptr},
};
