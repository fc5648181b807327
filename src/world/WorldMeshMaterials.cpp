// How a world mesh chooses its materials: by its name first, else by its
// flags (the default, terrain, water and sky families), plus the light,
// shadow, volume and warp materials of its passes.
#include "world/WorldMesh.h"

#include "core/LogFile.h"
#include "render/device/RenderDevice.h"
#include "render/materials/Material.h"
#include "render/materials/MaterialSystem.h"
#include "world/PhysicsHooks.h"
#include "world/World.h"
#include "world/WorldRender.h"

#include <cstdio>
#include <cstring>
#include <strings.h>

namespace {

// Capability bit of a device that draws the glass warp material.
const uint32_t kWarpCapability = 0x10;
// Bits of the World's water flags and of waterMode.
const uint32_t kWaterReflection = 1;
// A World water flags value of 5 has both the reflection bit and the refraction bit.
const uint32_t kWaterRefraction = 4;
// Collision group of a custom water surface.
const int kWaterCollisionGroup = 7;

// Without a host render device the level is 0, which sends water to the plain "water" material and
// skips the numbered shadow passes.
int CapabilityLevel() {
    RenderDevice* device = HostRenderDevice();
    return device ? device->capabilityLevel : 0;
}

bool HasWarpCapability() {
    RenderDevice* device = HostRenderDevice();
    return device && (device->capabilityFlags & kWarpCapability);
}

// waterMode of a material's reflective and refractive flags.
uint32_t WaterModeOf(const Material* m) {
    // Reflective alone gives mode 1; reflective and refractive together give 5.
    uint32_t mode = 0;
    if (m->flags & Material::kReflective) {
        mode |= kWaterReflection;
    }
    if (m->flags & Material::kRefractive) {
        mode |= kWaterRefraction;
    }
    return mode;
}

// Swaps a slot's material, dropping the reference of the one it held.
void Replace(MaterialSystem* ms, Material*& slot, Material* material) {
    // The old material's reference is dropped before the slot is overwritten; a null material just
    // empties the slot.
    if (slot) {
        ms->ReleaseMaterial(slot);
    }
    slot = material;
}

} // namespace

// The water material of the World's water flags (and waterMode from them).
static const char* ChooseWaterMaterial(WorldMesh& mesh) {
    // Below level 5 or without a World, the plain material is chosen and waterMode is left
    // untouched; otherwise waterMode takes the World's two bits, and refraction alone (4) picks
    // "water2_refr".
    if (CapabilityLevel() <= 4 || !mesh.world) {
        return "water";
    }
    const uint32_t waterFlags = mesh.world->water.flags & (kWaterReflection | kWaterRefraction);
    mesh.waterMode = waterFlags;
    if (waterFlags == (kWaterReflection | kWaterRefraction)) {
        return "water2_refl_refr";
    }
    if (waterFlags & kWaterReflection) {
        return "water2_refl";
    }
    if (waterFlags & kWaterRefraction) {
        return "water2_refr";
    }
    return "water";
}

void WorldMesh::ChooseShaders(const char* textureDir) {
    (void)textureDir;
    MaterialSystem* ms = HostMaterialSystem();
    if (!ms) {
        return;
    }
    const bool ntu = (flags & MESH_FLAG_NTU) != 0;
    const bool transparent = (flags & MESH_FLAG_TRANSPARENT) != 0;
    // lightingMode is 1 for the NTU class and 2 for every other mesh.
    lightingMode = ntu ? 1 : 2;
    Material*& main = materials[MESH_MATERIAL_MAIN];
    const String lowerName = ToLower(name);
    // The branches run in a fixed priority: sky, then lightmapped terrain, then water, then a
    // material named after the lower-cased mesh name, then the default family.
    if (flags & MESH_FLAG_SKY) {
        String skyName("sky");
        if (ntu) {
            skyName.Append("ntu");
        }
        if (transparent) {
            skyName.Append("trans");
        }
        Replace(ms, main, ms->GetOrCreateMaterial(skyName.Text()));
    } else if (flags & MESH_FLAG_LIGHTMAPPED) {
        Material* found = ms->FindMaterial(lowerName.Text());
        if (!found) {
            found = ms->GetOrCreateMaterial(transparent ? "terraintu2trans" : "terraintu2");
        }
        Replace(ms, main, found);
    } else if (flags & MESH_FLAG_WATER) {
        Material* found = ms->FindMaterial(lowerName.Text());
        if (!found) {
            // Only a water mesh with no material of its own gets the fallback water material and
            // the ripple and cube map names.
            found = ms->FindMaterial(ChooseWaterMaterial(*this));
            normalMapName = String("special/ripples_00");
            cubeMapName = String("special/cube_wenecja");
        }
        Replace(ms, main, found);
    } else if (Material* found = ms->FindMaterial(lowerName.Text())) {
        Replace(ms, main, found);
    } else {
        ChooseDefaultFamily(ms);
    }
    // The volume material is set on every path, and SetupLightPasses runs last, so its warp and
    // custom water steps can override the main material chosen above.
    Replace(ms, materials[MESH_MATERIAL_VOLUME], ms->GetOrCreateMaterial("volobj"));
    SetupLightPasses();
}

