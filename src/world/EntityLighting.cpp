// The lighting bookkeeping of entities: ambient fades, the own directional
// light and the choice of up to four lights.
#include "math/ColorARGB.h"
#include "world/Entity.h"
#include "world/Environment.h"
#include "world/Light.h"
#include "world/World.h"
#include "world/WorldMesh.h"

namespace {

// The share of the remaining way a running fade covers this frame; 1 when
// no fade runs (the value jumps to its target).
float FadeBlend(const EntityLighting& l) {
    // The running fade covers fadeStep of the remaining 1 - fadeProgress. With progress 0.5 and
    // step 0.1, t = 0.1 / 0.5 = 0.2, so the value moves a fifth of the way to its target this
    // call.
    if (l.fadeProgress < 1.0f) {
        float t = l.fadeStep / (1.0f - l.fadeProgress);
        if (t < 1.0f) {
            return t;
        }
    }
    return 1.0f;
}

// At t >= 1 the target is returned exactly, so a finished fade leaves no rounding remainder.
Vector3 Blend(const Vector3& current, const Vector3& target, float t) {
    if (t >= 1.0f) {
        return target;
    }
    return current * (1.0f - t) + target * t;
}

}  // namespace

void Entity::SetAmbient(bool fixed, const ColorARGB& colour) {
    // A fixed ambient makes GetAmbientColor return the stored colour without blending towards any
    // environment.
    lighting.fixedAmbient = fixed ? 1 : 0;
    lighting.ambient = colour.ToVector3();
}

ColorARGB Entity::GetAmbientColor() {
    // The target comes from the environment when it has its own ambient, else from the World's
    // default, else it is opaque black. Each call moves the stored ambient one fade step towards
    // that target.
    if (!lighting.fixedAmbient) {
        ColorARGB target;
        target.Set(0, 0, 0, 255);
        Environment* env = lighting.environment;
        if (env && (env->environmentFlags & ENVIRONMENT_OWN_AMBIENT)) {
            target = env->ambient;
        } else if (world) {
            target = world->defaultEnvironment.ambient;
        }
        lighting.ambient = Blend(lighting.ambient, target.ToVector3(), FadeBlend(lighting));
    }
    const Vector3& a = lighting.ambient;
    return ColorARGB(a.x, a.y, a.z, 1.0f);
}

// The own light is created on first use and freed by ReleaseLinks. While a fade runs, the own
// light is blended and returned. Once the fade is done, the source itself is returned, but the own
// light is still synced so the next fade starts from the source's values.
Light* Entity::GetDirLight() {
    Light* source = nullptr;
    Environment* env = lighting.environment;
    if (env && (env->environmentFlags & ENVIRONMENT_OWN_LIGHT)) {
        source = &env->light;
    } else if (world) {
        source = &world->defaultEnvironment.light;
    }
    if (!source) {
        return nullptr;
    }
    if (!lighting.ownLight) {
        lighting.ownLight = new Light();
        lighting.ownLight->SetType(LIGHT_DIRECTIONAL);
    }
    Light* own = lighting.ownLight;
    float t = FadeBlend(lighting);
    if (t < 1.0f) {
        lighting.lightColour = Blend(lighting.lightColour, source->colour.ToVector3(), t);
        const Vector3& c = lighting.lightColour;
        own->colour = ColorARGB(c.x, c.y, c.z, 1.0f);
        own->intensity = own->intensity * (1.0f - t) + source->intensity * t;
        own->SetDirection(own->direction * (1.0f - t) + source->direction * t);
        return own;
    }
    own->colour = source->colour;
    lighting.lightColour = source->colour.ToVector3();
    own->intensity = source->intensity;
    own->SetDirection(source->direction);
    return source;
}

void Entity::AddLight(Light* light) {
    if (!light || light->intensity <= 0.0f) {
        return;
    }
    float influence = light->GetInfluence(this);
    // This is true when slot 0 already holds the parent-bound light; every other light is then
    // refused below.
    bool litParentSlot0 = lightCount > 0 && lights[0] && (lights[0]->flags & LIGHT_FLAG_LITPARENT);
    if (light->flags & LIGHT_FLAG_LITPARENT) {
        if (light->parent != this) {
            return;
        }
        // A parent-bound light replaces the first counted slot that does not hold one and cuts the
        // count there. With no such slot, it goes on to the ranked insert below.
        for (int i = 0; i < lightCount && i < 4; i++) {
            if (!lights[i] || !(lights[i]->flags & LIGHT_FLAG_LITPARENT)) {
                lights[i] = light;
                lightInfluence[i] = influence;
                lightCount = i + 1;
                return;
            }
        }
    } else if (litParentSlot0) {
        return;
    }
    // In modes 1 and 2, a dynamic light counts at full influence 1. Mode 2 refuses static lights.
    // In mode 1, a world mesh without the NTU flag takes only its two specular lights, and other
    // entities skip fake-specular lights.
    if (light->flags & LIGHT_FLAG_DYNAMIC) {
        if (lightingMode == 1 || lightingMode == 2) {
            influence = 1.0f;
        }
    } else {
        if (lightingMode == 2) {
            return;
        }
        if (lightingMode == 1) {
            WorldMesh* mesh = AsWorldMesh();
            if (mesh && !(flags & MESH_FLAG_NTU)) {
                if (light != mesh->specularLights[0] && light != mesh->specularLights[1]) {
                    return;
                }
            } else if (light->flags & LIGHT_FLAG_FAKESPECULAR) {
                return;
            }
        }
    }
    // Written as not greater than zero, the test also rejects a NaN influence.
    if (!(influence > 0.0f)) {
        return;
    }
    // A light tied to environments is taken only when the entity's own environment lists it among
    // its extra lights.
    if (light->environmentCount != 0) {
        Environment* env = lighting.environment;
        if (!env || env->extraLights.Find(light) < 0) {
            return;
        }
    }
    int slot = -1;
    // The slots stay sorted by falling influence. With [0.9, 0.5, -1, -1] and 0.7, slot 1 is
    // chosen and the shift gives [0.9, 0.7, 0.5, -1]. A light no stronger than all four slots is
    // dropped.
    for (int i = 0; i < 4; i++) {
        if (lightInfluence[i] < influence) {
            slot = i;
            break;
        }
    }
    if (slot < 0) {
        return;
    }
    // The shift pushes the weakest light out of slot 3.
    for (int i = 3; i > slot; i--) {
        lights[i] = lights[i - 1];
        lightInfluence[i] = lightInfluence[i - 1];
    }
    lights[slot] = light;
    lightInfluence[slot] = influence;
    if (lightCount < 4) {
        lightCount++;
    }
}

void Entity::ResetLights() {
    lightCount = 0;
    for (int i = 0; i < 4; i++) {
        lights[i] = nullptr;
        lightInfluence[i] = -1.0f;
    }
}

void Entity::ForgetLight(Light* light) {
    for (int i = 0; i < 4; i++) {
        if (lights[i] != light) {
            continue;
        }
        for (int k = i; k < 3; k++) {
            lights[k] = lights[k + 1];
            lightInfluence[k] = lightInfluence[k + 1];
        }
        lights[3] = nullptr;
        lightInfluence[3] = -1.0f;
        if (i < lightCount) {
            lightCount--;
        }
        // Going back one slot rechecks the slot that the shift just filled, so every copy of the
        // light is removed.
        i--;
    }
}
