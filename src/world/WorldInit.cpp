// Readying a loaded level: scaling, the portal graph, zone membership, fog
// volumes' static meshes and the level physics.
#include "render/Renderer.h"
#include "world/WorldRender.h"
#include "world/AntiPortal.h"
#include "world/Entity.h"
#include "world/FogVolume.h"
#include "world/GlassHooks.h"
#include "world/ModelHooks.h"
#include "world/PhysicsHooks.h"
#include "world/Portal.h"
#include "world/World.h"
#include "render/Renderer.h"
#include "world/WorldRender.h"
#include "world/WorldMesh.h"
#include "world/Zone.h"

#include "render/materials/MaterialSystem.h"

#include <cstring>
#include <strings.h>

namespace {

// Tolerances of the portal checks: a portal must come this close to two
// zones to be kept, and this close to a zone to be joined to it.
const float kFakePortalTolerance = 2.0f;
const float kPortalLinkTolerance = 0.1f;

void ForEachZoneList(World& w, void (*fn)(Zone*, float), float scale) {
    Array<Zone*>* lists[] = {&w.zones, &w.deathZones, &w.iceZones, &w.ladderZones, &w.switchZones};
    for (Array<Zone*>* list : lists) {
        for (int i = 0; i < list->Count(); i++) {
            fn((*list)[i], scale);
        }
    }
}

// Name order without regard to case; an empty name is never greater, and any
// other name is greater than an empty one.
bool GreaterNoCase(const String& a, const String& b) {
    if (a.Length() == 0) {
        return false;
    }
    if (b.Length() == 0) {
        return true;
    }
    return strcasecmp(a.c_str(), b.c_str()) > 0;
}

}  // namespace

void World::Init(float scale) {
    if (scale != 1.0f) {
        for (int i = 0; i < fogVolumes.Count(); i++) {
            if (fogVolumes[i]) {
                fogVolumes[i]->ApplyScale(scale);
            }
        }
        for (int i = 0; i < meshes.Count(); i++) {
            if (meshes[i]) {
                meshes[i]->ApplyScale(scale);
            }
        }
        ForEachZoneList(*this, [](Zone* z, float s) { z->Prepare(s); }, scale);
        for (int i = 0; i < antiPortals.Count(); i++) {
            antiPortals[i]->Prepare(scale);
        }
        for (int i = 0; i < portals.Count(); i++) {
            Portal* p = portals[i];
            p->Prepare(scale);
            p->AddOutlinePlane(*this);
        }
        levelScale = scale;
    }
    ValidatePortals();
    AddStaticMeshesToVolumetrics();
    // Without a renderer the meshes only take their flags from their names;
    // with one they build their drawing data (which sets the flags too).
    if (HostRenderer()) {
        CreateRenderTargets();
        RenderDevice* device = HostRenderDevice();
        MaterialSystem* materialSystem = HostMaterialSystem();
        const String dir = LevelDirectory();
        for (int i = 0; i < meshes.Count(); i++) {
            if (meshes[i]) {
                meshes[i]->CreateRenderData(device, materialSystem, dir.Text());
            }
        }
        for (int i = 0; i < fogVolumes.Count(); i++) {
            if (fogVolumes[i]) {
                fogVolumes[i]->CreateRenderData(device, materialSystem, dir.Text());
            }
        }
    } else {
        for (int i = 0; i < meshes.Count(); i++) {
            if (meshes[i]) {
                meshes[i]->SetFlagsFromName();
            }
        }
    }
    // Level physics needs the level's physics world; without one (no
    // physics engine) the level has no bodies.
    if (physicsWorld && gPhysicsHooks) {
        if (sceneFileName.Length() == 0) {
            gPhysicsHooks->BuildLevelPhysics(physicsWorld);
        } else {
            gPhysicsHooks->LoadHkeScene(physicsWorld, sceneFileName.c_str());
        }
    }
    // The skinned-mesh manager's shadow-map targets serve drawing only.
    if (gModelHooks && HostRenderDevice()) {
        gModelHooks->CreateShadowTargets(*this, HostRenderDevice());
    }
    gEntityCacheEnabled = true;
}

