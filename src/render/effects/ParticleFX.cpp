/*
 * Implements a particle-effect entity that holds up to 15 borrowed emitter instances in slots and
 * places them from the effect's position, rotation and scale. AddEmitter attaches an instance, and
 * SetupEmitter and UpdateEmitterTransforms place it; every setter of position, rotation or scale
 * places the instances again. Each Tick may follow a parent or a model joint, re-places the
 * emitters if the effect moved, advances the active emitters and rebuilds the world box. Once no
 * emitter is active, the effect asks the world to delete it unless it is immortal. Render forwards
 * only matching particle passes to DrawParticleEffect, and the destructor deactivates and detaches
 * every instance.
 */
#include "render/effects/ParticleFX.h"

#include "math/AABB.h"
#include "math/TransformCoord.h"
#include "models/Model.h"
#include "physics/objects/PhysicsObject.h"
#include "render/Renderer.h"
#include "render/device/RenderDevice.h"
#include "render/effects/EffectHelpers.h"
#include "render/effects/EmitterDefinition.h"
#include "render/effects/ParticleRenderers.h"
#include "render/materials/Material.h"
#include "render/materials/MaterialSystem.h"
#include "world/Camera.h"
#include "world/World.h"
#include "world/WorldRender.h"

#include <cmath>

namespace {

constexpr float kDegreesToRadians = 0.017453292f;
// Warping materials need at least this hardware class to be drawn.
constexpr int32_t kWarpHardwareClass = 5;

// Rx * Ry * Rz for row vectors: a point turns about x first, then y, then z.
Matrix4 SlotRotation(const Vector3& degrees)
{
    const float x = degrees.x * kDegreesToRadians;
    const float y = degrees.y * kDegreesToRadians;
    const float z = degrees.z * kDegreesToRadians;
    const Matrix4 rx(Vector4(1, 0, 0, 0), Vector4(0, std::cos(x), -std::sin(x), 0),
                     Vector4(0, std::sin(x), std::cos(x), 0), Vector4(0, 0, 0, 1));
    const Matrix4 ry(Vector4(std::cos(y), 0, std::sin(y), 0), Vector4(0, 1, 0, 0),
                     Vector4(-std::sin(y), 0, std::cos(y), 0), Vector4(0, 0, 0, 1));
    const Matrix4 rz(Vector4(std::cos(z), -std::sin(z), 0, 0), Vector4(std::sin(z), std::cos(z), 0, 0),
                     Vector4(0, 0, 1, 0), Vector4(0, 0, 0, 1));
    // With angles (0, 0, 90), rx and ry are identity and rz maps the row vector (1, 0, 0) to (0,
    // -1, 0).
    return rx * ry * rz;
}

Quaternion RigidRotation(const Matrix4& m, Matrix4& rigid)
{
    // rigid receives SetRigid's form of m and the quaternion is built from it; the caller reuses
    // rigid afterwards.
    rigid.SetRigid(m);
    return Quaternion(rigid);
}

}  // namespace

ParticleFX::ParticleFX() : Entity(ENTITY_PARTICLEFX)
{
    // The effect starts in render pass 4 with no joint; AddEmitter may later switch it to the warp
    // pass.
    renderPass = kRenderPass;
    jointIndex = -1;
    matrix = Matrix4::Identity();
}

ParticleFX::~ParticleFX()
{
    // Restart runs first, so each instance is restarted while it is still attached.
    Restart();
    // The instances go back to the particle system for another effect.
    for (int i = 0; i < emitterCount; i++) {
        slots[i].instance->SetFlag(EmitterDefinition::kActive, false);
        slots[i].instance->owner = nullptr;
    }
}

int ParticleFX::AddEmitter(EmitterDefinition* instance)
{
    // A null instance or a full table returns -1 and changes nothing.
    if (!instance || emitterCount >= kMaxEmitters)
        return -1;
    const int i = emitterCount++;
    EmitterSlot& slot = slots[i];
    slot.instance = instance;
    instance->owner = this;
    slot.localMatrix = Matrix4::Identity();
    slot.offset = Vector3(0.0f, 0.0f, 0.0f);
    slot.rotation = Vector3(0.0f, 0.0f, 0.0f);
    slot.scale = scale;
    // A single warping material moves the whole effect to pass 8 and sets warp. Below hardware
    // class 5, drawing of the effect is switched off.
    if (instance->material && (instance->material->flags & Material::kWarp)) {
        warp = 1;
        renderPass = kWarpRenderPass;
        RenderDevice* device = HostRenderDevice();
        if (device && device->hwClass < kWarpHardwareClass)
            EnableDraw(false);
    }
    // Only a positive squared kill distance overrides the current one; the last emitter that has
    // one wins.
    if (instance->killDistanceSquared > 0.0f)
        killDistance = instance->killDistanceSquared;
    return i;
}

