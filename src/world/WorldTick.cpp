// The World's game step, its zone queries, picking and the switch zones.
#include "math/Matrix4.h"
#include "script/Script.h"
#include "world/AntiPortal.h"
#include "world/Entity.h"
#include "world/Environment.h"
#include "world/GlassHooks.h"
#include "world/Light.h"
#include "world/ModelHooks.h"
#include "world/PhysicsHooks.h"
#include "world/Ray.h"
#include "world/World.h"
#include "world/WorldMesh.h"
#include "world/Zone.h"

#include <cmath>
#include <cstring>

// This timer is one global shared by every World. It keeps seconds from earlier ticks until the
// next death-zone test.
float gDeathZoneTimer = 0.0f;

namespace {

// The death-zone test runs this often.
const double kDeathZoneInterval = 1.0 / 15.0;

bool Contains(const String& text, const char* part) {
    return std::strstr(text.Text(), part) != nullptr;
}

// Uses the ragdoll root when the model hooks give one. Otherwise it uses the physics object's
// position, and only then the entity's own position.
Vector3 DeathZoneTestPosition(Entity* e) {
    Vector3 p;
    if (e->type == ENTITY_MODEL && gModelHooks && gModelHooks->GetRagdollRootPosition(e, p)) {
        return p;
    }
    if (e->physicsObject && gPhysicsHooks) {
        return gPhysicsHooks->GetPhysicsObjectPosition(e->physicsObject);
    }
    return e->position;
}

template <typename Test>
bool AnyZone(const Array<Zone*>& list, Test test) {
    for (int i = 0; i < list.Count(); i++) {
        if (test(list[i])) {
            return true;
        }
    }
    return false;
}

template <typename Test>
const Zone* FirstEnabledDeathZone(const Array<Zone*>& list, Test test) {
    for (int i = 0; i < list.Count(); i++) {
        if ((list[i]->flags & ZONE_ENABLED) && test(list[i])) {
            return list[i];
        }
    }
    return nullptr;
}

}  // namespace

// The order within a tick is: frame count, glass panes, entity ticks and timers, removal of
// expired entities, death-zone test, sky.
void World::Tick(float seconds) {
    frameCounter++;
    for (int i = 0; i < glasses.Count(); i++) {
        if (glasses[i] && gGlassHooks) {
            gGlassHooks->Tick(glasses[i], seconds);
        }
    }

    Array<Entity*> expired;
    for (Entity* e = activeEntities; e; e = e->nextActive) {
        if (!(e->flags & ENTITY_FLAG_NOTICK)) {
            e->Tick(seconds);
        }
        // A child that follows a joint of a parent without a physics object has its transform
        // refreshed every tick. Particle effects are left out.
        if (e->parent && !e->parent->physicsObject && e->type != ENTITY_PARTICLEFX && e->followParent &&
            e->jointIndex >= 0) {
            e->UpdateTransform(true);
        }
        // A negative timeToDie means no timer. For example, 0.05 minus a 0.1-second tick gives
        // -0.05, so the entity expires this tick. Dying entities lose physics and drawing, and
        // their timer is set back to -1 so it won't fire again. Every other entity goes through
        // DeleteEntityDelayed.
        if (e->timeToDie >= 0.0f) {
            e->timeToDie -= seconds;
            if (e->timeToDie <= 0.0f) {
                if (e->flags & ENTITY_FLAG_DYING) {
                    e->DeletePhysicsObject();
                    e->EnableDraw(false);
                    e->timeToDie = -1.0f;
                    expired.Push(e);
                } else {
                    DeleteEntityDelayed(e);
                }
            }
        }
    }
    // Removal waits for the end of the walk, which needs each entity's link
    // to its successor.
    for (int i = 0; i < expired.Count(); i++) {
        RemoveEntity(expired[i]);
    }

    bool testDeathZones = false;
    // The test depends on the timer before this tick's seconds are added. For example, with an
    // interval of about 0.0667, a timer of 0.07 tests now and keeps 0.0033, and then this tick's
    // seconds are added to it.
    if (gDeathZoneTimer > static_cast<float>(kDeathZoneInterval)) {
        testDeathZones = true;
        gDeathZoneTimer = static_cast<float>(std::fmod(static_cast<double>(gDeathZoneTimer), kDeathZoneInterval));
    }
    gDeathZoneTimer += seconds;
    if (testDeathZones && deathZones.Count() > 0) {
        // The scripts may add or destroy entities when they hear of one, so
        // the armed entities are gathered first and looked up again by index.
        Array<int> armed;
        for (Entity* e = activeEntities; e; e = e->nextActive) {
            if (e->deathZoneTest && e->index > 0) {
                armed.Push(e->index);
            }
        }
        for (int i = 0; i < armed.Count(); i++) {
            Entity* e = GetEntityByIndex(armed[i]);
            if (!e || e->world != this || !e->deathZoneTest) {
                continue;
            }
            Vector3 p = DeathZoneTestPosition(e);
            // Zones are tested one unit below the test position.
            const char* zone = GetDeathZoneAt(Vector3(p.x, p.y - 1.0f, p.z));
            if (zone) {
                // The flag is cleared before the message, so each entity is reported once until
                // something sets the flag again.
                e->deathZoneTest = 0;
                gScript.SendGameMessage("IN_DEATH_ZONE", "%e,%f,%f,%f,%s", e, static_cast<double>(p.x),
                                        static_cast<double>(p.y), static_cast<double>(p.z), zone);
            }
        }
    }
    sky.Tick(seconds);
}

