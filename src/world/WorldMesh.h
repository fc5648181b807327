#pragma once

#include "world/Entity.h"
#include "world/Mesh.h"

#include <cstdint>

class Light;
class Material;
class MaterialSystem;
class Plane;
struct WaterConstants;
struct WaterSettings;
class RenderDevice;

// World-mesh flag bits (other entity kinds give some of these bits other
// meanings).
enum : uint32_t {
    MESH_FLAG_TRANSPARENT = 0x2,
    MESH_FLAG_MOVABLE = 0x4,
    MESH_FLAG_CENTRED = 0x80,
    MESH_FLAG_NTU = 0x400,
    MESH_FLAG_UNLIT = 0x100000,
    MESH_FLAG_TANGENTS = 0x200000,
    MESH_FLAG_NOCLIP = 0x400000,
    MESH_FLAG_TELEPORTER = 0x800000,
    MESH_FLAG_PHYSICAL = 0x1000000,
    MESH_FLAG_LIGHTMAPPED = 0x4000000,
    MESH_FLAG_WATER = 0x8000000,
    MESH_FLAG_TWOSIDED = 0x10000000,
    MESH_FLAG_ALPHATEST = 0x20000000,
    MESH_FLAG_SKY = 0x40000000,
    MESH_FLAG_RENDERINVALID = 0x80000000u,
};

const uint32_t kMeshRecordMagic = 0xDEAFBABE;

// Static level geometry: an entity of type 1 that is also a Mesh.
class WorldMesh : public Entity, public Mesh {
public:
    WorldMesh();
    // The reduced copy the breakable glass makes of its pane.
    WorldMesh(const WorldMesh& other);
    // Full copy of every part (the entity factory's clone).
    WorldMesh& operator=(const WorldMesh& other);
    ~WorldMesh() override;

    Stream& Load(Stream& stream) override;
    Stream& Save(Stream& stream) override;
    const char* GetClassName() const override { return "WorldMesh"; }
    void Tick(float seconds) override;
    void AddToFogVolumes() override;
    bool LoadEntity(Stream& stream) override;
    bool SaveEntity(Stream& stream) override;

    // One mesh record of a mesh list or mesh pack. The reader refuses (false,
    // mesh unchanged) a wrong magic, a record that runs past the stream and
    // indices past the vertices.
    bool ReadRecord(Stream& stream);
    bool WriteRecord(Stream& stream);

    void SetFlagsFromName();
    void ComputeBounds();
    void TransformToLocal();
    void ApplyScale(float factor);
    void CenterVertices(Vector3& centre);
    void FindNearestVertex(const Vector3& point, float& distance, Vector3& vertex);
    void GetRandomPoint(Vector3& out);
    void GetFirstTrianglePlane(Plane& out);
    // The first free specular slot takes the entity (nothing for an unlit
    // mesh); the World empties the slots of an entity it destroys.
    void AddSpecularLight(Entity* light);

    // Drawing (a renderer's only; the World never calls these on the
    // server). The device and material system arrive untyped through the
    // Entity slots.
    void CreateRenderData(void* device, void* materials, const char* textureDir) override;
    void ReleaseRenderData(void* device, void* materials) override;
    void Render(void* device, int passFlags) override;
    // Builds the device buffers; false (flag 0x80000000 kept) at the first
    // missing part or failed device call.
    bool Validate(RenderDevice* device);
    void ChooseShaders(const char* textureDir);
    void SetupLightPasses();
    void ApplyWarpMaterial();
    void LoadTextures(RenderDevice* device, MaterialSystem* materials, const char* textureDir);
    void ReleaseTextures(RenderDevice* device, MaterialSystem* materials);
    // Behind the scripts: each returns at once without a renderer.
    void SetupWater();
    void SetDefaultMaterial(const String& materialName);
    void SetSpecular(float power);
    void ReloadTextures();

    static WorldMesh* Clone(WorldMesh* destination, const WorldMesh* source);

    // "ntu" or "tu2"/"tu2x2", then "trans", "atest" and "2sided" by the
    // flags: the default material is "default" followed by it.
    String DefaultFamilySuffix() const;

    Vector3 VertexPosition(int i) const {
        return Vector3(vertices[i].x, vertices[i].y, vertices[i].z);
    }

    int32_t levelMeshNumber = -1;
    uint16_t mapId = 0xFFFF;
    // Index of the mesh pack's name in the World's list; -1 for none.
    int32_t packIndex = -1;
    uint8_t meshGroup = 0;
    float textureTime = 0.0f;
    Entity* specularLights[2] = {nullptr, nullptr};
    float specularPower = 8.0f;
    uint8_t warpMaterial : 1;
    uint8_t waterMaterial : 1;
    String materialName;
    Material* shadowMaterials[7] = {};
    Light* shadowLights[16] = {};
    int32_t shadowLightCount = 0;

    // The shadow lights: seven to a batched pass (one to a shadow-light pass
    // below device level 5). Nothing fills the list yet, so this draws
    // nothing in play.
    void DrawShadowLights(RenderDevice* device);
    // Binds the buffers and draws the whole index list without a material
    // (a depth pre-pass); water and teleporter meshes are skipped.
    void DrawDepthOnly(RenderDevice* device);

private:
    void ChooseDefaultFamily(MaterialSystem* ms);
    void ApplyCustomWater(MaterialSystem* ms);
    // The passes of Render.
    void DrawGroups(RenderDevice* device, Material* material);
    void BindBuffers(RenderDevice* device, bool withSecondStream);
    void WaterPass(RenderDevice* device, const WaterConstants& water);
    const WaterSettings& WorldWater() const;
    void VertexLitPass(RenderDevice* device, Material* material);
    void GlossPass(RenderDevice* device);
    void LightPass(RenderDevice* device, Light* light);
    void BatchedPointLightPass(RenderDevice* device, Light** lights, int count);
    void DrawEntityLights(RenderDevice* device);
    void ShadowLightPass(RenderDevice* device, Light* light);
    void BatchedShadowPass(RenderDevice* device, Light** lights, int count);
    // Every pass of the material over each group's index range.
    void DrawGroupRanges(RenderDevice* device, Material* material);
};
