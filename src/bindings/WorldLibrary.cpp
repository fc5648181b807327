// The WORLD library: loading and readying a level, the World's state, its
// entity list, and the level-wide lighting, fog, sky and death zones. The
// entries over the level's physics world and the portal and mesh-group
// switches come from WorldPhysicsEntries.cpp, the portal listings and the
// presentation settings from WorldQueryEntries.cpp.
#include "bindings/ScriptLibraries.h"
#include "bindings/RendererCamera.h"
#include "bindings/WorldEntries.h"

#include "engine/Engine.h"
#include "engine/Game.h"
#include "math/ColorARGB.h"
#include "render/device/RenderDevice.h"
#include "script/Script.h"
#include "world/Entity.h"
#include "world/Camera.h"
#include "world/Environment.h"
#include "world/PhysicsHooks.h"
#include "world/World.h"
#include "world/WorldRender.h"
#include "world/Zone.h"

#include <cstring>
#include <strings.h>

namespace {

// The engine's World, or null when no engine exists. Entries that check the result return early on
// null, pushing their empty or zero results.
World* GetWorld()
{
    return gEngine ? gEngine->world : nullptr;
}

bool HasPhysicsEngine()
{
    // The hook table is tested first, so a null gPhysicsHooks is never dereferenced; the result is
    // true only when hooks exist and report an engine.
    return gPhysicsHooks && gPhysicsHooks->HasPhysicsEngine();
}

// The file-name part of a level path: after the last backslash when there is
// one, else after the last slash.
const char* FileNamePart(const char* path)
{
    // The backslash wins even when a slash comes after it: "a/b\c/d.dat" gives "c/d.dat", not
    // "d.dat".
    if (const char* back = strrchr(path, '\\'))
        return back + 1;
    if (const char* slash = strrchr(path, '/'))
        return slash + 1;
    return path;
}

// Level loading and set-up -------------------------------------------------

int LoadMap(lua_State* L)
{
    // Arguments: 1 path, 2 map name, 3 level scale, 4 and 5 flags, 6 and 7 shadow-map integers.
    Script script(L, 0);
    const char* path = script.GetString(1, "");
    const char* name = script.GetString(2, "");
    World* world = GetWorld();
    if (!world)
        return 0;
    // All three names are stored before the extension test. A path that is neither .dat nor .mpk
    // still renames the World, but loads nothing and returns no value.
    const char* file = FileNamePart(path);
    world->mapName = String(name);
    world->fileName = String(file);
    // The base name runs up to the last dot: "a.b.dat" gives "a.b". With no dot, dot is null, the
    // loop never meets it, and the whole file name is copied.
    const char* dot = strrchr(file, '.');
    String base("");
    for (const char* c = file; *c && c != dot; ++c)
        base.Append(*c);
    world->levelName = base;
    // The test looks for the text anywhere in the path, not only at its end.
    if (!strstr(path, ".dat") && !strstr(path, ".mpk"))
        return 0;
    world->tu2x2Shaders = script.GetBool(4, false) ? 1 : 0;
    world->reflectionTarget = script.GetBool(5, false) ? 1 : 0;
    // The shadow-map settings of arguments 6 and 7 serve only a renderer's
    // model drawing.
    script.GetInt(7, 24);
    script.GetInt(6, 128);
    // Both flags are stored before the pack loads.
    bool loaded = world->LoadMeshPak(path);
    // The scale is stored after the load. Init later passes it to World::Init, so a scale given
    // here reaches the World only through a following Init.
    world->levelScale = script.GetFloat(3, 1.0f);
    // Whether the level file loaded, for the scripts to tell the admin.
    script.PushBool(loaded);
    // Exactly one value is returned on this path; the early exits return none.
    return 1;
}

int Init(lua_State* L)
{
    Script script(L, 0);
    // Arguments 4 and 5 are read before the World check and go only to the creation of the physics
    // world.
    float deactivatorA = script.GetFloat(4, 5.0f);
    float deactivatorB = script.GetFloat(5, 0.3f);
    World* world = GetWorld();
    if (!world)
        return 0;
    // The level's physics world; without a physics engine there is none and
    // the level gets no bodies.
    if (HasPhysicsEngine()) {
        // An earlier physics world is deleted before the new one is made, so a repeated Init
        // leaves one physics world, not two.
        if (world->physicsWorld)
            gPhysicsHooks->DeletePhysicsWorld(world->physicsWorld);
        world->physicsWorld = gPhysicsHooks->CreatePhysicsWorld(world, deactivatorA, deactivatorB);
    }
    if (world->physicsWorld) {
        float values[3];
        // Current settings are read first so that arguments 2 and 3 default to the values already
        // there. Argument 1 always defaults to 1.0. Example: with settings {9.8, 2, 3} and only
        // argument 1 = 0.5 given, the result is {0.5, 2, 3}.
        gPhysicsHooks->GetPhysicsWorldSettings(world->physicsWorld, values);
        values[0] = script.GetFloat(1, 1.0f);
        values[1] = script.GetFloat(2, values[1]);
        values[2] = script.GetFloat(3, values[2]);
        gPhysicsHooks->SetPhysicsWorldSettings(world->physicsWorld, values);
    }
    // Uses the scale LoadMap stored; it is 1.0 when LoadMap gave no third argument.
    world->Init(world->levelScale);
    // One flag drives two steps: when set, the panes are not precreated, and it is passed on to
    // StartPhysicsWorld.
    bool keepActive = script.GetBool(6, false);
    if (!keepActive)
        world->PrecreateGlasses();
    // The physics world starts last, after the World's Init and the pane step.
    if (world->physicsWorld)
        gPhysicsHooks->StartPhysicsWorld(world->physicsWorld, keepActive);
    return 0;
}

int Release(lua_State* L)
{
    Script script(L, 0);
    // The default of true releases the whole World; false releases only the map's entities.
    bool whole = script.GetBool(1, true);
    if (World* world = GetWorld()) {
        if (whole)
            world->Release();
        else
            world->ReleaseMapEntities();
    }
    return 0;
}

int GetFileName(lua_State* L)
{
    Script script(L, 0);
    World* world = GetWorld();
    script.PushString(world ? world->fileName.Text() : "");
    return 1;
}

// Engine and game state ------------------------------------------------------

int SwitchToState(lua_State* L)
{
    Script script(L, 0);
    // The state number goes to the engine unchanged; it defaults to 0.
    int state = script.GetInt(1, 0);
    if (gEngine)
        gEngine->SwitchToState(state);
    return 0;
}

int ApplyTweaks(lua_State*)
{
    if (gEngine && HasPhysicsEngine())
        gPhysicsHooks->ApplyTweaks();
    return 0;
}

int SetGamePaused(lua_State* L)
{
    Script script(L, 0);
    bool paused = script.GetBool(1, false);
    if (gEngine && gEngine->game)
        gEngine->game->gamePaused = paused ? 1 : 0;
    return 0;
}

int IsGamePaused(lua_State* L)
{
    Script script(L, 0);
    // False whenever there is no engine or no game, as well as when the game is not paused.
    script.PushBool(gEngine && gEngine->game && gEngine->game->gamePaused);
    return 1;
}

int SetWorldSpeed(lua_State* L)
{
    Script script(L, 0);
    float scale = script.GetFloat(1, 1.0f);
    if (gEngine)
        gEngine->timeScale = scale;
    return 0;
}

int SetMaxFPS(lua_State* L)
{
    Script script(L, 0);
    float fps = script.GetFloat(1, 0.0f);
    // The cap is stored as seconds per frame, worked out in double. For example, 60 gives about
    // 0.0167. An fps of 0, which is the default, stores 0 and avoids the division.
    if (gEngine)
        gEngine->frameInterval = fps != 0.0f ? 1.0 / fps : 0.0;
    return 0;
}

int SetPhysicsFPS(lua_State* L)
{
    Script script(L, 0);
    // The step count is clamped to 30..120 only when a physics engine exists. For example, 200
    // becomes 120, 10 becomes 30, and the default 45 passes unchanged.
    int steps = script.GetInt(1, 45);
    if (!HasPhysicsEngine())
        return 0;
    if (steps < 30)
        steps = 30;
    if (steps > 120)
        steps = 120;
    gPhysicsHooks->SetStepsPerSecond(steps);
    return 0;
}

int GetFrameCounter(lua_State* L)
{
    Script script(L, 0);
    World* world = GetWorld();
    // The counter is narrowed to int for the script; without a World the result is 0.
    script.PushInt(world ? static_cast<int>(world->frameCounter) : 0);
    return 1;
}

int AdvanceFrameCounter(lua_State*)
{
    if (World* world = GetWorld())
        world->frameCounter++;
    return 0;
}

// The entity list ----------------------------------------------------------

int AddEntity(lua_State* L)
{
    Script script(L, 0);
    // Argument 1 is resolved to an entity. An argument that gives none makes the call do nothing,
    // including the hidden flag.
    Entity* e = EntityArg(script, 1);
    bool hidden = script.GetBool(2, false);
    if (!e)
        return 0;
    GetWorld()->AddEntity(e);
    // A hidden entity is added first. Then it gets flag bit 0x20 and has drawing turned off.
    if (hidden) {
        e->flags |= 0x20;
        e->EnableDraw(false);
    }
    return 0;
}

int RemoveEntity(lua_State* L)
{
    Script script(L, 0);
    if (Entity* e = EntityArg(script, 1))
        GetWorld()->RemoveEntity(e);
    return 0;
}

int FindEntityByName(lua_State* L)
{
    Script script(L, 0);
    // Finds the first active entity whose name matches, ignoring case. Unnamed entities are
    // skipped, so an empty name never matches. The result is 0 when nothing matches.
    const char* name = script.GetString(1, "");
    int found = 0;
    if (World* world = GetWorld()) {
        for (Entity* e = world->activeEntities; e; e = e->nextActive) {
            if (e->name.Length() > 0 && strcasecmp(e->name.c_str(), name) == 0) {
                found = e->index;
                break;
            }
        }
    }
    script.PushInt(found);
    return 1;
}

int GetEntityList(lua_State* L)
{
    Script script(L, 0);
    // The table is keyed by entity index with the name as the value, not a 1-based array. Only
    // entities whose type equals argument 1 (default 0) are listed.
    int type = script.GetInt(1, 0);
    int table = script.NewTable();
    if (World* world = GetWorld()) {
        for (Entity* e = world->activeEntities; e; e = e->nextActive) {
            if (e->type != type)
                continue;
            script.PushInt(e->index);
            script.PushString(e->name.Text());
            script.SetTable(table);
        }
    }
    return 1;
}

int UpdateAllEntities(lua_State*)
{
    if (World* world = GetWorld())
        world->UpdateAllEntities();
    return 0;
}

int DeleteDelayedEntities(lua_State*)
{
    if (World* world = GetWorld())
        world->DeleteDelayedEntities();
    return 0;
}

int DeleteDyingEntities(lua_State*)
{
    if (World* world = GetWorld())
        world->DeleteDyingEntities();
    return 0;
}

int GetLastExplodedEntities(lua_State* L)
{
    Script script(L, 0);
    int table = script.NewTable();
    if (World* world = GetWorld()) {
        // The result is a 1-based array of entity indexes, in the order of the World's
        // lastExploded list; it is empty without a World.
        for (int i = 0; i < world->lastExploded.Count(); i++) {
            script.PushInt(i + 1);
            script.PushInt(Script::EntityIndex(world->lastExploded[i]));
            script.SetTable(table);
        }
    }
    return 1;
}

int SetInLoadingScreen(lua_State* L)
{
    Script script(L, 0);
    bool on = script.GetBool(1, false);
    if (World* world = GetWorld())
        world->inLoadingScreen = on ? 1 : 0;
    return 0;
}

int LateVBsBegin(lua_State*)
{
    if (World* world = GetWorld())
        world->lateMeshesOn = 1;
    return 0;
}

int LateVBsEnd(lua_State*)
{
    if (World* world = GetWorld()) {
        // The World's own end step runs while lateMeshesOn is still 1; the flag is cleared only
        // after it returns.
        world->LateVBsEnd();
        world->lateMeshesOn = 0;
    }
    return 0;
}

int DoNothing(lua_State*)
{
    // Serves both SaveGame and LoadGame in the table below; it reads nothing and returns no
    // values.
    return 0;
}

// Level-wide lighting, fog, sky and death zones --------------------------

// The fog colour as the post effects see it when they brighten the scene:
// each channel scaled by the bloom brightness, alpha kept.
uint32_t BloomFogColour(uint32_t colour, float brightness)
{
    // The alpha byte is copied as it is. The loop visits shifts 0, 8 and 16, so only the three
    // colour bytes are scaled. Each is clamped to 0..255 and truncated. For example, 0xFF804020 at
    // brightness 2 gives 0xFFFF8040: 0x80 doubled to 256 is clamped to 0xFF.
    uint32_t out = colour & 0xFF000000u;
    for (int shift = 0; shift <= 16; shift += 8) {
        float channel = static_cast<float>((colour >> shift) & 0xFF) * brightness;
        channel = channel < 0.0f ? 0.0f : (channel > 255.0f ? 255.0f : channel);
        out |= static_cast<uint32_t>(channel) << shift;
    }
    return out;
}

int SetupFog(lua_State* L)
{
    Script script(L, 0);
    const int mode = script.GetInt(1, 0);
    const float start = script.GetFloat(2, 0.0f);
    const float end = script.GetFloat(3, 0.0f);
    const float density = script.GetFloat(4, 0.0f);
    // The colour arrives as a script integer and is reinterpreted as a packed 32-bit value.
    uint32_t colour = static_cast<uint32_t>(script.GetInt(5, 0));
    // Level fog is drawing state: without a renderer nothing is stored.
    Renderer* renderer = EngineRenderer();
    World* world = GetWorld();
    if (!renderer || !world)
        return 0;
    // Mode 0 only switches fog off. The stored start, end, density and colour are left as they
    // were.
    if (mode == 0) {
        world->fogOn = 0;
        return 0;
    }
    world->fogOn = 1;
    // The colour is brightened only when renderer option bit 3 is set and the bloom parameter b is
    // positive. It is then scaled by the bloom parameter c.
    if ((renderer->options & Renderer::kOptionBit3) && world->bloomParams.b > 0.0f)
        colour = BloomFogColour(colour, world->bloomParams.c);
    FogParams& fog = world->defaultEnvironment.fog;
    // Any positive mode is stored as 3. A negative mode wraps into the byte, so -1 is stored as
    // 255.
    fog.mode = static_cast<uint8_t>(mode > 0 ? 3 : mode);
    fog.start = start;
    fog.end = end;
    fog.density = density;
    fog.colour = colour;
    return 0;
}

// A sky is loaded only for drawing, which needs a renderer; the full
// sky also needs a device above the lowest class.
int LoadSkyOfQuality(lua_State* L, uint8_t lowQuality)
{
    Script script(L, 0);
    const char* path = script.GetString(1, "");
    const float first = script.GetFloat(2, 0.0f);
    const float secondDegrees = script.GetFloat(3, 0.0f);
    World* world = GetWorld();
    RenderDevice* device = HostRenderDevice();
    // Returns 0 layers with nothing loaded when there is no World or renderer, or when a full sky
    // is asked of a device of hwClass 1. With no device at all, the full sky still loads.
    if (!world || !HostRenderer() || (!lowQuality && device && device->hwClass == 1)) {
        script.PushInt(0);
        return 1;
    }
    const int layers = world->sky.Load(path);
    world->sky.lowQuality = lowQuality;
    world->sky.firstParameter = first;
    // The third argument is given in degrees and stored in radians, so 90 becomes about 1.5708.
    world->sky.secondParameter = secondDegrees * Camera::kDegreesToRadians;
    // The camera's sky flag follows the load: it is on only when at least one layer was loaded.
    SetRendererCameraFlag(Camera::kSky, layers > 0);
    script.PushInt(layers);
    return 1;
}

int LoadSky(lua_State* L)
{
    return LoadSkyOfQuality(L, 0);
}

int LoadLowQualitySky(lua_State* L)
{
    return LoadSkyOfQuality(L, 1);
}

int InitSky(lua_State*)
{
    World* world = GetWorld();
    if (world && HostRenderer())
        world->sky.Init(HostRenderDevice(), HostMaterialSystem());
    return 0;
}

int SetupSkyLayer(lua_State* L)
{
    Script script(L, 0);
    // Layers exist only when a renderer loaded a sky; the server has none.
    World* world = GetWorld();
    // The World is tested before GetLayer is called. A null layer, or no renderer, leaves
    // everything unchanged.
    SkyLayer* layer = world ? world->sky.GetLayer(script.GetInt(1, 0)) : nullptr;
    if (!layer || !HostRenderer())
        return 0;
    layer->meshTextureName = String(script.GetString(2, ""));
    layer->meshNameText = String(script.GetString(3, ""));
    layer->groupTextureName = String(script.GetString(4, ""));
    layer->firstValue = script.GetFloat(5, 0.0f);
    layer->firstPairA[0] = script.GetFloat(6, 0.0f);
    layer->firstPairA[1] = script.GetFloat(7, 0.0f);
    // Both B pairs default to 1 while the A pairs default to 0.
    layer->firstPairB[0] = script.GetFloat(8, 1.0f);
    layer->firstPairB[1] = script.GetFloat(9, 1.0f);
    layer->secondTextureName = String(script.GetString(10, ""));
    layer->secondValue = script.GetFloat(11, 0.0f);
    layer->secondPairA[0] = script.GetFloat(12, 0.0f);
    layer->secondPairA[1] = script.GetFloat(13, 0.0f);
    layer->secondPairB[0] = script.GetFloat(14, 1.0f);
    layer->secondPairB[1] = script.GetFloat(15, 1.0f);
    // The layer is set up only after all fifteen arguments are stored, so SetupLayer sees the full
    // set of values.
    world->sky.SetupLayer(layer, HostRenderDevice(), HostMaterialSystem());
    return 0;
}

int FlashSkyTexture(lua_State* L)
{
    Script script(L, 0);
    float duration = script.GetFloat(1, 0.0f);
    int frame = script.GetInt(2, 0);
    if (World* world = GetWorld())
        world->sky.FlashTexture(duration, frame);
    return 0;
}

int AmbientColor(lua_State* L)
{
    Script script(L, 0);
    float r = script.GetFloat(1, 0.0f);
    float g = script.GetFloat(2, 0.0f);
    float b = script.GetFloat(3, 0.0f);
    float scale = script.GetFloat(4, 1.0f);
    if (World* world = GetWorld()) {
        // The components are given in 0..255 and stored divided by 255, so 128 becomes about
        // 0.502. The intensity is kept apart from the colour.
        world->defaultEnvironment.ambient = ColorARGB(r / 255.0f, g / 255.0f, b / 255.0f, 1.0f);
        world->ambientIntensity = scale;
    }
    return 0;
}

int GetAmbientColor(lua_State* L)
{
    Script script(L, 0);
    World* world = GetWorld();
    // Four values are returned either way: zeros without a World.
    if (!world) {
        script.PushInt(0);
        script.PushInt(0);
        script.PushInt(0);
        script.PushFloat(0.0f);
        return 4;
    }
    const ColorARGB& c = world->defaultEnvironment.ambient;
    script.PushInt(c.r);
    script.PushInt(c.g);
    script.PushInt(c.b);
    script.PushFloat(world->ambientIntensity);
    return 4;
}

int SetDirLight(lua_State* L)
{
    Script script(L, 0);
    Vector3 direction{script.GetFloat(1, 0.0f), script.GetFloat(2, 0.0f), script.GetFloat(3, 0.0f)};
    int colour = script.GetInt(4, 0);
    float intensity = script.GetFloat(5, 0.0f);
    if (World* world = GetWorld()) {
        Light& light = world->defaultEnvironment.light;
        light.SetDirection(direction);
        light.colour.SetPacked(static_cast<uint32_t>(colour));
        light.intensity = intensity;
    }
    return 0;
}

int EnableDeathZone(lua_State* L)
{
    Script script(L, 0);
    // Matches the first death zone whose name equals the argument exactly; case counts, unlike
    // FindEntityByName. Unnamed zones are skipped, and an unknown name changes nothing.
    const char* name = script.GetString(1, "");
    bool enable = script.GetBool(2, false);
    World* world = GetWorld();
    if (!world)
        return 0;
    for (int i = 0; i < world->deathZones.Count(); i++) {
        Zone* zone = world->deathZones[i];
        if (zone->name.Size() > 0 && strcmp(zone->name.c_str(), name) == 0) {
            if (enable)
                zone->flags |= ZONE_ENABLED;
            else
                zone->flags &= ~ZONE_ENABLED;
            break;
        }
    }
    return 0;
}

int FindEnvironmentAtPoint(lua_State* L)
{
    Script script(L, 0);
    Vector3 p{script.GetFloat(1, 0.0f), script.GetFloat(2, 0.0f), script.GetFloat(3, 0.0f)};
    if (World* world = GetWorld()) {
        // The first environment in list order that contains the point wins. Null entries are
        // skipped. When nothing contains the point, the result is nil rather than 0.
        for (int i = 0; i < world->environments.Count(); i++) {
            Entity* e = world->environments[i];
            if (e && static_cast<Environment*>(e)->ContainsPoint(p)) {
                script.PushInt(e->index);
                return 1;
            }
        }
    }
    script.PushNil();
    return 1;
}

} // namespace

