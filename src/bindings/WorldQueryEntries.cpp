// WORLD entries over the level's portals, anti-portals and switch zones and
// its presentation settings (water, specular, far clip, effect switches).
// The settings are stored for drawing code; the entries that act on a
// renderer's camera switch its flag bits when there is one; render targets
// and the device are found nowhere on the server, whose entries only read
// their arguments.
#include "bindings/WorldEntries.h"

#include "bindings/RendererCamera.h"
#include "bindings/ScriptLibraries.h"
#include "bindings/ScriptMath.h"
#include "render/device/RenderDevice.h"
#include "script/Script.h"
#include "world/AntiPortal.h"
#include "world/Entity.h"
#include "world/Portal.h"
#include "world/World.h"
#include "world/WorldMesh.h"
#include "world/Zone.h"

namespace {

// A script colour of 0..255 components, opaque.
ColorARGB ColourArgs(Script& script, int first)
{
    const Vector3 c = ReadVectorArgs(script, first) * (1.0f / 255.0f);
    return ColorARGB(c.x, c.y, c.z, 1.0f);
}

// {1 = name, 2 = name, ...} in the World's order.
template <typename T>
int PushNames(Script& script, const Array<T*>& list)
{
    const int table = script.NewTable();
    for (int i = 0; i < list.Count(); ++i) {
        script.PushInt(i + 1);
        script.PushString(list[i]->name.Text());
        script.SetTable(table);
    }
    return 1;
}

// A switch of the renderer's camera: sets the bits when the script's flag
// (default given) equals setWhen, clears them otherwise.
int CameraSwitch(lua_State* L, bool defaultValue, uint32_t bits, bool setWhen)
{
    Script script(L, 0);
    const bool on = script.GetBool(1, defaultValue);
    SetRendererCameraFlag(bits, on == setWhen);
    return 0;
}

} // namespace

// Portals and zones --------------------------------------------------------------

int WorldEnumeratePortals(lua_State* L)
{
    Script script(L, 0);
    World* world = EngineWorld();
    if (!world) {
        script.NewTable();
        return 1;
    }
    return PushNames(script, world->portals);
}

int WorldEnumerateAntiPortals(lua_State* L)
{
    Script script(L, 0);
    World* world = EngineWorld();
    if (!world) {
        script.NewTable();
        return 1;
    }
    return PushNames(script, world->antiPortals);
}

// An enabled anti-portal from a level mesh's closed convex hull, listed by
// the World and by every zone its box touches. Anything that is no level
// mesh, or an open mesh, makes none: "".
int WorldCreateEnabledAntiPortalFromClosedConvexMesh(lua_State* L)
{
    Script script(L, 0);
    Entity* e = EntityArg(script, 1);
    WorldMesh* mesh = e ? e->AsWorldMesh() : nullptr;
    World* world = EngineWorld();
    if (!mesh || !world) {
        script.PushString("");
        return 1;
    }
    AntiPortal* antiPortal = new AntiPortal(*mesh);
    if (!antiPortal->BuildEdgeNeighbours()) {
        delete antiPortal;
        script.PushString("");
        return 1;
    }
    world->antiPortals.Push(antiPortal);
    for (int i = 0; i < world->zones.Count(); ++i)
        if (world->zones[i]->TouchesBox(antiPortal->box))
            world->zones[i]->antiPortals.Push(antiPortal);
    script.PushString(antiPortal->name.Text());
    return 1;
}

// The World keeps the switch as "off".
int WorldUseSwitchZones(lua_State* L)
{
    Script script(L, 0);
    const bool use = script.GetBool(1, true);
    if (World* world = EngineWorld())
        world->switchZonesOff = use ? 0 : 1;
    return 0;
}

// Stored presentation settings --------------------------------------------------

int WorldSetFarClipDist(lua_State* L)
{
    Script script(L, 0);
    const float distance = script.GetFloat(1, 0.0f);
    if (World* world = EngineWorld())
        world->farClipDistance = distance;
    return 0;
}

int WorldSetDynamicSpecular(lua_State* L)
{
    Script script(L, 0);
    const Vector3 colour = ReadVectorArgs(script, 1) * (1.0f / 255.0f);
    const float fourth = script.GetFloat(4, 0.0f);
    if (World* world = EngineWorld())
        world->dynamicSpecular = Vector4(colour.x, colour.y, colour.z, fourth);
    return 0;
}

// Arguments in order: five numbers, two colours, four numbers, two flags
// (bits 0 and 2 of the flag word), four numbers. The water mesh itself is
// drawing data and takes nothing without a renderer.
int WorldSetupWater(lua_State* L)
{
    Script script(L, 0);
    WaterSettings water;
    for (int i = 0; i < 5; ++i)
        water.first[i] = script.GetFloat(1 + i, 0.0f);
    water.colour = ColourArgs(script, 6);
    water.secondColour = ColourArgs(script, 9);
    for (int i = 0; i < 4; ++i)
        water.second[i] = script.GetFloat(12 + i, 0.0f);
    water.flags = 0;
    if (script.GetBool(16, false))
        water.flags |= WaterSettings::FLAG_FIRST;
    if (script.GetBool(17, false))
        water.flags |= WaterSettings::FLAG_SECOND;
    for (int i = 0; i < 4; ++i)
        water.third[i] = script.GetFloat(18 + i, 0.0f);
    if (World* world = EngineWorld()) {
        world->water = water;
        if (world->waterMesh)
            world->waterMesh->SetupWater();
    }
    return 0;
}

