/*
 * Owns the particle pool, the emitter definition cache, every emitter instance, and the vertex
 * ring and static index buffer that particle quads are drawn through. Init must run before drawing
 * so the buffers exist. GetEmitter loads or reuses a cached definition by name and hands out an
 * instance copied from it, recycling an inactive, unowned instance when one exists.
 * ApplyDefinition pushes an edited definition's fields into the live instances. Instances sit both
 * in their entry's array and in an intrusive doubly linked list, and the destructor walks that
 * list to delete them.
 */
#include "render/effects/ParticleSystem.h"

#include "core/LogFile.h"
#include "render/Renderer.h"
#include "render/device/RenderDevice.h"
#include "render/effects/ParticleFX.h"
#include "render/materials/Material.h"
#include "render/materials/MaterialSystem.h"

namespace {
constexpr uint32_t kParticleTextureFlags = 8;
}

ParticleSystem::ParticleSystem() : pool(std::make_unique<ParticlePool>()) {}

ParticleSystem::~ParticleSystem()
{
    // The next link is read before delete, because the instance's field is gone once it is freed.
    for (EmitterDefinition* instance = instanceList; instance;) {
        EmitterDefinition* next = instance->nextInstance;
        delete instance;
        instance = next;
    }
    instanceList = nullptr;
    // Destroys every Entry along with its definition; the instance arrays held only pointers,
    // whose targets were freed above.
    entries.clear();
    Release();
}

bool ParticleSystem::Init(RenderDevice* renderDevice, MaterialSystem* materials)
{
    device = renderDevice;
    materialSystem = materials;
    if (!vertexRing.Create(device)) {
        gLog.Printf("ParticleSystem: Failed to create vertex buffer\n");
        return false;
    }
    // Quad q uses vertices 4q..4q+3 as triangles (4q, 4q+1, 4q+2) and (4q, 4q+2, 4q+3); quad 2
    // gives 8, 9, 10, 8, 10, 11. The highest index, 19999, fits in 16 bits.
    for (int q = 0; q < kQuadCount; q++) {
        const uint16_t first = uint16_t(4 * q);
        uint16_t* out = &indexData[6 * q];
        out[0] = first;
        out[1] = uint16_t(first + 1);
        out[2] = uint16_t(first + 2);
        out[3] = first;
        out[4] = uint16_t(first + 2);
        out[5] = uint16_t(first + 3);
    }
    // The indices are fixed once here and match the corner order WriteParticleQuad writes.
    indexBuffer = device->CreateDynamicVertexBuffer(indexData, RenderDevice::kIndexBuffer16, kIndexCount, 2);
    if (indexBuffer == kNoBuffer) {
        gLog.Printf("ParticleSystem: Failed to create index buffer\n");
        return false;
    }
    return true;
}

bool ParticleSystem::Init(Renderer& renderer)
{
    return Init(renderer.GetDevice(), renderer.GetMaterialSystem());
}

void ParticleSystem::Release()
{
    // Without a device there is nothing to release, and indexBuffer keeps its value.
    if (!device)
        return;
    vertexRing.Release();
    if (indexBuffer != kNoBuffer)
        device->ReleaseResources(RenderDevice::kBuffers, &indexBuffer, 1);
    // Reset so that a second Release does not free the same handle again.
    indexBuffer = kNoBuffer;
}

EmitterDefinition* ParticleSystem::FindDefinition(const String& name)
{
    Entry** entry = cache.Find(name);
    // Only looks up: unlike GetEmitter it never reads a file or makes an entry, and an unknown
    // name gives null.
    return entry ? (*entry)->definition.get() : nullptr;
}

