// ENTITY entries that serve drawing: direct drawing, the bounding box,
// decals, trails and the particle children. All of them reach objects that
// exist only with a renderer; the effect entities are written through the
// hooks the effects library installs. On the server they give their answers
// for "none" (SpawnDecal nil, SpawnStaticDecal 0).
#include "bindings/EntityEntries.h"

#include "bindings/RendererCamera.h"
#include "bindings/ScriptFiniteArgs.h"
#include "bindings/ScriptLibraries.h"
#include "bindings/ScriptMath.h"
#include "core/Array.h"
#include "core/String.h"
#include "engine/Engine.h"
#include "math/Matrix4.h"
#include "math/Vector3.h"
#include "render/EffectScriptHooks.h"
#include "render/Renderer.h"
#include "render/device/RenderDevice.h"
#include "script/Script.h"
#include "world/Camera.h"
#include "world/Entity.h"
#include "world/World.h"

namespace {

constexpr int kDrawPassFirst = static_cast<int>(0x80011010u);
constexpr int kDrawPassSecond = 0x40011010;
constexpr uint32_t kBBoxColour = 0xFFFFFFFFu;
// The definition of decals laid by SpawnStaticDecal.
constexpr const char* kStaticDecalType = "static";

bool HaveRenderer() { return gEngine && gEngine->renderer; }

// Makes a decal of the definition, lets `place` lay it on the target and
// adds it to the World: the index the script gets, or 0 when no decal could
// be made (always so without a renderer).
template <class Place>
int SpawnDecalOn(Entity* target, const char* definition, float scale, Place place)
{
    World* world = EngineWorld();
    Entity* decal = target && world ? world->CreateEntity(ENTITY_DECAL, definition, "", scale, false) : nullptr;
    if (!decal || !gEffectScriptHooks)
        return 0;
    place(*gEffectScriptHooks, *decal, *target);
    world->AddEntity(decal);
    return Script::EntityIndex(decal);
}

} // namespace

int EntityDraw(lua_State* L)
{
    Script script(L, 0);
    Entity* e = EntityArg(script, 1);
    Camera* camera = RendererCamera();
    RenderDevice* device = HaveRenderer() ? gEngine->renderer->GetDevice() : nullptr;
    if (!e || !camera || !device)
        return 0;
    device->SetWorldTransform(&gIdentityMatrix);
    device->SetViewTransform(&camera->view);
    device->SetProjectionTransform(&camera->projection);
    e->Render(device, kDrawPassFirst);
    e->Render(device, kDrawPassSecond);
    return 0;
}

// No renderer test of its own: the creation fails without one. Without a
// texture name the decal keeps its definition's texture. A refused number
// makes no decal (0), as a failed creation.
int EntitySpawnStaticDecal(lua_State* L)
{
    Script script(L, 0);
    FiniteArgs args(script);
    Entity* target = EntityArg(script, 1);
    const char* texture = script.GetString(2, nullptr);
    const Vector3 position = args.Vector(3);
    const Vector3 normal = args.Vector(6);
    const Vector3 right = args.Vector(9);
    const Vector3 up = args.Vector(12);
    const auto place = [&](EffectScriptHooks& hooks, Entity& decal, Entity& on) {
        hooks.PlaceOrientedDecal(decal, on, position, normal, right, up);
        if (texture)
            hooks.SetDecalTexture(decal, texture);
    };
    script.PushInt(SpawnDecalOn(args.AllFinite() ? target : nullptr, kStaticDecalType, 1.0f, place));
    return 1;
}

int EntitySpawnDecal(lua_State* L)
{
    Script script(L, 0);
    FiniteArgs args(script);
    Entity* target = EntityArg(script, 1);
    const char* definition = script.GetString(2, "");
    const Vector3 position = args.Vector(3);
    const Vector3 normal = args.Vector(6);
    float scale = args.Float(9, 1.0f);
    if (!HaveRenderer()) {
        script.PushNil();
        return 1;
    }
    const auto place = [&](EffectScriptHooks& hooks, Entity& decal, Entity& on) {
        hooks.PlaceDecal(decal, on, position, normal);
    };
    script.PushInt(SpawnDecalOn(args.AllFinite() ? target : nullptr, definition, scale, place));
    return 1;
}

// The decal's up axis is the normal crossed with the given right axis.
int EntitySpawnOrientedDecal(lua_State* L)
{
    Script script(L, 0);
    FiniteArgs args(script);
    Entity* target = EntityArg(script, 1);
    const char* definition = script.GetString(2, "");
    const Vector3 position = args.Vector(3);
    const Vector3 normal = args.Vector(6);
    const Vector3 right = args.Vector(9);
    float scale = args.Float(12, 1.0f);
    if (!HaveRenderer()) {
        script.PushNil();
        return 1;
    }
    const Vector3 up = Vector3::Cross(normal, right).Normalized();
    const auto place = [&](EffectScriptHooks& hooks, Entity& decal, Entity& on) {
        hooks.PlaceOrientedDecal(decal, on, position, normal, right, up);
    };
    script.PushInt(SpawnDecalOn(args.AllFinite() ? target : nullptr, definition, scale, place));
    return 1;
}

int EntityUpdateDecal(lua_State* L)
{
    Script script(L, 0);
    FiniteArgs args(script);
    Entity* target = EntityArg(script, 1);
    Entity* decal = EntityArgOfType(script, 2, ENTITY_DECAL);
    const Vector3 position = args.Vector(3);
    const Vector3 normal = args.Vector(6);
    if (target && decal && gEffectScriptHooks && args.AllFinite())
        gEffectScriptHooks->PlaceDecal(*decal, *target, position, normal);
    return 0;
}

int EntityReloadDecalSystem(lua_State* /*L*/)
{
    if (HaveRenderer() && gEffectScriptHooks)
        gEffectScriptHooks->ReloadDefinitions(*gEngine->renderer);
    return 0;
}

// The joint names run from argument 3 to the first nil.
int EntityAttachTrailToBones(lua_State* L)
{
    Script script(L, 0);
    Entity* model = EntityArg(script, 1);
    Entity* trail = EntityArgOfType(script, 2, ENTITY_TRAIL);
    Array<String> names;
    for (int i = 3; !script.IsNil(i); i++)
        names.Push(String(script.GetString(i, "")));
    if (!model || !trail || !gEffectScriptHooks)
        return 0;
    gEffectScriptHooks->AttachTrailToBones(*trail, *model, names);
    trail->killByParent = 0;
    return 0;
}

int EntityRenderBBox(lua_State* L)
{
    Script script(L, 0);
    Entity* e = EntityArg(script, 1);
    if (e && HaveRenderer())
        e->RenderBBox(kBBoxColour);
    return 0;
}

// Particle children start their trails afresh from where they are now.
int EntityUpdatePart(lua_State* L)
{
    Script script(L, 0);
    Entity* e = EntityArg(script, 1);
    if (!e || !gEffectScriptHooks)
        return 0;
    for (int i = 0; i < e->children.Count(); i++)
        if (Entity* child = e->children[i]; child && child->type == ENTITY_PARTICLEFX)
            gEffectScriptHooks->ResetPreviousPositions(*child);
    return 0;
}
