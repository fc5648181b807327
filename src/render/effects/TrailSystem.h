#pragma once

#include "core/HashMap.h"
#include "core/String.h"
#include "render/effects/TrailType.h"

class MaterialSystem;

// Reads trail definitions ("../Data/Scripts/Trails/<name>.ini", section
// "General") on first use and keeps them by name until it is destroyed.
class TrailSystem {
public:
    // Textures of the definitions come from the material system.
    explicit TrailSystem(MaterialSystem* materials);
    ~TrailSystem();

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

    int TypeCount() const { return types.EntryCount(); }

private:
    MaterialSystem* materials;
    HashMap<String, TrailType*, 16> types;
};