EmitterDefinition* ParticleSystem::GetEmitter(const char* name, bool reload)
{
    const String key(name);
    Entry** found = cache.Find(key);
    Entry* entry = found ? *found : nullptr;
    // This is the first request for the name, so the entry is created, cached and tied to the
    // shared pool and detail level.
    if (!entry) {
        entries.push_back(std::make_unique<Entry>());
        entry = entries.back().get();
        *cache.Set(key) = entry;
        entry->definition = std::make_unique<EmitterDefinition>();
        entry->definition->pool = pool.get();
        entry->definition->detailLevel = &detailLevel;
        entry->definition->name = key;
        // A new entry is always read from its file when name is not null, whatever reload was.
        if (name)
            reload = true;
    }
    EmitterDefinition& definition = *entry->definition;
    if (reload) {
        // The path is the emitter folder plus the name; the key Smoke reads
        // ../Data/Scripts/Emitters/Smoke.
        ReadEmitter(definition, String(kEmitterFolder) + key);
        if (materialSystem) {
            // Texture names are relative to Particles/, and an empty warp texture or material name
            // gives null without a lookup.
            definition.texture =
                materialSystem->LoadTexture(String("Particles/") + definition.textureName, kParticleTextureFlags, 0);
            definition.warpTexture =
                definition.warpTextureName.Length() > 0
                    ? materialSystem->LoadTexture(String("Particles/") + definition.warpTextureName,
                                                  kParticleTextureFlags, 0)
                    : nullptr;
            definition.material = definition.materialName.Length() > 0
                                      ? materialSystem->FindMaterial(definition.materialName)
                                      : nullptr;
        }
    }
    // A free instance is one that is neither active nor owned. It is refreshed from the definition
    // before it is returned, so a reused instance picks up a reload.
    for (int i = 0; i < entry->instances.Count(); i++) {
        EmitterDefinition* instance = entry->instances[i];
        if (!instance->HasFlag(EmitterDefinition::kActive) && !instance->owner) {
            instance->CopyFrom(definition);
            return instance;
        }
    }
    // When no instance is free, a new one is made, recorded in the entry and pushed on the front
    // of instanceList.
    auto* instance = new EmitterDefinition();
    entry->instances.Push(instance);
    instance->pool = pool.get();
    instance->definition = &definition;
    instance->CopyFrom(definition);
    instance->owner = nullptr;
    instance->nextInstance = instanceList;
    if (instanceList)
        instanceList->previousLink = &instance->nextInstance;
    // previousLink points at the pointer that refers to this instance, either the list head or the
    // previous instance's nextInstance, so the instance can be unlinked without walking the list.
    instance->previousLink = &instanceList;
    instanceList = instance;
    return instance;
}

void ParticleSystem::ApplyDefinition(const EmitterDefinition& d)
{
    // Only instances of a cached name are updated; an unknown name is ignored.
    Entry** found = cache.Find(d.name);
    if (!found)
        return;
    Array<EmitterDefinition*>& instances = (*found)->instances;
    for (int i = 0; i < instances.Count(); i++) {
        EmitterDefinition& e = *instances[i];
        auto* owner = static_cast<ParticleFX*>(e.owner);
        if (owner) {
            // An owning effect moves to the warp render pass exactly when the new material carries
            // Material::kWarp.
            const bool warp = d.material && (d.material->flags & Material::kWarp) != 0;
            owner->warp = warp ? 1 : 0;
            owner->renderPass = warp ? ParticleFX::kWarpRenderPass : ParticleFX::kRenderPass;
        }
        e.maxParticles = d.maxParticles;
        e.spawnInterval = d.spawnInterval;
        // The spawn timer restarts from the new interval.
        e.spawnTimer = d.spawnInterval;
        e.positionRange = d.positionRange;
        e.startVelocity = d.startVelocity;
        e.endVelocity = d.endVelocity;
        e.startSize = d.startSize;
        e.endSize = d.endSize;
        e.lifetime = d.lifetime;
        e.immortal = d.immortal;
        e.alphaStart = d.alphaStart;
        e.alphaEnd = d.alphaEnd;
        e.alphaMiddle = d.alphaMiddle;
        e.fadeTimes = d.fadeTimes;
        e.velocityBlend = d.velocityBlend;
        e.rotationSpeed = d.rotationSpeed;
        e.acceleration = d.acceleration;
        // Only these flag bits are copied; the rest, kActive among them, keep the instance's own
        // value.
        for (uint8_t bit : {EmitterDefinition::kSaved, EmitterDefinition::kEvolve, EmitterDefinition::kWarp,
                            EmitterDefinition::kColorOverLife, EmitterDefinition::kDepthTest,
                            EmitterDefinition::kRandomNormal})
            e.SetFlag(bit, d.HasFlag(bit));
        e.thickness = d.thickness;
        e.length = d.length;
        e.color = d.color;
        e.type = d.type;
        e.blendMode = d.blendMode;
        e.rotation = d.rotation;
        e.textureAnimationRate = d.textureAnimationRate;
        e.textureName = d.textureName;
        e.texture = d.texture;
        e.warpTextureName = d.warpTextureName;
        e.warpTexture = d.warpTexture;
        e.materialName = d.materialName;
        e.material = d.material;
        e.killDistanceSquared = d.killDistanceSquared;
        // Each owner then recomputes its emitter transforms from the updated fields.
        if (owner)
            owner->UpdateEmitterTransforms(false);
    }
}
