#pragma once

#include "math/Vector4.h"
#include "models/ModelRenderContext.h"

#include <cstdint>

class AnimatedMesh;
class Material;
class MaterialPass;
class Model;
class SkinnedSubMesh;
class Texture;

// Which textures a pass draws a material group with.
enum class GroupTextureSet {
    // Diffuse, the default texture, the normal map (the processor pass and
    // the ghost and fresnel passes).
    DiffuseDefaultNormal,
    // Diffuse, normal map and glow (the palette main pass).
    DiffuseNormalGlow,
    // None (the volume pass).
    None,
};

// The steps every drawing pass of an animated mesh shares, for one Model.
class SkinnedMeshDrawing {
public:
    // Vertex-program registers.
    static constexpr int kViewProjectionRegister = 0;
    static constexpr int kMaterialRegister = 10;
    static constexpr int kColourRegister = 11;
    static constexpr int kFirstLightRegister = 12;
    static constexpr int kFirstPaletteRegister = 27;

    SkinnedMeshDrawing(const ModelRenderContext& context, AnimatedMesh& mesh, Model& model);

    bool ProcessorSkinned() const;
    // Whether the Model draws the sub-mesh: visible in its state, and warp
    // sub-meshes only when asked for.
    bool Draws(int sub, bool warpAllowed) const;
    void SetViewProjection();
    void SetVertex(int reg, const Vector4& value);
    void SetPixel(int reg, const Vector4& value);
    // Vertex (and weights) streams with the index stream.
    void BindStreams(const SkinnedSubMesh& sub);
    // The vertex stream alone with the index stream.
    void BindVertexStream(const SkinnedSubMesh& sub);
    // The skin matrices of the palette's first 23 bones.
    void UploadPalette(const SkinnedSubMesh& sub);
    // The material and light registers of a palette sub-mesh; the number of
    // lights prepared (0 when unlit).
    int SetPaletteLighting(const SkinnedSubMesh& sub);
    // Every group of the sub-mesh with one pass's stages.
    // The world texture, when given, goes to the environment cube-map slot
    // of every group (the palette main pass).
    void DrawGroups(int sub, MaterialPass& pass, GroupTextureSet textures, Texture* world = nullptr);
    // Every pass of the material over all groups.
    void DrawMaterial(int sub, Material* material, GroupTextureSet textures);
    Vector4 AmbientColour();

    ModelRenderContext context;
    AnimatedMesh& mesh;
    Model& model;
};