void World::ValidatePortals() {
    for (int i = 0; i < portals.Count(); i++) {
        portals[i]->zones.Reset(0);
        portals[i]->zoneIndices.Reset(0);
    }
    for (int i = 0; i < zones.Count(); i++) {
        Zone* z = zones[i];
        z->portals.Reset(0);
        z->portalIndices.Reset(0);
        z->antiPortals.Reset(0);
        z->RemoveAllEntities();
    }
    for (int i = 0; i < zones.Count(); i++) {
        for (int k = 0; k < antiPortals.Count(); k++) {
            if (zones[i]->TouchesBox(antiPortals[k]->box)) {
                zones[i]->antiPortals.Push(antiPortals[k]);
            }
        }
    }
    // A portal that does not come near two zones leads nowhere.
    for (int i = 0; i < portals.Count();) {
        int touching = 0;
        for (int k = 0; k < zones.Count(); k++) {
            if (zones[k]->TouchesPortal(*portals[i], kFakePortalTolerance)) {
                touching++;
            }
        }
        if (touching >= 2) {
            i++;
            continue;
        }
        // "portal %s is fake, removing\n" goes to the log.
        delete portals[i];
        portals.RemoveAtSwap(i);
    }
    for (int zi = 0; zi < zones.Count(); zi++) {
        Zone* z = zones[zi];
        for (int pi = 0; pi < portals.Count(); pi++) {
            Portal* p = portals[pi];
            if (!z->TouchesPortal(*p, kPortalLinkTolerance)) {
                continue;
            }
            p->zones.PushUnique(z);
            z->portals.PushUnique(p);
            p->zoneIndices.PushUnique(zi);
            z->portalIndices.PushUnique(pi);
        }
        // Zones past the entities' link records (index 64 on) keep no
        // members: Zone::AddEntity leaves them out.
        for (Entity* e = activeEntities; e; e = e->nextActive) {
            if (!e->worldBox.IsEmpty() && z->TouchesBox(e->worldBox)) {
                z->AddEntity(e);
            }
        }
    }
    // The diagnostics of portals joined to more than two zones, or lying
    // off their zones' planes, go to the log, which drops them.
}

void World::AddStaticMeshesToVolumetrics() {
    for (int i = 0; i < fogVolumes.Count(); i++) {
        FogVolume* volume = fogVolumes[i];
        if (!volume || std::strstr(volume->name.Text(), "fast")) {
            continue;
        }
        for (int k = 0; k < meshes.Count(); k++) {
            WorldMesh* mesh = meshes[k];
            if (mesh && mesh->type == ENTITY_WORLDMESH && mesh->worldBox.IntersectsOrTouches(volume->worldBox)) {
                volume->staticMeshes.Push(mesh);
            }
        }
    }
}

void World::SortEnvironments() {
    int count = environments.Count();
    for (int i = 0; i + 1 < count; i++) {
        for (int j = i + 1; j < count; j++) {
            Entity* a = environments[i];
            Entity* b = environments[j];
            if (a && b && GreaterNoCase(a->name, b->name)) {
                environments[i] = b;
                environments[j] = a;
                SetSlot(b, i);
                SetSlot(a, j);
            }
        }
    }
}

void World::PrecreateGlasses() {
    // "Precreating glasses (%d to make)\n" and the time spent go to the log.
    for (int i = 0; i < glasses.Count(); i++) {
        if (glasses[i] && gGlassHooks) {
            gGlassHooks->PrecreateFragments(glasses[i]);
        }
    }
}

void World::LogStatistics() {
    // Zone member counts and portal zone counts go to the log, which drops
    // them in this build.
}