// The suffix of the default family from the mesh's class and flags.
String WorldMesh::DefaultFamilySuffix() const {
    // An NTU transparent two-sided mesh gives "ntutrans2sided", so ChooseDefaultFamily asks for
    // "defaultntutrans2sided"; a non-NTU mesh starts with "tu2x2" only when the World enables
    // those shaders.
    String suffix("");
    if (flags & MESH_FLAG_NTU) {
        suffix.Append("ntu");
        if (groups.Count() > 0 && groups[0].textures[1]) {
            suffix.Append("emissive");
        }
    } else {
        suffix.Append(world && world->tu2x2Shaders ? "tu2x2" : "tu2");
    }
    if (flags & MESH_FLAG_TRANSPARENT) {
        suffix.Append("trans");
    }
    if (flags & MESH_FLAG_ALPHATEST) {
        suffix.Append("atest");
    }
    if (flags & MESH_FLAG_TWOSIDED) {
        suffix.Append("2sided");
    }
    return suffix;
}

void WorldMesh::ChooseDefaultFamily(MaterialSystem* ms) {
    const String suffix = DefaultFamilySuffix();
    materialName = String("default") + suffix;
    Replace(ms, materials[MESH_MATERIAL_MAIN], ms->GetOrCreateMaterial(materialName.Text()));

    Material*& detail = materials[MESH_MATERIAL_DETAIL];
    const String detailName = materialName + "detail";
    // The lookup only tests that the detail variant exists; its reference is dropped at once and
    // the slot takes its own from GetOrCreateMaterial, with the detail scale fixed at 8.2 by 7.1.
    if (Material* probe = ms->FindMaterial(detailName.Text())) {
        ms->ReleaseMaterial(probe);
        Replace(ms, detail, ms->GetOrCreateMaterial(detailName.Text()));
        detailMap.scaleU = 8.2f;
        detailMap.scaleV = 7.1f;
    } else {
        Replace(ms, detail, nullptr);
    }

    const String blendDetailName = String("blend") + suffix + "detail";
    Material* blendDetail = ms->FindMaterial(blendDetailName.Text());
    if (blendDetail) {
        detailMap.scaleU = 8.2f;
        detailMap.scaleV = 7.1f;
    }
    // With no blend variants, the blend detail slot falls back to the detail material and the
    // blend slot to the main material.
    Replace(ms, materials[MESH_MATERIAL_BLEND_DETAIL], blendDetail ? blendDetail : detail);
    const String blendName = String("blend") + suffix;
    Material* blend = ms->FindMaterial(blendName.Text());
    Replace(ms, materials[MESH_MATERIAL_BLEND], blend ? blend : materials[MESH_MATERIAL_MAIN]);

    // The warp swap needs the exact suffix "ntutrans" (alpha-tested or two-sided glass is left
    // alone), a case-sensitive "glass" in the name and the device's warp bit; warpMaterial lets
    // ApplyWarpMaterial repeat the choice later.
    if (strcasecmp(suffix.Text(), "ntutrans") == 0 && std::strstr(name.Text(), "glass") && HasWarpCapability()) {
        Replace(ms, materials[MESH_MATERIAL_MAIN], ms->GetOrCreateMaterial("ntu_trans_warp"));
        Replace(ms, detail, nullptr);
        renderPass = 8;
        warpMaterial = 1;
    }
}

