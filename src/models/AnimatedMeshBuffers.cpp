// The device resources of animated meshes: each sub-mesh's materials and
// textures, its bone palette and its vertex, weight and index streams.
#include "core/LogFile.h"
#include "models/AnimatedMeshMatPal.h"
#include "models/ModelRenderContext.h"
#include "render/device/RenderDevice.h"
#include "render/materials/Material.h"
#include "render/materials/MaterialSystem.h"
#include "render/materials/Texture.h"

#include <cstring>

namespace {

// The 32-byte vertex: position, normal, one texture-coordinate pair.
const uint32_t kVertexFormat = 0x10A;
// Streams the processor writes (hardware class 1 skins there).
const uint32_t kProcessorWritten = 0x80000000u;
// These element sizes are passed to CreateStream. The static_asserts tie them to MeshVertex and
// PaletteWeights, so a change to either struct's layout stops the build rather than leaving the
// device to misread the streams.
const int kVertexBytes = 32;
const int kIndexBytes = 2;
const int kWeightBytes = 16;
static_assert(sizeof(PaletteWeights) == kWeightBytes, "the device reads 16-byte weight records");
static_assert(sizeof(MeshVertex) == kVertexBytes, "the device reads 32-byte vertices");

// Load flags of the kinds of texture a sub-mesh uses.
const uint32_t kNormalMapFlags[2] = {2, 1};
// Each pair is passed to LoadTexture as flagA and flagB. The palette path loads the colour
// textures of per-pixel sub-meshes with the normal-map pair instead.
const uint32_t kColourMapFlags[2] = {0, 2};

// Both a null result and a texture flagged as not loadable count as missing. Callers hand such a
// texture back to the material system instead of keeping it.
bool IsMissing(const Texture* texture)
{
    return !texture || (texture->flags & Texture::kNotLoadable);
}

bool Contains(const String& text, const char* word)
{
    return strstr(text.Text(), word) != nullptr;
}

// Returns -1, meaning no stream, without calling the device when count is zero or negative, so
// empty sub-meshes get no buffer. Otherwise the device handle is cast to int32_t. ReleaseBuffers
// treats -1 as nothing to free.
int32_t CreateStream(RenderDevice* device, const void* data, uint32_t format, int count, int size)
{
    if (count <= 0)
        return -1;
    return static_cast<int32_t>(device->CreateDynamicVertexBuffer(data, format, count, size));
}

// The index stream from the strip list when there is one, else from the
// triangle list; none when both are empty.
void CreateIndexStream(RenderDevice* device, SkinnedSubMesh& sub, uint32_t usage)
{
    // Strips take priority: when both lists are filled, the triangle list is never uploaded.
    const bool strips = sub.stripIndices.Count() > 0;
    const Array<uint16_t>& list = strips ? sub.stripIndices : sub.indices;
    if (list.Count() == 0)
        return;
    // Value 2 marks strips and 1 a triangle list. It is set before the stream is created, so it
    // changes even when creation fails. With both lists empty, neither this field nor slot 2 is
    // touched.
    sub.primitiveType = strips ? 2 : 1;
    // Slot 2 holds the index stream. Slot 0 holds vertices, and slot 1 is the stream that
    // SkinTangents locks.
    sub.deviceBuffers[2] =
        CreateStream(device, list.Data(), RenderDevice::kIndexBuffer16 | usage, list.Count(), kIndexBytes);
    if (sub.deviceBuffers[2] == -1)
        gLog.Printf("ERROR: could not create index stream for mesh: %s, skipping\n", sub.name.Text());
}

// Only logs. The sub-mesh keeps -1 in slot 0, which ReleaseBuffers skips.
void ReportVertexStream(const SkinnedSubMesh& sub)
{
    if (sub.deviceBuffers[0] == -1)
        gLog.Printf("ERROR: could not create vertex stream for mesh: %s, skipping\n", sub.name.Text());
}

} // namespace

// The path is built as "Models/<meshName>/<textureName>". For example, mesh "orc" and texture
// "skin.tga" load "Models/orc/skin.tga". Without a material system the result is null, which
// IsMissing treats as missing.
Texture* AnimatedMesh::LoadTexture(const String& textureName, uint32_t flagA, uint32_t flagB)
{
    MaterialSystem* materials = ModelRenderContext::Current().materials;
    if (!materials)
        return nullptr;
    return materials->LoadTexture(String("Models/") + meshName + "/" + textureName, flagA, flagB);
}

