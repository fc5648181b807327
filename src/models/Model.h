#pragma once

#include "core/Array.h"
#include "core/String.h"
#include "math/AABB.h"
#include "math/Matrix4.h"
#include "math/Quaternion.h"
#include "math/Vector3.h"
#include "models/AnimationMixer.h"
#include "world/Entity.h"

#include <cstdint>

class AnimatedMesh;
class Animation;
class Material;
class MeshManager;
class RagdollHolder;
class Texture;

// Per bone: the matrix the ragdoll reads and writes, whether the bone carries
// a rigid body, and the box (in the bone's space) of the skin that body moves.
struct RagdollJoint {
    Matrix4 matrix;
    uint8_t hasBody = 0;
    AABB box;
};

struct JointRotationOverride {
    int32_t bone;
    Quaternion rotation;
};

struct SubMeshTextureSlot {
    Texture* base = nullptr;
    Texture* add = nullptr;
};

// How one sub-mesh of the mesh looks on this Model.
struct SubMeshState {
    uint8_t visible = 1;
    Material* material = nullptr;
    Texture* texture = nullptr;
    Array<SubMeshTextureSlot> textureSlots;
};

// Ripple parameters for the renderer.
struct WaterImpact {
    Vector3 position;
    float params[4];
    float elapsed;
};

// The entity (type 4) that shows an animated skinned mesh: players and gibs.
// It shares its mesh with every Model of the same model file and scale and
// keeps its own pose.
class Model : public Entity {
public:
    Model();
    ~Model() override;

    // Entity slots.
    void ReleaseRenderData(void* device, void* materials) override;
    void Render(void* device, int passFlags) override;
    void Tick(float dt) override;
    void AddToFogVolumes() override;
    bool LoadEntity(Stream& stream) override;
    bool SaveEntity(Stream& stream) override;
    bool LoadState(Stream& stream) override;
    bool SaveState(Stream& stream) override;
    bool LoadSpawnParams(Stream& stream) override;
    bool SaveSpawnParams(Stream& stream) override;
    // A Model keeps the scale its mesh was loaded with.
    void SetScale(float s) override { (void)s; }
    void UpdateTransform(bool updateWorld) override;
    Vector3 GetCenter() override { return pivot; }

    // Mesh and skeleton.
    bool SetMesh(const char* meshName, float meshScale, MeshManager* manager);
    // Recomputes the joint matrices at most once per World frame; false when
    // they were already up to date.
    bool UpdateSkeleton(Array<Matrix4>& out, Matrix4 root);
    Matrix4 GetJointMatrix(int joint);
    int GetJointIndex(const char* jointName) const;
    String GetJointName(int joint) const;
    void CopyPoseTo(Model* other);

    // Animation control; indices are into the mesh's animation list.
    int LoadAnim(const char* animName, uint8_t loopFlag, int slot);
    int SetAnim(int index, uint8_t loopFlag, float timeScale, float blendTime, uint8_t wait);
    float GetAnimTime(int index);
    void SetAnimTime(int index, float time);
    float GetAnimTimeScale(int index);
    void SetAnimTimeScale(int index, float timeScale);
    float GetAnimLength(int index);
    bool SetAnimMovementCurve(int index, const String& trackName, uint32_t flags);
    Vector3 GetAnimMovement(int index, float dt);
    void ApplyJointRotation(int bone, float a, float b, float c);
    const JointRotationOverride* FindJointOverride(int bone) const;

    // Ragdoll.
    void EnableRagdoll(uint8_t on, int argument);
    bool IsRagdoll() const { return ragdollActive != 0; }
    void RecreateRagdollIfNone();
    // Deletes the ragdoll holder (the script's "RemoveRagdoll").
    void RemoveRagdoll();
    void BuildJointBounds();
    void UpdateBoundsFromJoints();

    // Presentation state.
    void SetMeshVisibility(const String& subName, uint8_t visible);
    void SetMeshLighting(const String& subName, uint8_t lit, const Vector3& colour);
    void SetMaterialSpecular(const String& subName, const Vector3& colour, float power);
    void SetMaterialRefractFresnel(const String& subName, float a, float b, const Vector3& c1, const Vector3& c2);
    void ResetMaterialSpecular();
    void SetBlendAlpha(float alpha) { blendAlpha = alpha; }
    void SetMaterial(const String& materialName);
    void SetTexture(const String& textureName, const String& file);
    void CreateShadowMap(uint8_t enable);
    void SetWaterImpact(int index, const Vector3& where, float p1, float p2, float p3, float p4);
    void UpdateWaterImpact(int index, const Vector3& where, float p1, float p2, float p3, float p4);
    void DrawSkeleton(void* device);
    // The projection of the Model's shadow map from its light (drawing only).
    void UpdateShadowMatrix();
    void DrawJointNames() {}

    float timeSinceDrawn = 0.0f;
    int32_t skeletonFrame = -1;
    int32_t ragdollPoseFrame = -1;
    AnimatedMesh* mesh = nullptr;
    Array<RagdollJoint> ragdollJoints;
    Vector3 pivot{0.0f, 0.0f, 0.0f};
    int32_t rootJoint = -1;
    Vector3 lightColour{1.0f, 1.0f, 1.0f};
    uint8_t shadowEnabled = 0;
    Texture* shadowTarget = nullptr;
    Texture* sharedShadowTarget = nullptr;
    int32_t shadowFrame = 0;
    Entity* shadowEntity = nullptr;
    Matrix4 shadowMatrix = Matrix4::Identity();
    float blendAlpha = 1.0f;
    WaterImpact waterImpacts[4];
    Array<Matrix4> skinMatrices;
    Array<Matrix4> jointMatrices;
    Array<SubMeshState> subMeshStates;
    AnimationMixer mixer;
    uint8_t ragdollActive = 0;
    RagdollHolder* ragdollHolder = nullptr;
    String materialName;
    Array<JointRotationOverride> jointOverrides;

private:
    // The mesh's animation at an index; null outside the list.
    Animation* AnimAt(int index) const;
    // The animation list block and channel block of the save records.
    void WriteAnimations(Stream& stream);
    // Fills listed with the index in this mesh's list of every saved index
    // (-1 for a null entry or an animation that did not load).
    bool ReadAnimations(Stream& stream, Array<int>& listed);
    void WriteChannels(Stream& stream);
    bool ReadChannels(Stream& stream, const Array<int>& listed);
    bool ReadVisibility(Stream& stream);
    // Hands the joints to the ragdoll at most once per frame of w.
    void PoseRagdollOnce(World* w);

    bool inSkeletonUpdate = false;
};