void WorldMesh::SetupLightPasses() {
    MaterialSystem* ms = HostMaterialSystem();
    if (!ms) {
        return;
    }
    const bool ntu = (flags & MESH_FLAG_NTU) != 0;
    const bool lightmapped = (flags & MESH_FLAG_LIGHTMAPPED) != 0;
    const bool perPixel = world && world->dynamicLightsPerPixel;
    const int level = CapabilityLevel();
    // Per-pixel lighting at level 5 on a lightmapped non-NTU mesh gives "tu2_fx_blend_pointpass";
    // at level 6 or above it gives "tu2_uber_fx_blend_pointpass".
    const String prefix(ntu ? "ntu_" : "tu2_");

    Replace(ms, materials[MESH_MATERIAL_SHADOW_PASS], ms->GetOrCreateMaterial((prefix + "shadowpass").Text()));
    String point = prefix;
    if (perPixel) {
        point.Append(level < 6 ? "fx_" : "uber_fx_");
    }
    if (lightmapped) {
        point.Append("blend_");
    }
    point.Append("pointpass");
    Replace(ms, materials[MESH_MATERIAL_POINT_PASS], ms->GetOrCreateMaterial(point.Text()));
    Replace(ms, materials[MESH_MATERIAL_SPOT_PASS], ms->GetOrCreateMaterial((prefix + "spotpass").Text()));
    Material* gloss = nullptr;
    // The gloss pass exists only for per-pixel lighting on non-NTU meshes; otherwise its slot is
    // emptied.
    if (perPixel && !ntu) {
        gloss = ms->GetOrCreateMaterial(lightmapped ? "tu2_fx_gloss_blend_pointpass" : "tu2_fx_gloss_pointpass");
    }
    Replace(ms, materials[MESH_MATERIAL_GLOSS_POINT_PASS], gloss);
    // Above level 4 the seven shadow materials are looked up as the prefix plus "shadowpass1" to
    // "shadowpass7"; a missing material, or a lower level, leaves the slot null.
    for (int i = 0; i < 7; i++) {
        Material* shadow = nullptr;
        if (level > 4) {
            char digit[2] = {static_cast<char>('1' + i), 0};
            shadow = ms->FindMaterial((prefix + "shadowpass" + digit).Text());
        }
        Replace(ms, shadowMaterials[i], shadow);
    }
    // Warp and custom water run after every slot is filled, so they override the main material.
    ApplyWarpMaterial();
    ApplyCustomWater(ms);
}

void WorldMesh::ApplyWarpMaterial() {
    MaterialSystem* ms = HostMaterialSystem();
    if (!ms || !warpMaterial) {
        return;
    }
    // A device without the warp bit gets the plain NTU transparent material on render pass 4
    // instead of 8.
    if (HasWarpCapability()) {
        Replace(ms, materials[MESH_MATERIAL_MAIN], ms->GetOrCreateMaterial("ntu_trans_warp"));
        renderPass = 8;
    } else {
        Replace(ms, materials[MESH_MATERIAL_MAIN], ms->GetOrCreateMaterial("defaultntutrans"));
        renderPass = 4;
    }
}

