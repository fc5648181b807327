// The World's save-stream sections: its entities and the states of portals,
// anti-portals, death zones and glass panes.
#include "core/SaveToken.h"
#include "world/AntiPortal.h"
#include "world/Entity.h"
#include "world/GlassHooks.h"
#include "world/PhysicsHooks.h"
#include "world/Portal.h"
#include "world/RecordReader.h"
#include "world/RecordWriter.h"
#include "world/World.h"
#include "world/WorldMesh.h"
#include "world/Zone.h"

#include <cstring>

namespace {

// Which entities a save stream holds: what the level files cannot give back.
bool IsSaved(Entity* e) {
    switch (e->type) {
    case ENTITY_WORLDMESH: {
        WorldMesh* mesh = static_cast<WorldMesh*>(e);
        // Meshes from a pack (packIndex other than -1) are left out. So are meshes whose physics
        // object the physics hooks report as glass.
        if (mesh->packIndex != -1) {
            return false;
        }
        return !(mesh->physicsObject && gPhysicsHooks && gPhysicsHooks->GetGlass(mesh->physicsObject));
    }
    case ENTITY_LIGHT:
    case ENTITY_PARTICLEFX:
    case ENTITY_MODEL:
    case ENTITY_BILLBOARD:
    case ENTITY_TRAIL:
    case 11:
        return true;
    case ENTITY_DECAL:
        // Only decals whose file name is exactly "shadow" are skipped; every other decal is saved.
        return !(e->fileName.Size() > 0 && std::strcmp(e->fileName.c_str(), "shadow") == 0);
    default:
        return false;
    }
}

}  // namespace

// The section layout is: token, three effect bytes, entity count, then for each entity its own
// record followed by one in-World byte. The count comes from a first pass with the same null and
// IsSaved tests, so it matches the records written. The first entity that fails to save stops the
// section, leaving the stream partly written.
bool World::SaveEntities(Stream& stream) {
    RecordWriter out(stream);
    out.U16(kTokenWorldEntities);
    out.U8(demonFx.on);
    out.U8(demonFx.superOn);
    out.U8(ghostsFx);
    uint32_t count = 0;
    for (int i = 0; i < entities.Count(); i++) {
        if (entities[i] && IsSaved(entities[i])) {
            count++;
        }
    }
    out.U32(count);
    for (int i = 0; i < entities.Count(); i++) {
        Entity* e = entities[i];
        if (!e || !IsSaved(e)) {
            continue;
        }
        if (!e->SaveEntity(stream)) {
            return false;
        }
        // This byte comes after the entity's own record; LoadEntities reads it there as "active"
        // to decide whether to call AddEntity.
        out.U8(e->world == this ? 1 : 0);
    }
    return out.Ok();
}

bool World::LoadEntities(Stream& stream) {
    if (!CheckToken(stream, kTokenWorldEntities, kTokenFailWorldEntities)) {
        return false;
    }
    RecordReader in(stream);
    // The whole header is read and checked before the effect flags change, so a short stream
    // leaves them untouched.
    uint8_t demon = in.U8(), superDemon = in.U8(), ghosts = in.U8();
    uint32_t count = in.U32();
    if (!in.Ok()) {
        return false;
    }
    demonFx.on = demon;
    demonFx.superOn = superDemon;
    ghostsFx = ghosts;
    // This flag stays set for the whole loop and is cleared on every exit path.
    loadingSavedEntities = 1;
    Array<Entity*> loaded;
    for (uint32_t n = 0; n < count; n++) {
        // Each record must begin with type, file, name, scale and the unique byte, which are what
        // CreateEntity needs before the entity reads the rest itself.
        uint32_t type = in.U32();
        String file(""), entityName("");
        in.Str(file);
        in.Str(entityName);
        float entityScale = in.F32();
        uint8_t unique = in.U8();
        if (!in.Ok()) {
            loadingSavedEntities = 0;
            DestroyUnheld(loaded);
            return false;
        }
        Entity* e = CreateEntity(static_cast<int>(type), file.c_str(), entityName.c_str(), entityScale, unique != 0);
        if (!e || !e->LoadEntity(stream)) {
            loadingSavedEntities = 0;
            // An entity that did not load has no table slot: nothing else
            // holds it.
            if (e && (e->index <= 0 || GetEntityByIndex(e->index) != e)) {
                DestroyEntity(e);
            }
            DestroyUnheld(loaded);
            return false;
        }
        // The saved index is claimed only if the table slot is free. An entity whose slot is
        // already taken stays out of the table, and DestroyUnheld decides its fate.
        if (e->index > 0 && !GetEntityByIndex(e->index)) {
            StoreEntityAt(e->index, e);
        }
        loaded.Push(e);
        uint8_t active = in.U8();
        if (!in.Ok()) {
            loadingSavedEntities = 0;
            DestroyUnheld(loaded);
            return false;
        }
        // An inactive entity stays out of the level, and only a table slot keeps it alive.
        if (active) {
            AddEntity(e);
        }
    }
    // Unheld entities are destroyed before parents are resolved, so the parent pass only visits
    // entities that something still holds.
    DestroyUnheld(loaded);
    for (int i = 0; i < loaded.Count(); i++) {
        Entity* e = loaded[i];
        // While loading, the pending parent index waits in the light count.
        if (e->lightCount == 0) {
            continue;
        }
        // Parents are resolved only after every record is in, because a parent may come later in
        // the stream than its child. For example, lightCount 7 registers the child under table
        // entity 7. An index with no entity just clears the field.
        Entity* p = GetEntityByIndex(e->lightCount);
        e->lightCount = 0;
        if (p) {
            Entity::RegisterChild(p, e, e->followParent != 0, e->jointIndex);
        }
        // The transform is refreshed even when no parent was found.
        e->UpdateTransform(true);
    }
    loadingSavedEntities = 0;
    return true;
}

