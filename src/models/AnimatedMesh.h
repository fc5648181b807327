#pragma once

#include "core/Array.h"
#include "core/Object.h"
#include "core/String.h"
#include "math/AABB.h"
#include "models/Skeleton.h"
#include "models/SkinnedSubMesh.h"

#include <cstdint>

class Animation;
class Material;
class Model;
class Texture;
class Stream;

// The shared, read-only geometry of a skinned model: skeleton, skinned
// sub-meshes, the animations loaded for it and its box. Many Models show one
// mesh; each keeps its own pose.
class AnimatedMesh : public Object {
public:
    // The highest slot LoadAnim fills: a slot number from a script or a save
    // stream must not grow the list without bound.
    static constexpr int kMaxAnimSlot = 65535;

    AnimatedMesh() = default;
    AnimatedMesh(const AnimatedMesh&) = delete;
    AnimatedMesh& operator=(const AnimatedMesh&) = delete;
    ~AnimatedMesh() override;

    static Object* CreateInstance();

    // Model files come from outside: a count, a name or a bone index that
    // does not fit the bytes that remain or the bone count, or child counts
    // that do not cover the bones, stop the load and mark the mesh broken.
    Stream& Load(Stream& stream) override;
    Stream& Save(Stream& stream) override;
    const char* GetClassName() const override { return "AnimatedMesh"; }
    bool IsBroken() const { return broken; }

    // Drawing; every one returns at once without a renderer (the server).
    // Skins on the processor into the vertex streams, one matrix per bone.
    virtual void SkinVertices(const Array<Matrix4>& skinMatrices);
    virtual void SkinTangents(const Array<Matrix4>& skinMatrices);
    // The unskinned pose for a Model that does not animate.
    virtual void SetBindPose(Model* model);
    // Chooses materials and textures and makes the device streams.
    virtual void CreateBuffers();
    // Gives back streams and textures; CreateBuffers may run again after it.
    virtual void ReleaseBuffers();
    // Sends a render pass of a Model to the pass operation below it serves.
    virtual void Draw(Model* model, uint32_t passFlags);
    // The main pass.
    virtual void Render(Model* model, uint32_t passFlags);
    virtual void RenderVolumePass(Model* model) { (void)model; }
    virtual void RenderShadowMapPass(Model* model) { (void)model; }
    virtual void RenderGhostPass(Model* model) { (void)model; }
    virtual void RenderFresnelPass(Model* model) { (void)model; }
    virtual void RenderWarpPass(Model* model) { (void)model; }

    // "Models/<mesh name>/<texture name>" through the material system; null
    // without a renderer.
    Texture* LoadTexture(const String& textureName, uint32_t flagA, uint32_t flagB);

    // Scales the geometry, builds the bind matrices and adds "$ragdoll".
    void Init(float newScale, const char* newName);
    // The index of the named animation, loaded from its file when missing;
    // -1 when the file is missing or broken.
    int LoadAnim(const String& animName, uint8_t loopFlag, int slot);
    int FindAnim(const String& animName) const;
    SkinnedSubMesh* FindSubMesh(const String& subName);

    int SubMeshCount() const { return subMeshes.Count(); }
    SkinnedSubMesh& GetSubMesh(int i) { return subMeshes[i]; }
    int BoneCount() const { return skeleton.bones.Count(); }
    const Bone& GetBone(int i) const { return skeleton.bones[i]; }
    int AnimCount() const { return animations.Count(); }
    // Null for a null entry or an index outside the list.
    Animation* GetAnim(int i) const;

    String meshName;
    AABB bounds;
    float scale = 0.0f;
    int32_t warpSlots[4] = {-1, -1, -1, -1};
    Material* warpMaterials[4] = {};
    Material* warpFakeMaterials[4] = {};
    Array<SkinnedSubMesh> subMeshes;
    Skeleton skeleton;
    Array<Animation*> animations;
    int32_t renderPass = 1;
    uint8_t perPixelAllowed = 1;
    // Whether the mesh's device buffers carry normal maps (MDL.EnableNormalMaps).
    uint8_t normalMaps = 0;

private:
    bool broken = false;
};
