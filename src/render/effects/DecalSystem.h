#pragma once

#include "core/HashMap.h"
#include "core/String.h"
#include "render/effects/DecalType.h"

#include <cstdint>

class Decal;
class MaterialSystem;

// Decal definitions by name, read on first use and kept for the whole run,
// and the ageing knobs of decals.
class DecalSystem {
public:
    static constexpr const char* kDefinitionFolder = "../Data/Scripts/Decals/";
    static constexpr const char* kTextureFolder = "Decals/";

    // Textures come from the renderer's material system.
    explicit DecalSystem(MaterialSystem* materials);
    ~DecalSystem();
    DecalSystem(const DecalSystem&) = delete;
    DecalSystem& operator=(const DecalSystem&) = delete;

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

private:
    MaterialSystem* materials;
    HashMap<String, DecalType*, 16> types;
    float lifeScale = 1.0f;
    uint8_t keepDecals = 0;
};