void World::DestroyUnheld(Array<Entity*>& loaded) {
    // A record left inactive with index 0, or whose table slot a later record
    // of the same index took, is held by nothing: no table slot, no place in
    // the level, so neither the World's release nor anything else reaches it.
    int kept = 0;
    // Compacts the array in place: kept entities keep their order, and the tail is popped
    // afterwards.
    for (int i = 0; i < loaded.Count(); i++) {
        Entity* e = loaded[i];
        bool inTable = e->index > 0 && GetEntityByIndex(e->index) == e;
        if (inTable || e->world == this) {
            loaded[kept++] = e;
        } else {
            DestroyEntity(e);
        }
    }
    while (loaded.Count() > kept) {
        loaded.PopBack();
    }
}

bool World::SaveGlasses(Stream& stream) {
    RecordWriter out(stream);
    // The count is the level's pane count, and each pane goes through the glass hooks. Without
    // hooks, the save fails at the first pane.
    out.U32(static_cast<uint32_t>(glasses.Count()));
    for (int i = 0; i < glasses.Count(); i++) {
        if (!gGlassHooks || !gGlassHooks->SaveGlass(glasses[i], stream)) {
            return false;
        }
    }
    return out.Ok();
}

bool World::LoadGlasses(Stream& stream) {
    RecordReader in(stream);
    uint32_t count = in.U32();
    // A section for more panes than the level has belongs to another level.
    if (!in.Ok() || count > static_cast<uint32_t>(glasses.Count())) {
        return false;
    }
    // A section with fewer panes than the level loads only the first count panes; the rest keep
    // their current state.
    for (uint32_t i = 0; i < count; i++) {
        if (!gGlassHooks || !gGlassHooks->LoadGlass(glasses[static_cast<int>(i)], stream)) {
            return false;
        }
    }
    return true;
}

bool World::SavePortalStates(Stream& stream) {
    RecordWriter out(stream);
    // Two counted lists of single bytes: the disabled state of each portal, then of each
    // anti-portal.
    out.U32(static_cast<uint32_t>(portals.Count()));
    for (int i = 0; i < portals.Count(); i++) {
        out.U8((portals[i]->flags & PORTAL_DISABLED) ? 1 : 0);
    }
    out.U32(static_cast<uint32_t>(antiPortals.Count()));
    for (int i = 0; i < antiPortals.Count(); i++) {
        out.U8(antiPortals[i]->disabled ? 1 : 0);
    }
    return out.Ok();
}

bool World::LoadPortalStates(Stream& stream) {
    RecordReader in(stream);
    uint32_t n = in.U32();
    // Fewer portal records than the level has portals is accepted, and the remaining portals keep
    // their state.
    if (!in.Ok() || n > static_cast<uint32_t>(portals.Count())) {
        return false;
    }
    for (uint32_t i = 0; i < n; i++) {
        uint8_t disabled = in.U8();
        if (!in.Ok()) {
            return false;
        }
        Portal* p = portals[static_cast<int>(i)];
        // Only the PORTAL_DISABLED bit is rewritten; the other bits are kept.
        p->flags = static_cast<uint8_t>(disabled ? (p->flags | PORTAL_DISABLED) : (p->flags & ~PORTAL_DISABLED));
    }
    uint32_t m = in.U32();
    // Anti-portals must match the level's count exactly, unlike portals. A mismatch fails after
    // the portal states have already been applied.
    if (!in.Ok() || m != static_cast<uint32_t>(antiPortals.Count())) {
        return false;
    }
    for (uint32_t i = 0; i < m; i++) {
        uint8_t disabled = in.U8();
        if (!in.Ok()) {
            return false;
        }
        antiPortals[static_cast<int>(i)]->disabled = disabled != 0;
    }
    return true;
}

bool World::SaveDeathZoneStates(Stream& stream) {
    RecordWriter out(stream);
    // One byte per death zone, holding only its ZONE_ENABLED bit.
    out.U32(static_cast<uint32_t>(deathZones.Count()));
    for (int i = 0; i < deathZones.Count(); i++) {
        out.U8((deathZones[i]->flags & ZONE_ENABLED) ? 1 : 0);
    }
    return out.Ok();
}

bool World::LoadDeathZoneStates(Stream& stream) {
    RecordReader in(stream);
    uint32_t n = in.U32();
    // As with portals, fewer records than zones is accepted, and any zones past the count keep
    // their state.
    if (!in.Ok() || n > static_cast<uint32_t>(deathZones.Count())) {
        return false;
    }
    for (uint32_t i = 0; i < n; i++) {
        uint8_t enabled = in.U8();
        if (!in.Ok()) {
            return false;
        }
        Zone* z = deathZones[static_cast<int>(i)];
        // Only ZONE_ENABLED is rewritten; the other zone flags are kept.
        z->flags = static_cast<uint8_t>(enabled ? (z->flags | ZONE_ENABLED) : (z->flags & ~ZONE_ENABLED));
    }
    return true;
}
