#pragma once

class Renderer;
class RenderDevice;
class MaterialSystem;
class Material;
class Matrix4;
class Mesh;
struct Camera;
struct WaterParams;
struct WaterSettings;

#include <cstdint>

// What the World draws with: the host's renderer, its device and its
// material system. All three are null on the server, where every drawing
// path returns at once.
Renderer* HostRenderer();
RenderDevice* HostRenderDevice();
MaterialSystem* HostMaterialSystem();

// The renderer's camera, or null.
Camera* RendererCamera(Renderer* renderer);
// The mesh's edges in the colour, through the renderer's line buffer, with
// the world matrix (null: the identity).
void DrawMeshDebugLines(RenderDevice* device, const Mesh& mesh, const Matrix4* world, uint32_t colour);
// The alpha byte of the constant colour of every pass of the material.
void SetMaterialAlpha(Material* material, int alpha);

// What the water pass reads of a water record: the numbers it uploads, the
// scroll speeds of its two texture layers and whether it reflects.
struct WaterConstants {
    float values[12] = {};
    float speeds[4] = {};
    bool reflection = false;
};
WaterConstants WaterConstantsOf(const WaterParams& water);
WaterConstants WaterConstantsOf(const WaterSettings& water);
// Lets the material passes find the World's level name and frame-buffer
// textures (the World's constructor does it).
void InstallWorldMaterialHooks();

// One four-float vertex-program register, and a matrix transposed into four
// (the programs read columns).
void SetVertexConstant(RenderDevice* device, int reg, float x, float y, float z, float w);
void SetVertexMatrix(RenderDevice* device, int firstRegister, const Matrix4& m);