// Gives the index of the first zone in list order that contains the point, or -1 when none does.
int World::FindZoneAt(const Vector3& p) const {
    for (int i = 0; i < zones.Count(); i++) {
        if (zones[i]->ContainsPoint(p)) {
            return i;
        }
    }
    return -1;
}

const char* World::GetDeathZoneAt(const Vector3& p) const {
    const Zone* z = FirstEnabledDeathZone(deathZones, [&p](const Zone* zone) { return zone->ContainsPoint(p); });
    // The returned text belongs to the zone's name and stays valid only as long as the zone does.
    return z ? z->name.Text() : nullptr;
}

const char* World::GetDeathZoneTouchingBox(const AABB& box) const {
    const Zone* z = FirstEnabledDeathZone(deathZones, [&box](const Zone* zone) { return zone->TouchesBox(box); });
    return z ? z->name.Text() : nullptr;
}

bool World::IsInLadderZone(const Vector3& p) const {
    return AnyZone(ladderZones, [&p](const Zone* z) { return z->ContainsPoint(p); });
}

bool World::IsBoxInLadderZone(const AABB& box) const {
    return AnyZone(ladderZones, [&box](const Zone* z) { return z->TouchesBox(box); });
}

bool World::IsInIceZone(const Vector3& p) const {
    return AnyZone(iceZones, [&p](const Zone* z) { return z->ContainsPoint(p); });
}

bool World::IsBoxInIceZone(const AABB& box) const {
    return AnyZone(iceZones, [&box](const Zone* z) { return z->TouchesBox(box); });
}

Entity* World::Pick(const PickCamera* camera, int x, int y, int mode) {
    Entity* previous = pickedEntity;
    pickedEntity = nullptr;
    // Picking looks through a camera, which only a renderer has: without one
    // nothing is under the point.
    if (!camera || camera->viewportWidth <= 0.0f || camera->viewportHeight <= 0.0f) {
        return nullptr;
    }
    // Maps the pixel into view space: x from 0 to width becomes -1 to 1 and is divided by the
    // projection's x scale, and y is flipped. For example, the centre pixel gives (0, 0, 1).
    Vector3 dir(((2.0f * x / camera->viewportWidth) - 1.0f) / camera->projection(0, 0),
                -((2.0f * y / camera->viewportHeight) - 1.0f) / camera->projection(1, 1), 1.0f);
    // Mode 0 tests active entities against their local boxes in list order and returns the first
    // hit, not the nearest. It skips the listed kinds, meshes whose mapId is not 0xFFFF, and
    // models named "player_box".
    if (mode == 0) {
        for (Entity* e = activeEntities; e; e = e->nextActive) {
            switch (e->type) {
            case ENTITY_LIGHT:
            case ENTITY_PARTICLEFX:
            case ENTITY_DECAL:
            case ENTITY_REGION:
            case ENTITY_FOGVOLUME:
            case ENTITY_BILLBOARD:
            case ENTITY_ENVIRONMENT:
            case ENTITY_TRAIL:
            case 11:
                continue;
            default:
                break;
            }
            if (WorldMesh* mesh = e->AsWorldMesh()) {
                if (mesh->mapId != 0xFFFF) {
                    continue;
                }
            }
            if (e->type == ENTITY_MODEL && e->fileName.Size() > 0 && std::strcmp(e->fileName.c_str(), "player_box") == 0) {
                continue;
            }
            // The inverse view and inverse entity matrix are combined, so the ray can be tested
            // against the untransformed localBox.
            Matrix4 toLocal = camera->view.Inverse() * e->matrix.Inverse();
            Ray ray(toLocal.TransformPoint(Vector3(0.0f, 0.0f, 0.0f)), toLocal.TransformVector(dir));
            if (ray.IntersectsAABB(e->localBox)) {
                return e;
            }
        }
        return nullptr;
    }
    Vector3 worldDir = camera->view.Inverse().TransformVector(dir).Normalized();
    Entity* hit = nullptr;
    if (gPhysicsHooks && physicsWorld) {
        // Any other mode traces through physics from the camera position, up to 1024 units along
        // the view direction.
        hit = gPhysicsHooks->LineTraceEntity(physicsWorld, camera->position, camera->position + worldDir * 1024.0f);
    }
    if (hit) {
        // "PICK: %s\n" goes to the log.
        pickedEntity = hit == previous ? nullptr : hit;
    }
    return pickedEntity;
}