// The library in its registration order.
const luaL_Reg gLibWORLD[] = {
    {"LoadMap", LoadMap},
    {"ApplyTweaks", ApplyTweaks},
    {"SetGamePaused", SetGamePaused},
    {"IsGamePaused", IsGamePaused},
    {"SetGameVisible", WorldSetGameVisible},
    {"LineTrace", WorldLineTrace},
    {"MultiplayerExplosion", WorldMultiplayerExplosion},
    {"LineTraceHitPlayerBalls", WorldLineTraceHitPlayerBalls},
    {"LineTraceFixedGeom", WorldLineTraceFixedGeom},
    {"LineTraceFirstHit", WorldLineTraceFirstHit},
    {"HitPhysicObject", WorldHitPhysicObject},
    {"AddEntity", AddEntity},
    {"RemoveEntity", RemoveEntity},
    {"Explosion2", WorldExplosion2},
    {"ExplosionUp", WorldExplosionUp},
    {"ExplosionParabolic", WorldExplosionParabolic},
    {"LateVBsBegin", LateVBsBegin},
    {"LateVBsEnd", LateVBsEnd},
    {"SetupFog", SetupFog},
    {"SetupWater", WorldSetupWater},
    {"SetupSky", WorldSetupSky},
    {"LoadSky", LoadSky},
    {"LoadLowQualitySky", LoadLowQualitySky},
    {"SetupSkyLayer", SetupSkyLayer},
    {"InitSky", InitSky},
    {"AmbientColor", AmbientColor},
    {"GetAmbientColor", GetAmbientColor},
    {"EnableDeathZone", EnableDeathZone},
    {"SetFarClipDist", WorldSetFarClipDist},
    {"SetInLoadingScreen", SetInLoadingScreen},
    {"IsPortalEnabled", WorldIsPortalEnabled},
    {"UseSwitchZones", WorldUseSwitchZones},
    {"EnableOcclude", WorldEnableOcclude},
    {"EnablePortal", WorldEnablePortal},
    {"IsAntiPortalEnabled", WorldIsAntiPortalEnabled},
    {"EnableAntiPortal", WorldEnableAntiPortal},
    {"DeleteAntiPortal", WorldDeleteAntiPortal},
    {"CreateEnabledAntiPortalFromClosedConvexMesh", WorldCreateEnabledAntiPortalFromClosedConvexMesh},
    {"IsUnderwater", WorldIsUnderwater},
    {"MakeUnderwater", WorldMakeUnderwater},
    {"SetDirLight", SetDirLight},
    {"UpdateAllEntities", UpdateAllEntities},
    {"CheckStartGlass", WorldCheckStartGlass},
    {"FlashSkyTexture", FlashSkyTexture},
    {"SetDynamicSpecular", WorldSetDynamicSpecular},
    {"SetWorldSpeed", SetWorldSpeed},
    {"FindEntityByName", FindEntityByName},
    {"EnumeratePortals", WorldEnumeratePortals},
    {"EnumerateAntiPortals", WorldEnumerateAntiPortals},
    {"EnableGhostsFX", WorldEnableGhostsFX},
    {"EnableDemonFX", WorldEnableDemonFX},
    {"EnableSuperDemonFX", WorldEnableSuperDemonFX},
    {"SetRenderTarget", WorldSetRenderTarget},
    {"DemonFXParams", WorldDemonFXParams},
    {"BloomFXParams", WorldBloomFXParams},
    {"DemonFXWarp", WorldDemonFXWarp},
    {"GetFrameCounter", GetFrameCounter},
    {"AdvanceFrameCounter", AdvanceFrameCounter},
    {"SetMaxFPS", SetMaxFPS},
    {"SetPhysicsFPS", SetPhysicsFPS},
    {"EnableDrawMeshGroup", WorldEnableDrawMeshGroup},
    {"SetTimeToDeleteMeshGroup", WorldSetTimeToDeleteMeshGroup},
    {"SetCollisionGroupMeshGroup", WorldSetCollisionGroupMeshGroup},
    {"Release", Release},
    {"GetFileName", GetFileName},
    {"Init", Init},
    {"SaveGame", DoNothing},
    {"LoadGame", DoNothing},
    {"SetDrawDynLights", WorldSetDrawDynLights},
    {"GetLastExplodedEntities", GetLastExplodedEntities},
    {"SwitchToState", SwitchToState},
    {"EnableOccludeAntiPortals", WorldEnableOccludeAntiPortals},
    {"DeleteDelayedEntities", DeleteDelayedEntities},
    {"DeleteDyingEntities", DeleteDyingEntities},
    {"FindEnvironmentAtPoint", FindEnvironmentAtPoint},
    {"GetEntityList", GetEntityList},
    {nullptr, nullptr},
};
