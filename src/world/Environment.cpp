/*
 * An environment is an entity that gives the entities listed in members their lighting. AddEntity
 * and RemoveEntity point a member's lighting at it or at null and restart that member's fade.
 * AddLight and RemoveLight keep each extra light's environmentCount in step with the list.
 * UpdateTransform rebuilds the convex volume that ContainsPoint tests after the world box. The
 * destructor clears every member pointer that still names it, has the world forget it, and lowers
 * the counts of its lights.
 */
#include "world/Environment.h"

#include "world/World.h"
#include "world/WorldHost.h"

// The environment starts with zero ambient and a directional light.
Environment::Environment() : Entity(ENTITY_ENVIRONMENT) {
    ambient.Set(0, 0, 0, 0);
    light.SetType(LIGHT_DIRECTIONAL);
}

Environment::~Environment() {
    // Only members still naming this environment are cleared; one already moved elsewhere keeps
    // its pointer.
    for (int i = 0; i < members.Count(); i++) {
        if (members[i] && members[i]->lighting.environment == this) {
            members[i]->lighting.environment = nullptr;
        }
    }
    // An entity that still names this environment must not keep the
    // pointer, and the lights it listed are no longer held by it.
    if (World* w = world ? world : GetHostWorld()) {
        w->ForgetEnvironment(this);
    }
    for (int i = 0; i < extraLights.Count(); i++) {
        if (extraLights[i]->environmentCount > 0) {
            extraLights[i]->environmentCount--;
        }
    }
}

void Environment::UpdateTransform(bool updateZones) {
    // Zones are skipped here and updated once at the end, after the volume has been rebuilt.
    Entity::UpdateTransform(false);
    const Quaternion& q = rotation;
    // A w of 1 or -1 both mean no turn, since q and -q give the same rotation.
    bool identity = q.x == 0.0f && q.y == 0.0f && q.z == 0.0f && (q.w == 1.0f || q.w == -1.0f);
    if (identity) {
        volume.count = 0;
    } else {
        ConvexVolume box;
        box.SetFromBox(localBox);
        volume = box;
        volume.Transform(matrix);
    }
    if (updateZones && world) {
        world->UpdateEntityZones(this);
    }
}

// Points an entity's lighting at an environment (or none) and starts its fade.
static void StartFade(Entity* e, Environment* target, float period) {
    e->lighting.environment = target;
    e->lighting.fadePeriod = period;
    e->lighting.fadeProgress = 0.0f;
    e->lighting.fadeStep = 0.0f;
}

void Environment::AddEntity(Entity* e) {
    if (!e) {
        return;
    }
    // Duplicates are not checked, and RemoveEntity takes out one entry per call.
    members.Push(e);
    StartFade(e, this, fadeTime);
}

void Environment::RemoveEntity(Entity* e) {
    int i = members.Find(e);
    if (i < 0) {
        return;
    }
    members.RemoveAtSwap(i);
    StartFade(e, nullptr, fadeTime);
}

void Environment::AddLight(Light* l) {
    if (!l) {
        return;
    }
    extraLights.Push(l);
    l->environmentCount++;
}

void Environment::RemoveLight(Light* l) {
    if (!l) {
        return;
    }
    int i = extraLights.Find(l);
    if (i < 0) {
        return;
    }
    extraLights.RemoveAtSwap(i);
    // The count drops only when the world finds the light in its entity slots; otherwise only the
    // list entry goes.
    if (world && world->entitySlots.Find(l)) {
        l->environmentCount--;
    }
}

void Environment::RemoveLights() {
    // The walk runs backwards because RemoveLight swap-removes, which moves the last entry into
    // the freed index.
    for (int i = extraLights.Count() - 1; i >= 0; i--) {
        RemoveLight(extraLights[i]);
    }
    extraLights.Reset(0);
}

void Environment::ForgetLight(Light* l) {
    for (int i = extraLights.Count() - 1; i >= 0; i--) {
        if (extraLights[i] == l) {
            extraLights.RemoveAtSwap(i);
        }
    }
}

bool Environment::ContainsPoint(const Vector3& p) const {
    if (!worldBox.Contains(p)) {
        return false;
    }
    // A count of 0 means an untransformed environment, where the box test alone decides.
    return volume.count == 0 || volume.ContainsPoint(p);
}

// The result is always a multiple of 1/255, so the float matches what a byte colour can hold.
float QuantisedColourComponent(float value255) {
    return static_cast<float>(ColorARGB::FloatToByte(value255 / 255.0f)) / 255.0f;
}
