#pragma once

#include "core/Array.h"
#include "core/HashMap.h"
#include "core/Package.h"
#include "core/String.h"
#include "math/AABB.h"
#include "math/Plane.h"
#include "math/Vector3.h"
#include "math/Vector4.h"
#include "world/Environment.h"
#include "world/Sky.h"
#include "world/WaterSettings.h"
#include "world/WorldNavigationSlot.h"

#include <cstdint>

class Entity;
class WorldMesh;
class FogVolume;
class Zone;
class Portal;
class AntiPortal;
class Glass;
class PhysicsWorld;
class Stream;
class Light;
class Material;
class Matrix4;
class RenderDevice;
class Texture;

// Seconds since the last death-zone test; runs for the whole process.
extern float gDeathZoneTimer;

// What picking needs of a camera (only a renderer has one).
struct PickCamera {
    float viewportWidth = 0.0f;
    float viewportHeight = 0.0f;
    Matrix4 projection;
    Matrix4 view;
    Vector3 position;
};
// Released world meshes kept for re-use by the entity factory, and its switch
// (on from the end of World::Init until the next World::Release).
extern Array<Entity*> gEntityCache;
extern bool gEntityCacheEnabled;

// Trigger regions (entity type 5) are made by their own unit, which installs
// its creator here; until then the factory makes no regions.
typedef Entity* (*RegionCreator)();
extern RegionCreator gRegionCreator;

// The level: everything placed in it and everything it is made of. Entities
// are held by index in the entity table (slot 0 stays empty, indices are not
// reused until Release), in the active list, and by slot in per-type lists.
class World {
public:
    // A level opens at most this many object packages.
    static constexpr int kMaxPackages = 16;
    // A mesh file holds at most this many records.
    static constexpr int kMaxMeshRecords = 4096;

    World();
    World(const World&) = delete;
    World& operator=(const World&) = delete;
    ~World();

    void Release();
    void ReleaseMapEntities();
    int AddPlane(const Vector3& p1, const Vector3& p2, const Vector3& p3);

    // Entity table and lists.
    Entity* GetEntityByIndex(int index) const;
    // Puts an entity read from a save stream into its slot, growing the
    // table with null slots; false for an index below 1 or past the bound.
    bool StoreEntityAt(int index, Entity* entity);
    Entity* CreateEntity(int type, const char* fileName, const char* entityName, float scale, bool unique);
    void AddEntity(Entity* e);
    void RemoveEntity(Entity* e);
    void DestroyEntity(Entity* e);
    void DeleteEntityDelayed(Entity* e);
    void DeleteDelayedEntities();
    void DeleteDyingEntities();
    void RegisterMesh(WorldMesh* mesh);
    Entity* FindCachedEntity(int type, const char* fileName, const char* entityName, float scale, bool unique);
    bool CacheEntity(Entity* e);
    void ReleaseCachedEntities();
    void UpdateEntityZones(Entity* e);
    void UpdateAllEntities();

    // Portals by name: every portal of the name; a name no portal has
    // answers enabled.
    void EnablePortal(const String& name, bool enable);
    bool IsPortalEnabled(const String& name) const;

    // Items and gibs. The index of the part named reportName, 0 for none.
    int ExplodeItem(Entity* item, const char* package, float strength, float radius, float lifetime, float scale,
                    bool ownGroup, const char* reportName, const Vector3& centreOffset);
    // The damaged version of an item, or null.
    WorldMesh* DamageItem(Entity* item, const char* fileName, const char* entityName);
    // The gib Model made from a model, or null.
    Entity* MakeGib(Entity* model, const char* gibFile, int ragdollArgument, const char* jointName);

    // Mesh groups (the group byte of the world meshes).
    void EnableDrawMeshGroup(uint8_t group, bool enable);
    void SetTimeToDeleteMeshGroup(uint8_t group, float time, float spread);
    void RemoveMeshGroup(uint8_t group);
    void SetCollisionGroupMeshGroup(uint8_t group, int collisionGroup);

