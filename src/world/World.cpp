/*
 * Keeps the level's entities in four linked places: the entity table (slot 0 stays null, so index
 * 0 means "not in the table"), the intrusive active list, the per-type lists whose slot each
 * entity has in entitySlots, and the global cache of released world meshes. CreateEntity builds or
 * reuses an entity and gives it a slot and an index; AddEntity then links it into the active list
 * and the zones. DestroyEntity undoes those links in order and then either caches a world mesh or
 * deletes the entity. Removals asked for during a walk go to pendingDeletions and run in
 * DeleteDelayedEntities. Release tears the whole level down in a fixed order, ending with an empty
 * table that again holds only the null slot 0.
 */
#include "world/World.h"

#include "core/AdminMessages.h"
#include "core/ClassRegistry.h"
#include "core/Package.h"
#include "render/materials/MaterialSystem.h"
#include "world/ActiveList.h"
#include "world/AntiPortal.h"
#include "world/Camera.h"
#include "world/Entity.h"
#include "world/FogVolume.h"
#include "world/EffectMakers.h"
#include "world/Environment.h"
#include "world/GlassHooks.h"
#include "world/Light.h"
#include "world/ModelHooks.h"
#include "world/PackageCache.h"
#include "world/PhysicsHooks.h"
#include "world/Portal.h"
#include "world/WorldHost.h"
#include "world/WorldMesh.h"
#include "world/WorldRender.h"
#include "world/Zone.h"

#include <cmath>
#include <cstdio>
#include <cstring>

// World meshes that CacheEntity took out of the level; FindCachedEntity hands them back out, and
// ReleaseCachedEntities queues them for deletion.
Array<Entity*> gEntityCache;
bool gEntityCacheEnabled = false;
// Null until a creator is installed, so until then ENTITY_REGION requests make no entity.
RegionCreator gRegionCreator = nullptr;

namespace {

// Highest entity index a save stream may ask for.
const int kMaxStoredEntityIndex = 1 << 20;

// Object packages create their entries by class name.
struct WorldClassRegistration {
    WorldClassRegistration() {
        ClassRegistry& registry = GetClassRegistry();
        registry.Register("Zone", []() -> Object* { return new Zone(); });
        registry.Register("Portal", []() -> Object* { return new Portal(); });
        registry.Register("AntiPortal", []() -> Object* { return new AntiPortal(); });
        registry.Register("WorldMesh", []() -> Object* { return new WorldMesh(); });
    }
};
// Its constructor runs during static initialisation, so the four class names are registered with
// the class registry before main starts.
WorldClassRegistration gWorldClassRegistration;

// Walks backwards so each RemoveAt leaves the entries still to be checked in place, and removes
// every occurrence of e, not just the first; T must convert to Entity* for the comparison.
template <typename T>
void RemoveAllOf(Array<T*>& list, Entity* e) {
    for (int i = list.Count() - 1; i >= 0; i--) {
        if (static_cast<Entity*>(list[i]) == e) {
            list.RemoveAt(i);
        }
    }
}

}  // namespace

World::World() {
    InstallWorldMaterialHooks();
    // Reserves slot 0 so the first real entity gets index 1, and index 0 can mean "not in the
    // table".
    entities.Push(nullptr);
    defaultEnvironment.ambient.Set(51, 51, 51, 255);
    if (gWorldHost) {
        dynamicLightsMode = gWorldHost->DynamicLightsSetting();
    }
    if (gWorldNavigationFactory) {
        // Made last, after the rest of the World is set up, because the factory is given the World
        // itself.
        navigation = gWorldNavigationFactory(*this);
    }
}

World::~World() {
    Release();
    // Navigation paths and the pathfinder may read the World: they go first.
    navigation.reset();
    // Release has already destroyed the models and lights; delete on an entry that was nulled
    // along the way does nothing.
    for (int i = 0; i < models.Count(); i++) {
        delete models[i];
    }
    for (int i = 0; i < lights.Count(); i++) {
        delete lights[i];
    }
    // Exists only if GetPackageCache found no cache from the host; the World owns it and empties
    // it before freeing it.
    if (ownPackageCache) {
        PackageCacheClear(*ownPackageCache);
        delete ownPackageCache;
    }
}