namespace {

// The sub-mesh's own normal map where the mesh and the device allow one;
// false (nothing kept) when it is missing.
bool TakeNormalMap(AnimatedMesh& mesh, SkinnedSubMesh& sub, const ModelRenderContext& context)
{
    // Three gates must all pass: the mesh allows per-pixel lighting, the sub-mesh names a normal
    // map, and the device's hardware class is at least 2. If any gate fails, sub.normalMap is left
    // as it was.
    if (!mesh.perPixelAllowed || sub.normalMapName.Length() == 0 || context.device->hwClass < 2)
        return false;
    Texture* map = mesh.LoadTexture(sub.normalMapName, kNormalMapFlags[0], kNormalMapFlags[1]);
    if (IsMissing(map)) {
        // An unusable texture is handed back before returning false, so the sub-mesh never keeps
        // it.
        context.materials->ReleaseTexture(map, false);
        return false;
    }
    sub.normalMap = map;
    return true;
}

} // namespace

// Works in two passes over the sub-meshes. The first picks material and technique: per-pixel when
// TakeNormalMap keeps a normal map, otherwise processor skinning with the default texture standing
// in as the normal map. The second loads each group's colour texture and creates the streams.
// Nothing happens while the render context is not ready.
void AnimatedMesh::CreateBuffers()
{
    const ModelRenderContext context = ModelRenderContext::Current();
    if (!context.Ready())
        return;
    MaterialSystem& materials = *context.materials;
    for (int s = 0; s < subMeshes.Count(); s++) {
        SkinnedSubMesh& sub = subMeshes[s];
        sub.volumeMaterial = materials.GetOrCreateMaterial(String("volskin"));
        if (TakeNormalMap(*this, sub, context)) {
            sub.material = materials.GetOrCreateMaterial(String("skinnedperpixel"));
            sub.technique = SKIN_TECHNIQUE_PROCESSOR_PERPIXEL;
        } else {
            sub.technique = SKIN_TECHNIQUE_PROCESSOR;
            sub.normalMap = materials.GetDefaultTexture();
            sub.material = materials.GetOrCreateMaterial(String("skinned"));
        }
    }
    for (int s = 0; s < subMeshes.Count(); s++) {
        SkinnedSubMesh& sub = subMeshes[s];
        sub.groupTextures.Resize(sub.groups.Count());
        for (int g = 0; g < sub.groups.Count(); g++)
            sub.groupTextures[g].texture = LoadTexture(sub.groups[g].textureName, kColourMapFlags[0], kColourMapFlags[1]);
        // The vertex stream is created with no data. SkinVertices and SetBindPose fill it for each
        // Model before drawing.
        sub.deviceBuffers[0] = CreateStream(context.device, nullptr, kVertexFormat, sub.VertexCount(), kVertexBytes);
        ReportVertexStream(sub);
        CreateIndexStream(context.device, sub, 0);
    }
}