    // Default texture maps of every level mesh. The cube maps are a
    // renderer's alone: nothing on the server.
    void SetDefaultDetailMaps(const String& name, float first, float second);
    void SetDefaultCubeMaps(const String& name);
    void SetDefaultNormalMaps(const String& name);
    // Ends the late vertex-buffer phase (the flag is the caller's).
    void LateVBsEnd();
    // The entities of a type in the zones the box touches whose world boxes
    // touch it, each once, at most capacity of them; returns the count.
    int CollectEntitiesInBox(int type, const AABB& box, Entity** out, int capacity);

    // Anti-portals by name.
    void EnableAntiPortal(const String& name, bool enable);
    bool IsAntiPortalEnabled(const String& name) const;
    void DeleteAntiPortal(const String& name);
    // The closed-shape check and registration of a script-made anti-portal:
    // false (nothing kept) when the mesh is not a closed shape.
    bool AddAntiPortalFromMesh(const WorldMesh& mesh, bool disabled);

    // Level files.
    static Array<WorldMesh*>* LoadMeshList(const char* path);
    static bool SaveMeshList(const char* path, const Array<WorldMesh*>& meshes);
    // Loads a mesh pack into the World; false (with a message on standard
    // error) when the file is missing or damaged.
    bool LoadMeshPakFile(const char* path);
    bool LoadMeshPak(const char* name);

    PackageCache* GetPackageCache();

    // Readying a loaded level.
    void Init(float scale);
    void ValidatePortals();
    void AddStaticMeshesToVolumetrics();
    void SortEnvironments();
    void PrecreateGlasses();
    void LogStatistics();

    // One game step, and the zone queries.
    void Tick(float seconds);
    int FindZoneAt(const Vector3& p) const;
    const char* GetDeathZoneAt(const Vector3& p) const;
    const char* GetDeathZoneTouchingBox(const AABB& box) const;
    bool IsInLadderZone(const Vector3& p) const;
    bool IsBoxInLadderZone(const AABB& box) const;
    bool IsInIceZone(const Vector3& p) const;
    bool IsBoxInIceZone(const AABB& box) const;
    // The entity under a screen point; none without a camera.
    Entity* Pick(const PickCamera* camera, int x, int y, int mode);
    int UpdateSwitchZones(const Vector3& p);
    // The newest entity of that name that is still in the table.
    Entity* FindEntityByName(const String& entityName) const;

    // Save-stream sections.
    bool SaveEntities(Stream& stream);
    bool LoadEntities(Stream& stream);
    bool SaveGlasses(Stream& stream);
    bool LoadGlasses(Stream& stream);
    bool SavePortalStates(Stream& stream);
    bool LoadPortalStates(Stream& stream);
    bool SaveDeathZoneStates(Stream& stream);
    bool LoadDeathZoneStates(Stream& stream);

    // "Levels/" + levelName + "/": where the level's textures are.
    String LevelDirectory() const { return String("Levels/") + levelName + "/"; }
    // Render targets (a renderer's only): made by Init, released by Release.
    void CreateRenderTargets();
    void ReleaseRenderTargets();
    // Releases the target's device surface, deletes it and nulls the pointer.
    static void ReleaseRenderTarget(RenderDevice* device, Texture*& target);
    // Makes each of the five effect targets current in turn and clears it
    // to white with alpha 0, then restores the previous target.
    void ClearEffectTargets();
    // Every world mesh chooses its materials again and re-applies its
    // specular textures with its own power (after the device's or the
    // dynamic lights' settings changed); nothing without a renderer.
    void ChooseMeshShadersAgain();

    // Full-screen passes into the current render target, with a Renderer
    // only (nothing on the server). Compose blends up to four sources (more
    // are cut to four), one weight each; blur softens the source, its texel
    // offsets divided by scale when that is above 1e-7; the texture pass
    // draws the source through every pass of the material.
    void ComposePass(Texture* const* sources, const float* weights, int count);
    void BlurPass(Texture* source, bool keepColour, float scale);
    void DrawTexturePass(Texture* source, Material& material);

    // Drops every reference to a light or an environment that is going away.
    void ForgetLight(Light* light);
    void ForgetEnvironment(Environment* environment);
    // Empties every mesh's specular slot that holds the entity.
    void ForgetSpecularLight(Entity* e);
    // Records an entity's slot in its per-type list.
    void SetSlot(Entity* e, int slot);