// The host's cache wins; otherwise one cache is created on first use and kept until the
// destructor.
PackageCache* World::GetPackageCache() {
    if (gWorldHost) {
        if (PackageCache* cache = gWorldHost->GetPackageCache()) {
            return cache;
        }
    }
    if (!ownPackageCache) {
        ownPackageCache = new PackageCache();
    }
    return ownPackageCache;
}

void World::RunScript(const char* text) {
    if (gWorldHost) {
        gWorldHost->DoString(text);
    }
}

void World::CountLoadedObject() {
    // The counter is raised before the redraw so the loading screen shows the new count.
    if (inLoadingScreen) {
        RunScript("MenuLocalLoadingScreenObjectsCounter = MenuLocalLoadingScreenObjectsCounter + 1");
        RunScript("Menu_RenderLoadingScreen(MenuLocalLoadingScreenObjectsCounter)");
    }
}

void World::Release() {
    if (navigation) {
        navigation->OnWorldRelease();
    }
    // With the cache off, CacheEntity refuses everything, so every DestroyEntity during Release
    // really deletes, meshes included.
    gEntityCacheEnabled = false;
    // This only queues the cached meshes; the DeleteDelayedEntities call below destroys them, and
    // since the cache is off they are not cached again.
    ReleaseCachedEntities();
    ghostsFx = 0;
    demonFx.on = 0;
    demonFx.superOn = 0;
    DeleteDelayedEntities();
    // Render targets, the default cube map and the sky's drawing data exist
    // only with a renderer, which the server never has.
    RenderDevice* device = HostRenderDevice();
    MaterialSystem* materialSystem = HostMaterialSystem();
    if (defaultCubeMap) {
        if (materialSystem) {
            materialSystem->ReleaseTexture(defaultCubeMap, false);
        }
        // Nulled even with no material system, so a later Release does not touch it again.
        defaultCubeMap = nullptr;
    }
    if (device) {
        ReleaseRenderTargets();
        if (gModelHooks) {
            gModelHooks->ReleaseShadowTargets(*this, device);
        }
        sky.ReleaseRenderData(device, materialSystem);
    }
    sky.Clear();

    for (int i = 0; i < meshes.Count(); i++) {
        WorldMesh* mesh = meshes[i];
        if (!mesh) {
            continue;
        }
        if (HostRenderer()) {
            mesh->ReleaseRenderData(device, materialSystem);
        }
        // Meshes are unlinked and deleted here directly rather than through DestroyEntity; nulling
        // meshes[i] first keeps later passes from reaching the freed mesh through the mesh list.
        RemoveEntity(mesh);
        ClearTableSlot(mesh);
        if (pickedEntity == mesh) {
            pickedEntity = nullptr;
        }
        entitySlots.Remove(mesh);
        meshes[i] = nullptr;
        delete mesh;
    }

    Entity* e = activeEntities;
    while (e) {
        // Read before DestroyEntity, which unlinks e from the active list and may free it.
        Entity* next = e->nextActive;
        e->UnregisterAllChildren(-1);
        DestroyEntity(e);
        e = next;
    }

    // Models and lights left outside the active list hold physics objects and
    // cached meshes that go below: destroy them first.
    for (int i = 0; i < models.Count(); i++) {
        if (models[i]) {
            DestroyEntity(models[i]);
        }
    }
    for (int i = 0; i < lights.Count(); i++) {
        if (lights[i]) {
            DestroyEntity(lights[i]);
        }
    }
    // So do entities still indexed but outside the level (made and never
    // added, removed, expired while dying): the table is emptied below, so
    // nothing could reach them again, and their physics objects and region
    // phantoms live in the physics world.
    for (int i = 1; i < entities.Count(); i++) {
        if (entities[i]) {
            entities[i]->UnregisterAllChildren(-1);
            DestroyEntity(entities[i]);
        }
    }

    fogVolumes.Reset(0);
    meshes.Reset(0);

    for (int i = 0; i < glasses.Count(); i++) {
        if (glasses[i] && gGlassHooks) {
            gGlassHooks->DeleteGlass(glasses[i]);
        }
    }
    glasses.Reset(0);
    portals.DeleteAll();
    antiPortals.DeleteAll();
    zones.DeleteAll();
    environments.DeleteAll();
    switchZones.DeleteAll();
    currentSwitchZone = -1;
    currentSwitchZoneName = String("(none)");
    deathZones.DeleteAll();
    iceZones.DeleteAll();
    ladderZones.DeleteAll();

    if (physicsWorld) {
        if (gPhysicsHooks) {
            gPhysicsHooks->DeletePhysicsWorld(physicsWorld);
        }
        physicsWorld = nullptr;
    }
    // Bounded by both the count and the array size, so a count above kMaxPackages cannot index
    // past the array.
    for (int i = 0; i < packageCount && i < kMaxPackages; i++) {
        delete packages[i];
        packages[i] = nullptr;
    }
    packageCount = 0;
    nextMeshNumber = 0;
    levelName = String("");
    fileName = String("");
    mapName = String("");
    activeEntities = nullptr;
    waterMesh = nullptr;
    if (Camera* camera = RendererCamera(HostRenderer())) {
        camera->flags &= ~Camera::kNoAntiPortalOcclusion;
    }
    // Restarts the table with only the reserved null, so indices begin at 1 again in the next
    // level.
    entities.Reset(0);
    entities.Push(nullptr);
    entityNames.Clear();
    if (gModelHooks) {
        gModelHooks->ClearMeshCache(*this);
    }
    lastExploded.Reset(0);
    gAntiPortalCounter = 0;
}

