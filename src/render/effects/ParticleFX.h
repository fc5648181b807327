#pragma once

#include "core/SaveToken.h"
#include "math/Matrix4.h"
#include "math/Quaternion.h"
#include "math/Vector3.h"
#include "world/Entity.h"

#include <cstdint>

class EmitterDefinition;
class RecordReader;
class RecordWriter;
class World;

// One emitter of a particle effect and where it sits relative to the effect.
struct EmitterSlot {
    // Owned by the particle system, borrowed while attached here.
    EmitterDefinition* instance = nullptr;
    Vector3 offset{0.0f, 0.0f, 0.0f};
    // Degrees about x, then y, then z.
    Vector3 rotation{0.0f, 0.0f, 0.0f};
    float scale = 1.0f;
    // Multiplied into the draw transform.
    Matrix4 localMatrix = Matrix4::Identity();
};

// A particle effect (entity type 3): up to 15 emitters placed relative to the
// effect, which may follow a parent entity or a joint of a parent model.
// Every tick advances the live emitters and keeps the box; once all emitters
// have finished the effect deletes itself unless it is immortal.
class ParticleFX : public Entity {
public:
    static constexpr int kSlotCount = 16;
    // The sixteenth slot is never filled.
    static constexpr int kMaxEmitters = 15;
    static constexpr uint16_t kSaveToken = kTokenParticleFX;
    static constexpr int32_t kRenderPass = 4;
    static constexpr int32_t kWarpRenderPass = 8;
    // Seconds of simulation without being drawn: after a draw, after a restart.
    static constexpr float kDrawnVisibleTime = 2.0f;
    static constexpr float kRestartVisibleTime = 5.0f;
    // Pass-flag bits: particles are drawn in this pass; a demonic pass.
    static constexpr uint32_t kPassParticles = 0x40000000;
    static constexpr uint32_t kPassDemonic = 0x4000000;

    ParticleFX();
    ~ParticleFX() override;
    ParticleFX(const ParticleFX&) = delete;
    ParticleFX& operator=(const ParticleFX&) = delete;

    // Attaches the instance to the next free slot; -1 when 15 are attached.
    // The emitter is not placed until SetupEmitter or UpdateEmitterTransforms.
    int AddEmitter(EmitterDefinition* instance);
    // Places the slot's instance from the slot's offset, angles and scale.
    void SetupEmitter(int slot);
    // Places every instance. Their previous positions keep the old place so
    // the next emission spreads along the path, unless reset is asked (or the
    // previous position was never set).
    void UpdateEmitterTransforms(bool reset);
    void Restart();
    // The joint is kept only when the parent is a Model.
    void SetParentOffset(const Vector3& offset, int joint, const Vector3& towardCamera);
    void StopEmitting(bool release);
    void RemoveEmitter(int index);
    // True with no emitters at all, or when any instance is still active.
    bool HasActiveEmitter() const;

    void CreateRenderData(void* device, void* materials, const char* textureDir) override;
    // Draws only in particle passes of the entity's demonic kind; the pass
    // flags stay in passFlags for the drawing to read.
    void Render(void* device, int passFlags) override;
    void Tick(float seconds) override;
    bool OnParentRelease() override;
    bool LoadEntity(Stream& stream) override;
    bool SaveEntity(Stream& stream) override;
    bool LoadSpawnParams(Stream& stream) override;
    bool SaveSpawnParams(Stream& stream) override;
    void SetPosition(const Vector3& p) override;
    void SetRotationQ(const Quaternion& q) override;
    void SetScale(float s) override;

    EmitterSlot slots[kSlotCount];
    int32_t emitterCount = 0;
    // Counts down each tick; simulation pauses at 0 for effects nobody sees.
    float visibilityTimer = kRestartVisibleTime;
    // Relative to the parent, or to the parent's joint.
    Vector3 parentOffset{0.0f, 0.0f, 0.0f};
    uint8_t hasRotationOffset = 0;
    Quaternion rotationOffset{1.0f, 0.0f, 0.0f, 0.0f};
    // Per-axis pull of a following effect toward the camera.
    Vector3 towardCameraOffset{0.0f, 0.0f, 0.0f};
    uint8_t emitting = 1;
    // Emitters live in the effect's own space; drawing translates them.
    uint8_t fixedTransform = 0;
    uint8_t immortal = 0;
    // The next tick that moves the effect places emitters without a path.
    uint8_t resetPreviousPositions = 0;
    // Set with render pass 8 when an emitter's material warps.
    int32_t warp = 0;
    // The flags of the Render call under way.
    uint32_t passFlags = 0;

private:
    // Reads the emitter records of a save or spawn section into the slots.
    bool ReadEmitters(RecordReader& in);
    void WriteEmitters(RecordWriter& out) const;
    // The effect's box from its active emitters (translated when fixed).
    void RebuildWorldBox();
    // Follows the parent (or its joint) and pulls toward the camera.
    void FollowParent();
};

// The factory's maker of type 3; installed by InstallParticleSystem.
Entity* MakeParticleFX(World& world, const char* fileName, const char* entityName);
