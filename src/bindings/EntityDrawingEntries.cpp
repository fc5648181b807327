// ENTITY entries that serve drawing: direct drawing, the bounding box,
// decals, trails and the particle children. All of them reach objects that
// exist only with a renderer; on the server they give their answers for
// "none" (SpawnDecal nil, SpawnStaticDecal 0).
#include "bindings/EntityEntries.h"

#include "bindings/RendererCamera.h"
#include "bindings/ScriptLibraries.h"
#include "engine/Engine.h"
#include "math/Matrix4.h"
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

bool HaveRenderer() { return gEngine && gEngine->renderer; }

// Reads the three floats from argument `first` on, for their type check.
void VectorArgs(Script& script, int first)
{
    for (int i = first; i < first + 3; i++)
        script.GetFloat(i, 0.0f);
}

// Creates a decal entity of the given definition and adds it to the World:
// its index, or 0 when none could be made (always so without a renderer).
int CreateDecal(const char* definition, float scale)
{
    if (!gEngine || !gEngine->world)
        return 0;
    Entity* decal = gEngine->world->CreateEntity(ENTITY_DECAL, definition, "", scale, false);
    if (!decal)
        return 0;
    gEngine->world->AddEntity(decal);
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

// No renderer test of its own: the creation fails without one.
int EntitySpawnStaticDecal(lua_State* L)
{
    Script script(L, 0);
    Entity* target = EntityArg(script, 1);
    script.GetString(2, nullptr);
    for (int first = 3; first <= 12; first += 3)
        VectorArgs(script, first);
    script.PushInt(target ? CreateDecal("static", 1.0f) : 0);
    return 1;
}

int EntitySpawnDecal(lua_State* L)
{
    Script script(L, 0);
    Entity* target = EntityArg(script, 1);
    const char* definition = script.GetString(2, "");
    VectorArgs(script, 3);
    VectorArgs(script, 6);
    float scale = script.GetFloat(9, 1.0f);
    if (!HaveRenderer())
        script.PushNil();
    else
        script.PushInt(target ? CreateDecal(definition, scale) : 0);
    return 1;
}

int EntitySpawnOrientedDecal(lua_State* L)
{
    Script script(L, 0);
    Entity* target = EntityArg(script, 1);
    const char* definition = script.GetString(2, "");
    VectorArgs(script, 3);
    VectorArgs(script, 6);
    VectorArgs(script, 9);
    float scale = script.GetFloat(12, 1.0f);
    if (!HaveRenderer())
        script.PushNil();
    else
        script.PushInt(target ? CreateDecal(definition, scale) : 0);
    return 1;
}

int EntityUpdateDecal(lua_State* L)
{
    Script script(L, 0);
    EntityArg(script, 1);
    EntityArg(script, 2);
    VectorArgs(script, 3);
    VectorArgs(script, 6);
    return 0;
}

int EntityReloadDecalSystem(lua_State* L)
{
    (void)L;
    return 0;
}

// The joint names run from argument 3 to the first nil.
int EntityAttachTrailToBones(lua_State* L)
{
    Script script(L, 0);
    EntityArg(script, 1);
    EntityArg(script, 2);
    for (int i = 3; !script.IsNil(i); i++)
        script.GetString(i, "");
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

int EntityUpdatePart(lua_State* L)
{
    Script script(L, 0);
    EntityArg(script, 1);
    return 0;
}