// Destroys only the active entities flagged ENTITY_FLAG_FROMMAP, then deletes every environment
// whether flagged or not.
void World::ReleaseMapEntities() {
    DeleteDelayedEntities();
    Entity* e = activeEntities;
    while (e) {
        Entity* next = e->nextActive;
        if (e->flags & ENTITY_FLAG_FROMMAP) {
            e->UnregisterAllChildren(-1);
            DestroyEntity(e);
        }
        e = next;
    }
    for (int i = 0; i < environments.Count(); i++) {
        if (environments[i]) {
            Entity* env = environments[i];
            // The list entry is cleared before anything else runs, so nothing reached from
            // RemoveEntity can find the environment being deleted.
            environments[i] = nullptr;
            RemoveEntity(env);
            ClearTableSlot(env);
            delete env;
        }
    }
    environments.Reset(0);
    lastExploded.Reset(0);
}

// Snaps the plane first, then reuses an existing plane that counts as equal; the search is linear
// in the number of planes.
int World::AddPlane(const Vector3& p1, const Vector3& p2, const Vector3& p3) {
    Plane plane = Plane::FromPoints(p1, p2, p3);
    SnapPlane(plane);
    for (int i = 0; i < planes.Count(); i++) {
        if (Plane::IsEqual(planes[i], plane)) {
            return i;
        }
    }
    // Push returns the new element's index, which becomes the plane's number.
    return planes.Push(plane);
}

// ---- entity table ---------------------------------------------------------

Entity* World::GetEntityByIndex(int index) const {
    // Index 0 (the reserved slot) and anything past the end give null rather than an error.
    if (index < 1 || index >= entities.Count()) {
        return nullptr;
    }
    return entities[index];
}

bool World::StoreEntityAt(int index, Entity* entity) {
    if (index < 1 || index > kMaxStoredEntityIndex) {
        return false;
    }
    // Grows with null slots up to the index: with Count 2 and index 5, it pushes four nulls
    // (indices 2 to 5), then stores at 5.
    while (entities.Count() <= index) {
        entities.Push(nullptr);
    }
    entities[index] = entity;
    return true;
}

void World::ClearTableSlot(Entity* e) {
    // Clears the entry only while it still holds e, so a stale index on an entity that left the
    // table cannot wipe another entity's entry.
    if (e->index > 0 && e->index < entities.Count() && entities[e->index] == e) {
        entities[e->index] = nullptr;
    }
}

void World::AppendToTable(Entity* e) {
    // Push returns the new index. A later entity with the same name overwrites the name's entry,
    // so the name map points to the newest one.
    e->index = entities.Push(e);
    if (e->name.Size() > 0) {
        *entityNames.Set(e->name) = e->index;
    }
}

// World meshes and fog volumes have their own typed lists and are handled separately by
// TakeOutOfLists; every other type has no list.
Array<Entity*>* World::ListOf(Entity* e) {
    switch (e->type) {
    case ENTITY_LIGHT: return &lights;
    case ENTITY_PARTICLEFX: return &particleEffects;
    case ENTITY_MODEL: return &models;
    case ENTITY_ENVIRONMENT: return &environments;
    default: return nullptr;
    }
}

