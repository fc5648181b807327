#pragma once

#include "core/String.h"
#include "render/RendererSystem.h"
#include "render/effects/DecalType.h"
#include "render/effects/DefinitionCache.h"
#include "render/effects/DynamicVertexBuffer.h"

#include <cstdint>

class Decal;
class MaterialSystem;

// Decal definitions by name, read on first use and kept for the whole run,
// the ageing knobs of decals and the vertex ring decals and billboards draw
// through.
class DecalSystem : public RendererSystem {
public:
    static constexpr const char* kDefinitionFolder = "../Data/Scripts/Decals/";
    static constexpr const char* kTextureFolder = "Decals/";

    // Textures come from the material system; without one here, from the
    // Renderer's once Init runs.
    explicit DecalSystem(MaterialSystem* materials = nullptr);
    ~DecalSystem() override;
    DecalSystem(const DecalSystem&) = delete;
    DecalSystem& operator=(const DecalSystem&) = delete;

    // Makes the 4096-vertex ring; false when the device gives none.
    bool Init(Renderer& renderer) override;
    void Release() override;
    DynamicVertexBuffer* GetVertexRing() override { return &ring; }

    // A new decal of the named definition (read now when not cached yet),
    // carrying the entity name; the World's factory enters it.
    Decal* SpawnDecal(const char* entityName, const char* typeName);
    // The cached definition of the name, read and stored now when absent.
    DecalType* CachedType(const char* typeName);
    // A new definition with the defaults, filled from its file; not stored.
    DecalType* GetType(const String& name);
    // Fills the definition from its file; a missing file leaves every field
    // as it was (the texture is looked up in both cases).
    void ReadType(DecalType* type, const String& name);
    // Reads every cached definition again, in entry order; the entry count.
    int32_t ReloadAll();

    float GetLifeScale() const { return lifeScale; }
    bool GetKeepDecals() const { return keepDecals != 0; }
    MaterialSystem* GetMaterials() const { return materials; }

private:
    MaterialSystem* materials;
    DefinitionCache<DecalType> types;
    DynamicVertexBuffer ring{DynamicVertexBuffer::kEffectCapacity};
    float lifeScale = 1.0f;
    uint8_t keepDecals = 0;
};

// Lets every Renderer made afterwards own a decal system and the World's
// factory make decals (entity type 6) through it.
void InstallDecalSystem();