    uint32_t frameCounter = 0;
    Array<Plane> planes;
    Array<Zone*> zones;
    Array<Zone*> deathZones;
    Array<Zone*> ladderZones;
    Array<Zone*> iceZones;
    Array<Zone*> switchZones;
    int32_t currentSwitchZone = -1;
    String currentSwitchZoneName{"(none)"};
    uint8_t switchZonesOff = 0;
    Array<Portal*> portals;
    Array<AntiPortal*> antiPortals;
    Array<WorldMesh*> meshes;
    Array<FogVolume*> fogVolumes;
    Array<Entity*> environments;
    Array<Entity*> lights;
    Array<Entity*> dynamicLights;
    Array<Entity*> particleEffects;
    Array<Entity*> models;
    Array<Glass*> glasses;
    Array<Entity*> entities;
    HashMap<String, int, 16> entityNames;
    HashMap<Entity*, int, 256> entitySlots;
    Array<WorldMesh*> lateMeshes;
    uint8_t lateMeshesOn = 0;
    Entity* activeEntities = nullptr;
    Entity* pickedEntity = nullptr;
    PhysicsWorld* physicsWorld = nullptr;
    // Which navigation structure the level uses: 1 the waypoint-set graph,
    // 0 the zone/portal pathfinder.
    uint8_t useWaypointGraph = 0;
    std::unique_ptr<WorldNavigationSlot> navigation;
    float levelScale = 1.0f;
    float farClipDistance = 4096.0f;
    uint8_t fogOn = 0;
    uint8_t tu2x2Shaders = 0;
    uint8_t reflectionTarget = 0;
    uint8_t ghostsFx = 0;
    uint8_t renderTargetsReady = 1;
    String sceneFileName;
    struct BloomParams {
        float a = 0.25f, b = 1.25f;
        uint32_t colour = 0x00080808;
        float c = 0.8f;
    } bloomParams;
    struct DemonFx {
        uint8_t on = 0, superOn = 0;
        float values[5] = {1.0f, 0.0f, 0.0f, 0.0f, 0.0f};
    } demonFx;
    WorldMesh* waterMesh = nullptr;
    WaterSettings water;
    float ambientIntensity = 1.0f;
    Vector4 dynamicSpecular{0.5f, 0.5f, 0.5f, 20.0f};
    Array<String> meshPackNames;
    uint16_t nextMeshNumber = 0;
    String levelName{""};
    String fileName;
    String mapName;
    uint32_t waterFrame = 0;
    uint8_t waterDrawn = 0;
    uint8_t inLoadingScreen = 0;
    uint8_t loadingSavedEntities = 0;
    int32_t dynamicLightsMode = 0;
    uint8_t dynamicLightsPerPixel = 0;
    int32_t allowWaterReflection = 1;
    Array<Entity*> lastExploded;
    Package* packages[kMaxPackages] = {};
    int32_t packageCount = 0;
    Array<Entity*> pendingDeletions;
    // Render only: the shared cube texture and the render targets.
    Texture* defaultCubeMap = nullptr;
    Texture* effectTargets[5] = {};
    Texture* effectTarget = nullptr;
    Texture* reflectionTexture = nullptr;
    // The frame-buffer texture and its first and second extra textures.
    Texture* screenTargets[3] = {};
    Texture* auxTargets[4] = {};
    Texture* depthTarget = nullptr;
    Texture* extraTarget = nullptr;
    // The level-wide lighting, fog and water; never a member holder.
    Environment defaultEnvironment;
    Sky sky{this};

private:
    // Per-type list of an entity (null for types without one).
    Array<Entity*>* ListOf(Entity* e);
    int SlotOf(Entity* e);
    void AppendToTable(Entity* e);
    // Empties e's entry of the entity table if the entry still holds e.
    void ClearTableSlot(Entity* e);
    void AddMeshBySlot(WorldMesh* mesh);
    void TakeOutOfLists(Entity* e);
    // Destroys the entities a save stream made that the World does not hold.
    void DestroyUnheld(Array<Entity*>& loaded);
    // Sorts one record of a mesh pack into the World by the words of its name.
    void SortLevelMesh(WorldMesh* mesh, int packIndex, int& nonBoxZones);
    void AddZone(Zone* zone, bool allowSwitch);
    void RunScript(const char* text);
    // Counts one more loaded object on the loading screen, if it shows.
    void CountLoadedObject();

    PackageCache* ownPackageCache = nullptr;
};