int World::SlotOf(Entity* e) {
    // -1 means the World has recorded no slot for this entity.
    int* slot = entitySlots.Find(e);
    return slot ? *slot : -1;
}

void World::SetSlot(Entity* e, int slot) {
    // One entry per entity: the map would otherwise grow with every change
    // for as long as the server runs.
    if (int* existing = entitySlots.Find(e)) {
        *existing = slot;
    } else {
        *entitySlots.Set(e) = slot;
    }
}

void World::AddMeshBySlot(WorldMesh* mesh) {
    SetSlot(mesh, meshes.PushToFreeSlot(mesh));
}

void World::TakeOutOfLists(Entity* e) {
    // An entity with no slot recorded, or one already taken out (slot -1), is left alone, so
    // calling this twice is harmless.
    int slot = SlotOf(e);
    if (slot == -1) {
        return;
    }
    if (e->type == ENTITY_WORLDMESH) {
        // Clears the slot only if it still holds e; lists keep their length, and the null slot can
        // be filled again by PushToFreeSlot.
        if (slot < meshes.Count() && meshes[slot] == e) {
            meshes[slot] = nullptr;
        }
        for (int i = 0; i < fogVolumes.Count(); i++) {
            if (fogVolumes[i]) {
                fogVolumes[i]->RemoveMesh(e);
            }
        }
        // Environments keep plain pointers to the meshes their water reflects.
        for (int i = 0; i < environments.Count(); i++) {
            if (environments[i]) {
                RemoveAllOf(static_cast<Environment*>(environments[i])->water.reflectMeshes, e);
            }
        }
    } else if (e->type == ENTITY_FOGVOLUME) {
        if (slot < fogVolumes.Count() && fogVolumes[slot] == e) {
            fogVolumes[slot] = nullptr;
        }
    } else if (Array<Entity*>* list = ListOf(e)) {
        if (slot < list->Count() && (*list)[slot] == e) {
            (*list)[slot] = nullptr;
        }
    }
    // Keeps the entitySlots entry with -1; only DestroyEntity removes the entry itself.
    SetSlot(e, -1);
}

void World::AddEntity(Entity* e) {
    if (!e) {
        return;
    }
    // Links into the active list only on the first add to this World, so adding twice does not
    // link the entity twice.
    if (e->world != this) {
        ActiveList::PushFront(activeEntities, e);
        e->world = this;
    }
    // Only entities not yet in the table get a new index; one already placed keeps its index.
    if (e->index == 0) {
        AppendToTable(e);
    }
    // Runs on every call, so calling AddEntity again refreshes the zones after the entity moves.
    UpdateEntityZones(e);
}

void World::RemoveEntity(Entity* e) {
    if (!e) {
        return;
    }
    if (e->world == this) {
        ActiveList::Remove(e);
        e->world = nullptr;
    }
    // Asks a zone to remove e only when e's link for that zone's index points back to that zone;
    // zone indices outside 0 to kEntityZoneLinks are skipped.
    for (int i = 0; i < zones.Count(); i++) {
        Zone* zone = zones[i];
        if (zone && zone->index >= 0 && zone->index < kEntityZoneLinks &&
            e->zoneLinks[zone->index].zone == zone) {
            zone->RemoveEntity(e);
        }
    }
}

void World::DestroyEntity(Entity* e) {
    // An entity waiting in pendingDeletions is left for DeleteDelayedEntities to destroy.
    if (!e || pendingDeletions.Find(e) >= 0) {
        return;
    }
    ClearTableSlot(e);
    RemoveEntity(e);
    if (pickedEntity == e) {
        pickedEntity = nullptr;
    }
    // The scripts read the last explosion's entities by pointer.
    RemoveAllOf(lastExploded, e);
    // The scripts may have made any entity a mesh's specular light.
    ForgetSpecularLight(e);
    // A cached mesh stops here: it is out of the table, the active list and the zones, but is not
    // deleted.
    if (CacheEntity(e)) {
        return;
    }
    TakeOutOfLists(e);
    if (waterMesh == e) {
        waterMesh = nullptr;
    }
    if (e->type == ENTITY_ENVIRONMENT) {
        // Removing an environment clears the lighting of every active entity and recomputes its
        // transform.
        UpdateAllEntities();
    }
    // A freed address may come back for a new entity: forget this one.
    entitySlots.Remove(e);
    delete e;
}

