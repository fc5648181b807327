#pragma once

#include "core/Array.h"
#include "math/Matrix4.h"
#include "math/Quaternion.h"
#include "math/Vector3.h"
#include "render/effects/ParticleQuadWriter.h"

#include <cstdint>

class EmitterDefinition;
class MaterialSystem;
class ParticleSystem;
class RenderDevice;
class RenderState;
class Renderer;
class TextureTransformState;
struct Camera;
struct FogParams;

// What every emitter of one particle pass is drawn with: the pass word, the
// particle system whose ring and index buffer take the quads, and the
// camera axes, position and colour scale the quads are built from.
struct ParticleDrawContext {
    uint32_t passFlags = 0;
    ParticleSystem* system = nullptr;
    ParticleQuadContext quads;
};

// The context of a pass: the camera's axes for the pass word, its position,
// and the colour scale from the Renderer's options and the World's bloom.
ParticleDrawContext MakeParticleDrawContext(ParticleSystem& system, const Renderer& renderer, uint32_t passFlags);

// One emitter's live particles as indexed quads, in batches of at most
// 5,000 quads; returns the number of draws.
int DrawParticleQuads(const ParticleDrawContext& context, const EmitterDefinition& emitter);

// One emitter's live particles each as its own strip, so that each can show
// its frame of an animated texture: the frame is selected on stage 0 only
// when its handle differs from current, which follows along.
void DrawAnimatedParticleQuads(const ParticleDrawContext& context, const EmitterDefinition& emitter,
                               const uint32_t* frameHandles, int frameCount, uint32_t& current);

// An emitter as a particle effect holds it: the instance and the slot's
// local matrix.
struct ParticleEmitterSlot {
    EmitterDefinition* instance = nullptr;
    Matrix4 localMatrix = Matrix4::Identity();
};

// What drawing reads of a particle effect.
struct ParticleEffectView {
    Array<ParticleEmitterSlot> slots;
    // Emitters live in the effect's own space: drawn translated by position.
    bool fixedTransform = false;
    Vector3 position{0.0f, 0.0f, 0.0f};
};

// An instance is drawn when it is active and has live particles.
bool IsDrawnEmitter(const EmitterDefinition* instance);
// The effect's transform: the translation by its position with fixed
// transform, otherwise the identity.
Matrix4 ParticleEffectTransform(const ParticleEffectView& effect);

// Draws the effect's emitters between BeginRender and EndRender: the shared
// render state, then each drawn emitter through its material's passes or
// the plain path with its texture (animated or not).
void DrawParticleEmitters(Renderer& renderer, ParticleSystem& system, const ParticleEffectView& effect,
                          uint32_t passFlags);

// Each drawn emitter of the effect in slot order: the base state with its
// depth test and blend, then its material's passes with the slot matrix
// times the effect transform, or the plain path with the effect transform
// (the slot's full matrix with plainWithSlotMatrix).
void DrawEffectEmitters(const ParticleDrawContext& context, const Camera* camera, const ParticleEffectView& effect,
                        const RenderState& base, bool plainWithSlotMatrix);

// Draws one emitter's particles with its texture: one indexed batch when
// the texture has no frames, otherwise one strip per particle.
void DrawParticleInstance(const ParticleDrawContext& context, const EmitterDefinition& instance);

// The material path: the transposed m times the camera's view-projection
// into vertex-program registers 0 to 3, then the emitter drawn once per
// material pass with its warp texture as the warp map.
void DrawEmitterThroughMaterial(const ParticleDrawContext& context, const EmitterDefinition& instance,
                                const Matrix4& m, const Camera* camera);
// The plain path: the world transform, the default programs, stage 1 off,
// then the emitter.
void DrawEmitterPlain(const ParticleDrawContext& context, const EmitterDefinition& instance, const Matrix4& world);

// The render state of one emitter: the pass's state with the instance's
// depth test and blend mode.
RenderState EmitterRenderState(const RenderState& base, const EmitterDefinition& instance);

// Shared by every particle drawing: the material system's default vertex
// program for effect vertices and no fragment program; the World's fog
// (null without a World); stage 1 switched off; the two stage records of a
// particle pass (stage 0 modulates texture by vertex colour and alpha,
// bilinear; stage 1 off).
void SelectDefaultPrograms(RenderDevice& device, const MaterialSystem* materials);
const FogParams* WorldFog();
TextureTransformState DisabledStageOne();
void SetParticleStages(RenderDevice& device);

// A textured square drawn in front of the scene.
struct ParticleSprite {
    Vector3 position{0.0f, 0.0f, 0.0f};
    uint32_t colour = 0xFFFFFFFF;  // ARGB
    float size = 1.0f;
    float rotation = 0.0f;  // radians, about the line of sight
    Quaternion orientation{1.0f, 0.0f, 0.0f, 0.0f};
    int32_t blendMode = 0;
    uint32_t texture = 0xFFFFFFFF;
};

// A textured strip through a list of points. Modes 0 to 2 widen it across
// the line of sight, along the camera's right axis or along its up axis;
// modes 10 to 12 do the same with texture u alternating 0, 1 per point.
struct ParticleBeam {
    Array<Vector3> points;
    float width = 1.0f;
    uint32_t colour = 0xFFFFFFFF;  // ARGB
    int32_t mode = 0;
    int32_t blendMode = 0;
    uint32_t texture = 0xFFFFFFFF;
};