// A water mesh with a custom water material picks the variant the World's
// reflection setting and its waterMode allow.
void WorldMesh::ApplyCustomWater(MaterialSystem* ms) {
    if (!(flags & MESH_FLAG_WATER) || !customWater) {
        return;
    }
    Material*& main = materials[MESH_MATERIAL_MAIN];
    // With reflection turned off by the World, every custom water mesh drops to "water_ntu" and
    // waterMode is cleared.
    if (world && world->allowWaterReflection == 0) {
        Replace(ms, main, ms->FindMaterial("water_ntu"));
        waterMode = 0;
        return;
    }
    const uint32_t mode = waterMode & (kWaterReflection | kWaterRefraction);
    // A refraction-only mode selects the material named "water_ntu_refl" and both bits select
    // "water_ntu_rr"; a zero or reflection-only mode looks up the stored material name again.
    if (mode == kWaterRefraction) {
        Replace(ms, main, ms->FindMaterial("water_ntu_refl"));
    } else if (mode == (kWaterReflection | kWaterRefraction)) {
        Replace(ms, main, ms->FindMaterial("water_ntu_rr"));
    } else {
        Replace(ms, main, ms->FindMaterial(materialName.Text()));
        // If that material reflects or refracts, waterMode is rebuilt from its flags, the detail
        // pass is dropped and the mesh draws unlit.
        if (main && (main->flags & (Material::kReflective | Material::kRefractive))) {
            waterMode = WaterModeOf(main);
            Replace(ms, materials[MESH_MATERIAL_DETAIL], nullptr);
            flags |= MESH_FLAG_UNLIT;
        }
    }
}

void WorldMesh::SetupWater() {
    MaterialSystem* ms = HostMaterialSystem();
    // Meshes with a custom water material keep it; for the others waterMode is reset, so it stays
    // 0 when ChooseWaterMaterial takes its low-level branch.
    if (!ms || customWater) {
        return;
    }
    waterMode = 0;
    Replace(ms, materials[MESH_MATERIAL_MAIN], ms->FindMaterial(ChooseWaterMaterial(*this)));
}

void WorldMesh::SetDefaultMaterial(const String& requested) {
    MaterialSystem* ms = HostMaterialSystem();
    if (!ms) {
        return;
    }
    // The lower-cased request is stored even when the lookup below is redirected, and
    // ApplyCustomWater later looks up this name again.
    materialName = ToLower(requested);
    const char* lookup = materialName.Text();
    // When the World forbids reflection, both reflective water variants are looked up as
    // "water_ntu".
    if (world && world->allowWaterReflection == 0 &&
        (strcasecmp(lookup, "water_ntu_rr") == 0 || strcasecmp(lookup, "water_ntu_refl") == 0)) {
        lookup = "water_ntu";
    }
    Material* found = ms->FindMaterial(lookup);
    // On a miss only materialName has changed.
    if (!found) {
        gLog.Printf("ERROR: SetDefaultMaterial: %s NOT FOUND\n", materialName.Text());
        return;
    }
    Replace(ms, materials[MESH_MATERIAL_MAIN], found);
    gLog.Printf("Setting DefaultMaterial %s\n", materialName.Text());
    // A warp material marks the mesh custom, which keeps an opaque material from resetting pass 8
    // to 1; a translucent warp material still moves it to pass 4.
    if (found->flags & Material::kWarp) {
        customMaterial = 1;
        Replace(ms, materials[MESH_MATERIAL_DETAIL], nullptr);
        renderPass = 8;
    }
    if (found->flags & Material::kTranslucent) {
        flags |= MESH_FLAG_TRANSPARENT;
        renderPass = 4;
    } else if (!customMaterial) {
        flags &= ~MESH_FLAG_TRANSPARENT;
        renderPass = 1;
    }
    // Reflective or refractive materials clear the water flag, but a material that also carries
    // the water flag sets it again just below.
    if (found->flags & (Material::kReflective | Material::kRefractive)) {
        waterMode = WaterModeOf(found);
        Replace(ms, materials[MESH_MATERIAL_DETAIL], nullptr);
        flags |= MESH_FLAG_UNLIT;
        flags &= ~MESH_FLAG_WATER;
    }
    // Water materials put the mesh in collision group 7 when a physics world exists; waterMaterial
    // is set only for the exact name "water_ntu", which "WATER_NTU" also matches after
    // lower-casing.
    if (found->flags & Material::kWater) {
        flags |= MESH_FLAG_WATER;
        customWater = 1;
        if (gPhysicsHooks && world && world->physicsWorld) {
            gPhysicsHooks->SetMeshCollisionGroup(world->physicsWorld, this, kWaterCollisionGroup);
        }
        if (materialName == String("water_ntu")) {
            waterMaterial = 1;
        }
    }
}