void ParticleFX::SetupEmitter(int index)
{
    if (index < 0 || index >= emitterCount)
        return;
    EmitterSlot& slot = slots[index];
    EmitterDefinition& e = *slot.instance;
    const Quaternion turn(SlotRotation(slot.rotation));
    // The offset follows the owner's scale but not its rotation.
    const ParticleFX* owner = static_cast<const ParticleFX*>(e.owner);
    if (!owner) {
        e.rotation = turn;
        e.position = slot.offset;
    } else {
        e.rotation = owner->rotation * turn;
        // An effect at (10, 0, 0) with scale 2 and slot offset (1, 0, 0) puts the emitter at (12,
        // 0, 0). With fixedTransform it stays at (1, 0, 0), because drawing adds the translation.
        e.position = owner->fixedTransform ? slot.offset : owner->position + slot.offset * owner->scale;
    }
    // With localMatrix reset to identity, the instance's own position and rotation carry all of
    // its placement.
    slot.localMatrix = Matrix4::Identity();
    e.SetScale(owner ? slot.scale * owner->scale : slot.scale);
}

void ParticleFX::UpdateEmitterTransforms(bool reset)
{
    for (int i = 0; i < emitterCount; i++) {
        EmitterDefinition& e = *slots[i].instance;
        e.previousPosition = e.position;
        SetupEmitter(i);
        // A zero previous position counts as never set: an instance that was at the origin gets
        // its new position as its previous one, so no path from the origin is emitted.
        if (reset || e.previousPosition == Vector3(0.0f, 0.0f, 0.0f))
            e.previousPosition = e.position;
    }
}

void ParticleFX::Restart()
{
    // Emitters are placed before they restart so that they restart at the current spot. The box
    // restarts as a radius-1 box, and the timer grants 5 seconds of simulation before the effect
    // must be drawn.
    UpdateEmitterTransforms(false);
    for (int i = 0; i < emitterCount; i++)
        slots[i].instance->Restart();
    emitting = 1;
    localBox.Reset();
    AddRadius(localBox, 1.0f);
    visibilityTimer = kRestartVisibleTime;
}

void ParticleFX::SetParentOffset(const Vector3& offset, int joint, const Vector3& towardCamera)
{
    parentOffset = offset;
    towardCameraOffset = towardCamera;
    if (parent && parent->AsModel())
        jointIndex = static_cast<int8_t>(joint);
}

void ParticleFX::StopEmitting(bool release)
{
    for (int i = 0; i < emitterCount; i++)
        slots[i].instance->Stop(release);
    emitting = 0;
}

void ParticleFX::RemoveEmitter(int index)
{
    if (index < 0 || index >= emitterCount)
        return;
    slots[index].instance->SetFlag(EmitterDefinition::kActive, false);
    slots[index].instance->owner = nullptr;
    // Later slots shift down so that the filled slots stay in the first emitterCount places that
    // every loop walks; the freed last slot is reset to defaults.
    for (int i = index; i + 1 < emitterCount; i++)
        slots[i] = slots[i + 1];
    emitterCount--;
    slots[emitterCount] = EmitterSlot();
}

bool ParticleFX::HasActiveEmitter() const
{
    // An effect with no emitters counts as active, so Tick never deletes an empty effect.
    if (emitterCount == 0)
        return true;
    for (int i = 0; i < emitterCount; i++)
        if (slots[i].instance->HasFlag(EmitterDefinition::kActive))
            return true;
    return false;
}

bool ParticleFX::OnParentRelease()
{
    // When the only emitter is immortal this returns true and changes nothing; otherwise the
    // emitters are stopped without release and false is returned.
    if (emitterCount == 1 && slots[0].instance->immortal != 0)
        return true;
    StopEmitting(false);
    return false;
}

void ParticleFX::CreateRenderData(void* /*device*/, void* materials, const char* /*textureDir*/)
{
    auto* materialSystem = static_cast<MaterialSystem*>(materials);
    if (!materialSystem)
        return;
    for (int i = 0; i < emitterCount; i++) {
        EmitterDefinition& e = *slots[i].instance;
        // Each instance's texture is loaded from Particles/ plus its texture name; the device and
        // textureDir arguments are not used.
        e.texture = materialSystem->LoadTexture(String("Particles/") + e.textureName, 0, 0);
    }
}

void ParticleFX::Render(void* /*device*/, int flags)
{
    const uint32_t pass = static_cast<uint32_t>(flags);
    // The pass must have the particle bit, and its demonic bit must match the entity's demonic
    // value. A demonic entity therefore draws only in passes that carry both bits.
    if (!(pass & kPassParticles) || ((pass & kPassDemonic) != 0) != (demonic != 0))
        return;
    // Being asked to draw resets the timer to 2 seconds, even if no renderer is found afterwards.
    visibilityTimer = kDrawnVisibleTime;
    Renderer* renderer = HostRenderer();
    if (!renderer)
        return;
    passFlags = pass;
    DrawParticleEffect(*this, *renderer);
}

