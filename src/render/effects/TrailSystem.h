#pragma once

#include "core/String.h"
#include "render/RendererSystem.h"
#include "render/effects/DefinitionCache.h"
#include "render/effects/DynamicVertexBuffer.h"
#include "render/effects/TrailType.h"

class MaterialSystem;
class Trail;

// Reads trail definitions ("../Data/Scripts/Trails/<name>.ini", section
// "General") on first use and keeps them by name until it is destroyed.
class TrailSystem : public RendererSystem {
public:
    // Textures of the definitions come from the material system; without
    // one here, from the Renderer's once Init runs.
    explicit TrailSystem(MaterialSystem* materials = nullptr);
    ~TrailSystem() override;

    // Makes the 4096-vertex ring every trail draws through.
    bool Init(Renderer& renderer) override;
    void Release() override;
    DynamicVertexBuffer* GetVertexRing() override { return &ring; }

    // A new trail of the named definition (read on first use); the World's
    // factory enters it.
    Trail* SpawnTrail(const char* entityName, const char* typeName);

    TrailSystem(const TrailSystem&) = delete;
    TrailSystem& operator=(const TrailSystem&) = delete;

    // The cached definition of the name, read and stored on first use.
    TrailType* FindOrLoadType(const String& name);
    // A new definition with the defaults, filled from its file; the caller
    // owns it (not cached).
    TrailType* GetType(const String& name);
    // Fills the definition from its file: keys present overwrite, absent keys
    // keep their value; the texture is looked up again either way.
    void ReadType(TrailType* type, const String& name);
    // Reads every cached definition again; the number of definitions.
    int ReloadAll();

    int TypeCount() const { return types.Count(); }

private:
    MaterialSystem* materials;
    DefinitionCache<TrailType> types;
    DynamicVertexBuffer ring{DynamicVertexBuffer::kEffectCapacity};
};

// Lets every Renderer made afterwards own a trail system and the World's
// factory make trails (entity type 10) through it.
void InstallTrailSystem();