void World::DeleteEntityDelayed(Entity* e) {
    if (e) {
        // PushUnique keeps an entity queued at most once, however often it is asked for.
        pendingDeletions.PushUnique(e);
    }
}

void World::DeleteDelayedEntities() {
    // Count is read on each pass, so entities queued while the loop runs are destroyed too.
    for (int i = 0; i < pendingDeletions.Count(); i++) {
        Entity* e = pendingDeletions[i];
        // Nulled before the call because DestroyEntity skips any entity still found in
        // pendingDeletions.
        pendingDeletions[i] = nullptr;
        DestroyEntity(e);
    }
    pendingDeletions.Reset(0);
}

void World::DeleteDyingEntities() {
    // Only queues, never destroys, so the nextActive walk stays valid; a timeToDie of 0 or more
    // marks the entity, and ones already flagged dying are skipped.
    for (Entity* e = activeEntities; e; e = e->nextActive) {
        if (e->timeToDie >= 0.0f && !(e->flags & ENTITY_FLAG_DYING)) {
            DeleteEntityDelayed(e);
        }
    }
}

void World::RegisterMesh(WorldMesh* mesh) {
    // Gives up the old slot first, so registering a mesh again moves it rather than leaving it in
    // two slots.
    int slot = SlotOf(mesh);
    if (slot != -1) {
        if (slot < meshes.Count() && meshes[slot] == mesh) {
            meshes[slot] = nullptr;
        }
        SetSlot(mesh, -1);
    }
    AddMeshBySlot(mesh);
}

// ---- entity cache ---------------------------------------------------------

bool World::CacheEntity(Entity* e) {
    // The file and entity names are the lookup key in FindCachedEntity, so a mesh missing either
    // one could never be found again and is not cached.
    if (!gEntityCacheEnabled || e->type != ENTITY_WORLDMESH || e->fileName.Length() == 0 ||
        e->name.Length() == 0) {
        return false;
    }
    // A cached mesh is out of the level: it leaves the mesh list (and so the
    // group walks), the fog volumes and the physics world.
    TakeOutOfLists(e);
    if (physicsWorld && gPhysicsHooks) {
        gPhysicsHooks->RemoveMesh(physicsWorld, static_cast<WorldMesh*>(e));
    }
    if (waterMesh == e) {
        waterMesh = nullptr;
    }
    // Reset runs before the mesh enters the cache, so any mesh taken back out starts from that
    // reset state.
    e->Reset();
    gEntityCache.Push(e);
    return true;
}

Entity* World::FindCachedEntity(int type, const char* file, const char* entityName, float scale, bool unique) {
    if (type != ENTITY_WORLDMESH || !file || !entityName || !gEntityCacheEnabled) {
        return nullptr;
    }
    String f(file), n(entityName);
    for (int i = 0; i < gEntityCache.Count(); i++) {
        Entity* e = gEntityCache[i];
        // The scale must match exactly as a float. A unique request takes only meshes flagged
        // MESH_FLAG_CENTRED; a non-unique one takes any match.
        if (e->type == ENTITY_WORLDMESH && e->scale == scale && e->fileName == f && e->name == n &&
            ((e->flags & MESH_FLAG_CENTRED) || !unique)) {
            e->EnableDraw(true);
            // Swap removal does not keep the cache's order; the first matching mesh is the one
            // returned.
            gEntityCache.RemoveAtSwap(i);
            return e;
        }
    }
    return nullptr;
}

void World::ReleaseCachedEntities() {
    for (int i = 0; i < gEntityCache.Count(); i++) {
        // Queued rather than destroyed here; the meshes are freed by the next
        // DeleteDelayedEntities.
        DeleteEntityDelayed(gEntityCache[i]);
    }
    gEntityCache.Reset(0);
}

// ---- factory --------------------------------------------------------------

EffectMaker gEffectMakers[11] = {};