void ParticleFX::RebuildWorldBox()
{
    worldBox.Reset();
    for (int i = 0; i < emitterCount; i++)
        if (slots[i].instance->HasFlag(EmitterDefinition::kActive))
            worldBox.Merge(slots[i].instance->bounds);
    if (fixedTransform)
        worldBox = AABB(worldBox, Matrix4::MakeTranslation(position));
}

void ParticleFX::FollowParent()
{
    // A joint is used only when jointIndex is set, which SetParentOffset does only for a Model
    // parent.
    Model* model = jointIndex >= 0 ? parent->AsModel() : nullptr;
    Matrix4 rigid;
    if (model) {
        const Matrix4 joint = model->GetJointMatrix(jointIndex);
        position = TransformCoord(joint, parentOffset);
        const Quaternion jointRotation = RigidRotation(joint, rigid);
        // With a joint, the rotation offset is applied on top of the joint's rotation; without an
        // offset, the parent's rotation is taken as it is.
        rotation = hasRotationOffset ? rotationOffset * jointRotation : parent->GetRotation();
    } else {
        const Quaternion parentRotation = RigidRotation(parent->matrix, rigid);
        if (hasRotationOffset)
            rotation = rotationOffset * parentRotation;
        // The offset is turned by the parent's rigid matrix, and then the parent's translation is
        // added.
        position = TransformCoord(rigid, parentOffset) + parent->matrix.GetTranslation();
    }
    const Camera* camera = RendererCamera(HostRenderer());
    // A zero toward-camera offset skips the pull. An effect 10 units along +z from the camera with
    // offset (1, 1, 1) moves 1 unit toward it.
    if (camera && !(towardCameraOffset == Vector3(0.0f, 0.0f, 0.0f))) {
        const Vector3 d = (position - camera->GetPosition()).Normalized();
        position = position - Vector3(d.x * towardCameraOffset.x, d.y * towardCameraOffset.y,
                                      d.z * towardCameraOffset.z);
    }
}

void ParticleFX::Tick(float seconds)
{
    if (flags & ENTITY_FLAG_NODRAW)
        return;
    // While the timer runs, the effect simulates normally. After it expires, an effect that is not
    // following a parent pauses only if every emitter has the evolve flag; with no emitters that
    // holds trivially.
    if (visibilityTimer > 0.0f) {
        visibilityTimer -= seconds;
    } else if (!(parent && followParent)) {
        bool allEvolve = true;
        for (int i = 0; i < emitterCount; i++)
            allEvolve = allEvolve && slots[i].instance->HasFlag(EmitterDefinition::kEvolve);
        // Nobody has seen it for a while: keep only its box.
        if (allEvolve) {
            RebuildWorldBox();
            return;
        }
    }
    // With no active emitter, the world deletes the effect later unless it is immortal; without a
    // world the effect just stops ticking its emitters.
    if (!HasActiveEmitter()) {
        if (world && !immortal)
            world->DeleteEntityDelayed(this);
        return;
    }
    const Vector3 before = position;
    if (parent && followParent)
        FollowParent();
    if (physicsObject)
        position = physicsObject->GetPosition();
    // Emitters are re-placed only when following or physics actually moved the effect;
    // resetPreviousPositions applies to the first such move only.
    if (!(position == before)) {
        UpdateEmitterTransforms(resetPreviousPositions != 0);
        resetPreviousPositions = 0;
        UpdateTransform(false);
    }
    localBox.Reset();
    worldBox.Reset();
    for (int i = 0; i < emitterCount; i++) {
        EmitterDefinition& e = *slots[i].instance;
        if (!e.HasFlag(EmitterDefinition::kActive))
            continue;
        e.Update(seconds);
        // worldBox gathers the bounds of the active emitters after their update.
        worldBox.Merge(e.bounds);
    }
    if (fixedTransform)
        worldBox = AABB(worldBox, Matrix4::MakeTranslation(position));
    if (world)
        world->UpdateEntityZones(this);
}

void ParticleFX::SetPosition(const Vector3& p)
{
    // Each setter re-places the emitters without resetting their paths, so a jump spreads the next
    // emission along the way.
    Entity::SetPosition(p);
    UpdateEmitterTransforms(false);
}

void ParticleFX::SetRotationQ(const Quaternion& q)
{
    Entity::SetRotationQ(q);
    UpdateEmitterTransforms(false);
}

void ParticleFX::SetScale(float s)
{
    Entity::SetScale(s);
    UpdateEmitterTransforms(false);
}

Entity* MakeParticleFX(World& /*world*/, const char* fileName, const char* entityName)
{
    auto* effect = new ParticleFX();
    // Null names become empty strings; the world argument is not used.
    effect->fileName = String(fileName ? fileName : "");
    effect->name = String(entityName ? entityName : "");
    return effect;
}