// Each sub-mesh gets, in order: fixed volume, shadow, blur and ghost materials; a per-pixel
// material if a normal map is kept; glow textures, then colour textures; a material chosen by name
// when not per-pixel; and finally bone palettes and streams.
void AnimatedMeshMatPal::CreateBuffers()
{
    const ModelRenderContext context = ModelRenderContext::Current();
    if (!context.Ready())
        return;
    MaterialSystem& materials = *context.materials;
    // Hardware class 1 skins on the processor. Its vertex stream starts empty and carries the
    // processor-written bit, as does its index stream, and no weight stream is created.
    const bool processorSkinned = context.device->hwClass == 1;
    for (int s = 0; s < subMeshes.Count(); s++) {
        SkinnedSubMesh& sub = subMeshes[s];
        sub.volumeMaterial = materials.GetOrCreateMaterial(String("volpalskin"));
        sub.shadowMaterial = materials.GetOrCreateMaterial(String("palskinnedshadow"));
        sub.blurMaterial = materials.GetOrCreateMaterial(String("blur"));
        sub.ghostMaterial = materials.GetOrCreateMaterial(String("ghostfx"));
        // NONE is only a starting value; the non-per-pixel branch below always replaces it.
        sub.technique = SKIN_TECHNIQUE_NONE;
        if (TakeNormalMap(*this, sub, context)) {
            sub.material = materials.GetOrCreateMaterial(String("palskinnedperpixel"));
            sub.technique = SKIN_TECHNIQUE_PALETTE_PERPIXEL;
        }
        const bool perPixel = sub.technique == SKIN_TECHNIQUE_PALETTE_PERPIXEL;

        sub.groupTextures.Resize(sub.groups.Count());
        bool glowing = false;
        // Glow textures come from "<textureName>_add". A group without one gets nothing in this
        // loop, and glowing records whether any group found one.
        for (int g = 0; g < sub.groups.Count(); g++) {
            Texture* glow = LoadTexture(sub.groups[g].textureName + "_add", kColourMapFlags[0], kColourMapFlags[1]);
            if (IsMissing(glow)) {
                materials.ReleaseTexture(glow, false);
                continue;
            }
            sub.groupTextures[g].glow = glow;
            glowing = true;
        }
        for (int g = 0; g < sub.groups.Count(); g++) {
            // Per-pixel sub-meshes load their colour textures with the normal-map load flags.
            const uint32_t* flags = perPixel ? kNormalMapFlags : kColourMapFlags;
            sub.groupTextures[g].texture = LoadTexture(sub.groups[g].textureName, flags[0], flags[1]);
            // Once any group glows, every group receives a glow texture, with the default glow
            // texture filling the gaps.
            if (glowing && !sub.groupTextures[g].glow)
                sub.groupTextures[g].glow = materials.GetDefaultGlowTexture();
        }

        if (!perPixel) {
            // The lower-cased name is looked up as a material first, and it is also searched for
            // the keywords below.
            const String lower = ToLower(sub.name);
            const bool water = Contains(lower, "water");
            sub.technique = water ? SKIN_TECHNIQUE_PALETTE_WATER : SKIN_TECHNIQUE_PALETTE;
            sub.normalMap = materials.GetDefaultTexture();
            sub.material = materials.FindMaterial(lower);
            if (!sub.material) {
                // Keywords are matched as substrings and appended in a fixed order. Example:
                // sub-mesh "Water_Add_2Sided" with a glow texture and no material of its own name
                // gets "palskinned_wateraddemissive2sided".
                String built(water ? "palskinned_water" : "palskinned");
                if (Contains(lower, "add"))
                    built.Append("add");
                if (glowing)
                    built.Append("emissive");
                if (Contains(lower, "2sided"))
                    built.Append("2sided");
                sub.material = materials.GetOrCreateMaterial(built);
            }
        }

        // Must run before the streams are created, because the weight stream is uploaded from
        // sub.paletteWeights, which this fills.
        BuildBonePalettes(sub);

        if (processorSkinned) {
            sub.deviceBuffers[0] = CreateStream(context.device, nullptr, kVertexFormat | kProcessorWritten,
                                                sub.VertexCount(), kVertexBytes);
        } else {
            // The bind-pose vertices and the 16-byte weight records both go to the device, which
            // skins from the palette.
            sub.deviceBuffers[0] =
                CreateStream(context.device, sub.vertices.Data(), kVertexFormat, sub.VertexCount(), kVertexBytes);
            sub.weightsStream = CreateStream(context.device, sub.paletteWeights.Data(), 0,
                                             sub.paletteWeights.Count(), kWeightBytes);
            if (sub.weightsStream == -1)
                gLog.Printf("ERROR: could not create weights stream for mesh: %s, skipping\n", sub.name.Text());
        }
        ReportVertexStream(sub);
        // On class 1 the index stream gets the same processor-written bit as the vertex stream.
        CreateIndexStream(context.device, sub, processorSkinned ? kProcessorWritten : 0);
    }
}

// Frees the vertex, index and weight streams in one device call, then hands back every group's
// colour and glow texture and the normal map. Nothing happens while the render context is not
// ready.
void AnimatedMesh::ReleaseBuffers()
{
    const ModelRenderContext context = ModelRenderContext::Current();
    if (!context.Ready())
        return;
    for (int s = 0; s < subMeshes.Count(); s++) {
        SkinnedSubMesh& sub = subMeshes[s];
        // Every one of these slots is reset to -1 whether or not it held a handle, so a second
        // call finds nothing to free.
        int32_t* streams[3] = {&sub.deviceBuffers[0], &sub.deviceBuffers[2], &sub.weightsStream};
        uint32_t handles[3];
        int count = 0;
        for (int32_t* stream : streams) {
            if (*stream != -1)
                handles[count++] = static_cast<uint32_t>(*stream);
            *stream = -1;
        }
        if (count > 0)
            context.device->ReleaseResources(RenderDevice::kBuffers, handles, count);
        for (int g = 0; g < sub.groupTextures.Count(); g++) {
            context.materials->ReleaseTexture(sub.groupTextures[g].texture, false);
            context.materials->ReleaseTexture(sub.groupTextures[g].glow, false);
        }
        sub.groupTextures.Reset(0);
        context.materials->ReleaseTexture(sub.normalMap, false);
        sub.normalMap = nullptr;
    }
}