Entity* World::CreateEntity(int type, const char* file, const char* entityName, float scale, bool unique) {
    // A zero scale is replaced by 1 so the entity keeps a usable size.
    if (scale == 0.0f) {
        // "ERROR!!! Entity Scale 0.0f: %s\n" goes to the log.
        scale = 1.0f;
    }
    Entity* e = FindCachedEntity(type, file, entityName, scale, unique);
    bool fromCache = e != nullptr;
    int slot = -1;
    if (fromCache) {
        // The cached mesh left the mesh list when it was cached.
        RegisterMesh(static_cast<WorldMesh*>(e));
    } else {
        // Types outside 0 to 11 become fog volumes, which this factory never builds, so such a
        // request returns null.
        if (type < 0 || type > 11) {
            type = ENTITY_FOGVOLUME;
        }
        switch (type) {
        case ENTITY_PLAIN:
            e = new Entity(ENTITY_PLAIN);
            break;
        case ENTITY_WORLDMESH: {
            if (!file || !entityName) {
                break;
            }
            Package* package = PackageCacheGetOrLoad(*GetPackageCache(), file);
            package->deleteObjects = 1;
            Object* object = package->FindObject("WorldMesh", entityName, nullptr);
            if (!object) {
                if (file[0] != '\0') {
                    PrintAdminMessage(stderr, "Missing mesh: %s\n", file);
                }
                break;
            }
            WorldMesh* source = static_cast<WorldMesh*>(object);
            WorldMesh* mesh = new WorldMesh();
            WorldMesh::Clone(mesh, source);
            // The clone copies the source's links; clearing them and the index lets AddEntity link
            // and index the copy as a new entity.
            mesh->world = nullptr;
            mesh->nextActive = nullptr;
            mesh->activeBackLink = nullptr;
            mesh->index = 0;
            mesh->flags |= MESH_FLAG_MOVABLE | MESH_FLAG_PHYSICAL;
            mesh->TransformToLocal();
            mesh->InitTransform();
            mesh->SetScale(scale);
            mesh->ComputeBounds();
            mesh->normalMapName = String("");
            if (unique) {
                Vector3 centre;
                // The centre the vertices are moved by is not kept here; centring is what lets the
                // mesh match a later unique request in FindCachedEntity.
                mesh->CenterVertices(centre);
            }
            if (HostRenderer()) {
                const String dir = LevelDirectory();
                mesh->CreateRenderData(HostRenderDevice(), HostMaterialSystem(), dir.Text());
            } else {
                // Without a renderer no render data is made; the mesh still takes its flags from
                // its name.
                mesh->SetFlagsFromName();
            }
            // Only the slot number is kept here; it goes into entitySlots after the switch.
            slot = meshes.PushToFreeSlot(mesh);
            mesh->fileName = String(file);
            mesh->flags |= ENTITY_FLAG_FROMMAP;
            e = mesh;
            break;
        }
        case ENTITY_MODEL: {
            if (!file) {
                break;
            }
            Entity* model = gModelHooks ? gModelHooks->CreateModel(*this, file, scale) : nullptr;
            if (!model) {
                if (file[0] != '\0') {
                    PrintAdminMessage(stderr, "Missing model: %s\n", file);
                }
                break;
            }
            slot = models.PushToFreeSlot(model);
            model->name = String(entityName ? entityName : "");
            e = model;
            break;
        }
        case ENTITY_REGION:
            if (gRegionCreator) {
                e = gRegionCreator();
                if (e) {
                    e->flags |= ENTITY_FLAG_FROMMAP;
                }
            }
            break;
        case ENTITY_LIGHT:
        case ENTITY_ENVIRONMENT: {
            // Both need a renderer, which the server never has.
            if (!gWorldHost || !gWorldHost->GetRenderer()) {
                // Returns before CountLoadedObject, so a refused light or environment does not
                // count on the loading screen.
                return nullptr;
            }
            Entity* made = type == ENTITY_LIGHT ? static_cast<Entity*>(new Light())
                                                : static_cast<Entity*>(new Environment());
            slot = (type == ENTITY_LIGHT ? lights : environments).PushToFreeSlot(made);
            made->fileName = String(file ? file : "");
            made->name = String(entityName ? entityName : "");
            made->flags |= ENTITY_FLAG_FROMMAP;
            e = made;
            break;
        }
        case ENTITY_PARTICLEFX:
        case ENTITY_DECAL:
        case ENTITY_BILLBOARD:
        case ENTITY_TRAIL:
            // The renderer's effect systems make these; the server has none.
            if (!gWorldHost || !gWorldHost->GetRenderer() || !gEffectMakers[type]) {
                return nullptr;
            }
            e = gEffectMakers[type](*this, file ? file : "", entityName ? entityName : "");
            if (!e) {
                break;
            }
            // Whatever the maker did, the entity carries both names (a save
            // stream's creation header gives them back) and the level flag.
            e->fileName = String(file ? file : "");
            e->name = String(entityName ? entityName : "");
            e->flags |= ENTITY_FLAG_FROMMAP;
            // Of these four effect types, only particle effects have a per-type list and so a
            // slot.
            if (type == ENTITY_PARTICLEFX) {
                slot = particleEffects.PushToFreeSlot(e);
            }
            break;
        default:
            // Fog volumes come only from the level loader.
            break;
        }
    }
    if (e) {
        if (slot != -1) {
            SetSlot(e, slot);
        }
        if (e->type == ENTITY_ENVIRONMENT) {
            // A new environment triggers a re-sort of the environment list.
            SortEnvironments();
        }
        if (scale != 1.0f) {
            // Scale 1 needs no call; a world mesh whose scale is not 1 gets SetScale a second time
            // here, after the SetScale in its own case.
            e->SetScale(scale);
        }
        // While saved entities load, no index is given here, so StoreEntityAt can place the entity
        // at its stored index.
        if (!loadingSavedEntities) {
            AppendToTable(e);
        }
    }
    // Runs even when nothing was made, so failed loads still advance the loading-screen counter.
    CountLoadedObject();
    return e;
}