int WorldEnableGhostsFX(lua_State* L)
{
    Script script(L, 0);
    const int on = script.GetInt(1, 0);
    if (World* world = EngineWorld())
        world->ghostsFx = on != 0 ? 1 : 0;
    return 0;
}

int WorldEnableDemonFX(lua_State* L)
{
    Script script(L, 0);
    const bool on = script.GetBool(1, false);
    if (World* world = EngineWorld())
        world->demonFx.on = on ? 1 : 0;
    return 0;
}

int WorldEnableSuperDemonFX(lua_State* L)
{
    Script script(L, 0);
    const bool on = script.GetBool(1, false);
    if (World* world = EngineWorld())
        world->demonFx.superOn = on ? 1 : 0;
    return 0;
}

// The four demon-effect parameters; the warp is the fifth value.
int WorldDemonFXParams(lua_State* L)
{
    Script script(L, 0);
    const float values[4] = {script.GetFloat(1, 1.0f), script.GetFloat(2, 0.0f), script.GetFloat(3, 0.3f),
                             script.GetFloat(4, 0.7f)};
    if (World* world = EngineWorld())
        for (int i = 0; i < 4; ++i)
            world->demonFx.values[i] = values[i];
    return 0;
}

int WorldDemonFXWarp(lua_State* L)
{
    Script script(L, 0);
    const float warp = script.GetFloat(1, 0.0f);
    if (World* world = EngineWorld())
        world->demonFx.values[4] = warp;
    return 0;
}

int WorldBloomFXParams(lua_State* L)
{
    Script script(L, 0);
    const float a = script.GetFloat(1, 0.25f);
    const float b = script.GetFloat(2, 0.0f);
    const int colour = script.GetInt(3, 0);
    const float c = script.GetFloat(4, 0.8f);
    if (World* world = EngineWorld()) {
        world->bloomParams.a = a;
        world->bloomParams.b = b;
        world->bloomParams.colour = static_cast<uint32_t>(colour);
        world->bloomParams.c = c;
    }
    return 0;
}

// The per-pixel flag follows from the render device's capability: mode 2 on
// a device above level 4. With no device only the mode is kept.
int WorldSetDrawDynLights(lua_State* L)
{
    Script script(L, 0);
    const int mode = script.GetInt(1, 0);
    if (World* world = EngineWorld()) {
        world->dynamicLightsMode = mode;
        Renderer* renderer = EngineRenderer();
        if (const RenderDevice* device = renderer ? renderer->GetDevice() : nullptr)
            world->dynamicLightsPerPixel = device->capabilityLevel > 4 && mode == 2 ? 1 : 0;
    }
    return 0;
}

// The renderer's camera and targets -------------------------------------------

int WorldSetGameVisible(lua_State* L)
{
    return CameraSwitch(L, false, Camera::kHideGame, false);
}

int WorldSetupSky(lua_State* L)
{
    Script script(L, 0);
    SetRendererCameraFlag(Camera::kSky, script.GetInt(1, 0) != 0);
    return 0;
}

int WorldEnableOcclude(lua_State* L)
{
    return CameraSwitch(L, true, Camera::kOcclusion, true);
}

int WorldEnableOccludeAntiPortals(lua_State* L)
{
    return CameraSwitch(L, true, Camera::kNoAntiPortalOcclusion, false);
}

// Target, count, then at most three (target, weight) pairs. Targets 1 to 3
// are the World's screen targets; any other leaves the scene in the frame
// buffer and composes nothing.
int WorldSetRenderTarget(lua_State* L)
{
    Script script(L, 0);
    const int target = script.GetInt(1, 0);
    const int count = script.GetInt(2, 0);
    Renderer::TargetSelection selection;
    for (int i = 0; i < count && i < Renderer::kMaxTargetPairs; ++i) {
        selection.pairTargets[i] = script.GetInt(2 * i + 3, 0);
        selection.pairWeights[i] = script.GetFloat(2 * i + 4, 0.0f);
    }
    Renderer* renderer = EngineRenderer();
    if (!renderer)
        return 0;
    World* world = EngineWorld();
    if (target >= 1 && target <= 3 && world) {
        selection.target = world->screenTargets[target - 1];
        selection.pairCount = count < Renderer::kMaxTargetPairs ? (count > 0 ? count : 0) : Renderer::kMaxTargetPairs;
    } else {
        selection = Renderer::TargetSelection();
    }
    renderer->targetSelection = selection;
    return 0;
}