int World::UpdateSwitchZones(const Vector3& p) {
    int found = -1;
    // While switch zones are off, the point counts as outside every zone, so the current zone is
    // left.
    if (!switchZonesOff) {
        for (int i = 0; i < switchZones.Count(); i++) {
            if (switchZones[i]->ContainsPoint(p)) {
                found = i;
                break;
            }
        }
    }
    // Staying in the same zone returns before any anti-portal is touched.
    if (found == currentSwitchZone) {
        return currentSwitchZone;
    }
    // Matches anti-portals whose names contain both the zone's key and "antypswitch".
    auto setSwitchAntiPortals = [this](const String& key, bool enable) {
        for (int i = 0; i < antiPortals.Count(); i++) {
            const String& n = antiPortals[i]->name;
            if (Contains(n, key.Text()) && Contains(n, "antypswitch")) {
                antiPortals[i]->disabled = !enable;
            }
        }
    };
    // The old zone's anti-portals are disabled before the new zone's are enabled, so one that
    // matches both keys ends up enabled.
    if (currentSwitchZone >= 0 && currentSwitchZone < switchZones.Count()) {
        setSwitchAntiPortals(switchZones[currentSwitchZone]->GetSwitchKey(), false);
    }
    if (found >= 0) {
        String key = switchZones[found]->GetSwitchKey();
        setSwitchAntiPortals(key, true);
        currentSwitchZoneName = key;
        currentSwitchZone = found;
    } else {
        currentSwitchZoneName = String("(none)");
        currentSwitchZone = -1;
    }
    return currentSwitchZone;
}

Entity* World::FindEntityByName(const String& entityName) const {
    if (entityName.Size() == 0) {
        return nullptr;
    }
    // The name table gives an index, which is then looked up in the entity table; an empty name
    // returns null before the lookup.
    const int* slot = entityNames.Find(entityName);
    return slot ? GetEntityByIndex(*slot) : nullptr;
}

// Clears the light from table entities, environment entities, the environments list, the default
// environment and the active list. Matching dynamic-light slots are set to null rather than
// removed, so the other slots keep their positions.
void World::ForgetLight(Light* light) {
    for (int i = 0; i < entities.Count(); i++) {
        if (Entity* e = entities[i]) {
            e->ForgetLight(light);
            if (e->type == ENTITY_ENVIRONMENT) {
                static_cast<Environment*>(e)->ForgetLight(light);
            }
        }
    }
    for (int i = 0; i < environments.Count(); i++) {
        if (environments[i]) {
            static_cast<Environment*>(environments[i])->ForgetLight(light);
        }
    }
    defaultEnvironment.ForgetLight(light);
    for (Entity* e = activeEntities; e; e = e->nextActive) {
        e->ForgetLight(light);
    }
    for (int i = 0; i < dynamicLights.Count(); i++) {
        if (dynamicLights[i] == light) {
            dynamicLights[i] = nullptr;
        }
    }
}

void World::ForgetSpecularLight(Entity* e) {
    auto forget = [e](Entity* holder) {
        // By the object's class: an entry may be a mesh on its way out, or
        // a plain entity marked with the mesh type.
        if (auto* mesh = dynamic_cast<WorldMesh*>(holder)) {
            for (Entity*& slot : mesh->specularLights) {
                if (slot == e) {
                    slot = nullptr;
                }
            }
        }
    };
    // Both the entity table and the mesh list are scanned; a null entry fails the cast and is
    // skipped.
    for (int i = 0; i < entities.Count(); i++) {
        forget(entities[i]);
    }
    for (int i = 0; i < meshes.Count(); i++) {
        forget(meshes[i]);
    }
}

// Clears the environment from every table entity and every active entity. Matching slots in the
// environments list are set to null rather than removed.
void World::ForgetEnvironment(Environment* environment) {
    auto forget = [environment](Entity* e) {
        if (e->lighting.environment == environment) {
            e->lighting.environment = nullptr;
        }
    };
    for (int i = 0; i < entities.Count(); i++) {
        if (entities[i]) {
            forget(entities[i]);
        }
    }
    for (Entity* e = activeEntities; e; e = e->nextActive) {
        forget(e);
    }
    for (int i = 0; i < environments.Count(); i++) {
        if (environments[i] == environment) {
            environments[i] = nullptr;
        }
    }
}