// ---- zones ----------------------------------------------------------------

void World::UpdateEntityZones(Entity* e) {
    // Dedicated servers keep no zone membership, and entities outside this World are ignored.
    if (!gWorldHost || gWorldHost->IsDedicatedServer() || !e || e->world != this) {
        return;
    }
    for (int i = 0; i < zones.Count(); i++) {
        // Leaves every zone first, so zones the entity has moved out of let it go.
        zones[i]->RemoveEntity(e);
    }
    // Hidden entities and ones with an empty world box end up in no zone.
    if ((e->flags & ENTITY_FLAG_NODRAW) || e->worldBox.IsEmpty()) {
        return;
    }
    for (int i = 0; i < zones.Count(); i++) {
        if (zones[i]->TouchesBox(e->worldBox)) {
            zones[i]->AddEntity(e);
        }
    }
}

void World::UpdateAllEntities() {
    for (Entity* e = activeEntities; e; e = e->nextActive) {
        e->lighting.lightingSet = 0;
        e->UpdateTransform(true);
    }
}

// ---- anti-portals ---------------------------------------------------------

void World::EnableAntiPortal(const String& n, bool enable) {
    // Sets every anti-portal with the name, not just the first.
    for (int i = 0; i < antiPortals.Count(); i++) {
        if (antiPortals[i]->name == n) {
            antiPortals[i]->disabled = !enable;
        }
    }
}

bool World::IsAntiPortalEnabled(const String& n) const {
    for (int i = 0; i < antiPortals.Count(); i++) {
        if (antiPortals[i]->name == n) {
            // The first anti-portal with the name decides; an unknown name counts as enabled.
            return !antiPortals[i]->disabled;
        }
    }
    return true;
}

// Deletes only the first anti-portal with the name, after taking it out of every zone list that
// holds it.
void World::DeleteAntiPortal(const String& n) {
    for (int i = 0; i < antiPortals.Count(); i++) {
        AntiPortal* ap = antiPortals[i];
        if (!(ap->name == n)) {
            continue;
        }
        // The zones that list it are the Engine's World's (this one without
        // a host); each list closes the gap with its last entry.
        World* host = GetHostWorld();
        Array<Zone*>& listing = host ? host->zones : zones;
        for (int z = 0; z < listing.Count(); z++) {
            int k = listing[z]->antiPortals.Find(ap);
            if (k >= 0) {
                listing[z]->antiPortals.RemoveAtSwap(k);
            }
        }
        delete ap;
        // Swap removal moves the last anti-portal into slot i, so the list's order is not kept.
        antiPortals.RemoveAtSwap(i);
        return;
    }
}

bool World::AddAntiPortalFromMesh(const WorldMesh& mesh, bool disabled) {
    AntiPortal* ap = new AntiPortal(mesh);
    // A shape whose edge neighbours cannot be built is freed at once and never stored.
    if (!ap->BuildEdgeNeighbours()) {
        // "WARNING: Antiportal %s is not a closed shape, ignoring!\n" goes to the log.
        delete ap;
        return false;
    }
    ap->disabled = disabled;
    antiPortals.Push(ap);
    return true;
}
