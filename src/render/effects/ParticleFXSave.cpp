// Particle effect save section, little-endian, after the creation header
// (u32 type 3, String file name, String entity name, f32 scale, u8 0):
//   u16 token 24211, the Entity section,
//   i32 flags, f32 x3 position, f32 x4 rotation x, y, z, w,
//   then the settings:
//     f32 x3 parent offset, u8 has rotation offset,
//     f32 x4 rotation offset x, y, z, w, f32 x3 toward-camera offset,
//     u8 emitting, u8 immortal, u8 fixed transform,
//   then the emitters: u32 count, per emitter (77 bytes and the name's):
//     String definition name (u32 count with the NUL, then the bytes),
//     f32 x4 instance rotation x, y, z, w, f32 x3 instance position,
//     f32 x3 instance previous position,
//     i8 active, i8 saved bit, i8 evolve, i8 immortal (0 or 1), i8 dying,
//     f32 x3 slot offset, f32 x3 slot rotation (degrees), f32 slot scale.
// The spawn-parameter record is the Entity's followed by the settings
// without the fixed-transform byte, then the emitters.
#include "render/effects/ParticleFX.h"

#include "core/SaveToken.h"
#include "render/effects/EffectHelpers.h"
#include "render/effects/EmitterDefinition.h"
#include "render/effects/ParticleSystem.h"
#include "world/RecordReader.h"
#include "world/RecordWriter.h"
#include "world/WorldRender.h"

namespace {

// The fixed part of an emitter record: a name of no text is its count alone.
constexpr int64_t kMinimumEmitterRecord = 77;

void WriteQuaternion(RecordWriter& out, const Quaternion& q)
{
    for (float value : {q.x, q.y, q.z, q.w})
        out.F32(value);
}

Quaternion ReadQuaternion(RecordReader& in)
{
    Quaternion q;
    q.x = in.F32();
    q.y = in.F32();
    q.z = in.F32();
    q.w = in.F32();
    return q;
}

// The settings shared by the save section and the spawn parameters.
struct Settings {
    Vector3 parentOffset;
    uint8_t hasRotationOffset;
    Quaternion rotationOffset;
    Vector3 towardCamera;
    uint8_t emitting;
    uint8_t immortal;
};

void WriteSettings(RecordWriter& out, const ParticleFX& fx)
{
    out.Vec3(fx.parentOffset);
    out.U8(fx.hasRotationOffset);
    WriteQuaternion(out, fx.rotationOffset);
    out.Vec3(fx.towardCameraOffset);
    out.U8(fx.emitting);
    out.U8(fx.immortal);
}

Settings ReadSettings(RecordReader& in)
{
    Settings s;
    s.parentOffset = in.Vec3();
    s.hasRotationOffset = in.U8();
    s.rotationOffset = ReadQuaternion(in);
    s.towardCamera = in.Vec3();
    s.emitting = in.U8();
    s.immortal = in.U8();
    return s;
}

void ApplySettings(ParticleFX& fx, const Settings& s)
{
    fx.parentOffset = s.parentOffset;
    fx.hasRotationOffset = s.hasRotationOffset;
    fx.rotationOffset = s.rotationOffset;
    fx.towardCameraOffset = s.towardCamera;
    fx.emitting = s.emitting;
    fx.immortal = s.immortal;
}

}  // namespace

void ParticleFX::WriteEmitters(RecordWriter& out) const
{
    out.U32(static_cast<uint32_t>(emitterCount));
    for (int i = 0; i < emitterCount; i++) {
        const EmitterSlot& slot = slots[i];
        const EmitterDefinition& e = *slot.instance;
        out.Str(e.name);
        WriteQuaternion(out, e.rotation);
        out.Vec3(e.position);
        out.Vec3(e.previousPosition);
        out.I8(e.HasFlag(EmitterDefinition::kActive) ? 1 : 0);
        out.I8(e.HasFlag(EmitterDefinition::kSaved) ? 1 : 0);
        out.I8(e.HasFlag(EmitterDefinition::kEvolve) ? 1 : 0);
        out.I8(e.immortal != 0 ? 1 : 0);
        out.I8(e.HasFlag(EmitterDefinition::kDying) ? 1 : 0);
        out.Vec3(slot.offset);
        out.Vec3(slot.rotation);
        out.F32(slot.scale);
    }
}

bool ParticleFX::ReadEmitters(RecordReader& in)
{
    // The count comes from the file: it must fit in what is left.
    const uint32_t count = in.U32();
    if (!in.Ok() || !in.Count(count, kMinimumEmitterRecord))
        return false;
    ParticleSystem* particles = GetParticleSystem(HostRenderer());
    for (uint32_t n = 0; n < count; n++) {
        String definitionName("");
        in.Str(definitionName);
        const Quaternion instanceRotation = ReadQuaternion(in);
        const Vector3 instancePosition = in.Vec3();
        const Vector3 previous = in.Vec3();
        const int8_t active = in.I8();
        const int8_t saved = in.I8();
        const int8_t evolve = in.I8();
        const int8_t instanceImmortal = in.I8();
        const int8_t dying = in.I8();
        const Vector3 offset = in.Vec3();
        const Vector3 angles = in.Vec3();
        const float slotScale = in.F32();
        if (!in.Ok())
            return false;
        // Records beyond the free slots are read to stay aligned, then dropped.
        if (emitterCount >= kMaxEmitters || !particles)
            continue;
        const int i = AddEmitter(particles->GetEmitter(definitionName.c_str(), false));
        if (i < 0)
            continue;
        EmitterDefinition& e = *slots[i].instance;
        e.rotation = instanceRotation;
        e.position = instancePosition;
        e.previousPosition = previous;
        e.SetFlag(EmitterDefinition::kActive, active != 0);
        e.SetFlag(EmitterDefinition::kSaved, saved != 0);
        e.SetFlag(EmitterDefinition::kEvolve, evolve != 0);
        e.immortal = instanceImmortal;
        e.SetFlag(EmitterDefinition::kDying, dying != 0);
        slots[i].offset = offset;
        slots[i].rotation = angles;
        slots[i].scale = slotScale;
    }
    return true;
}

bool ParticleFX::SaveEntity(Stream& stream)
{
    RecordWriter out(stream);
    out.U32(ENTITY_PARTICLEFX);
    out.Str(fileName);
    out.Str(name);
    out.F32(scale);
    out.I8(0);
    if (!out.U16(kSaveToken))
        return false;
    if (!Entity::SaveEntity(stream))
        return false;
    out.I32(static_cast<int32_t>(flags));
    out.Vec3(position);
    WriteQuaternion(out, rotation);
    WriteSettings(out, *this);
    out.U8(fixedTransform);
    WriteEmitters(out);
    return out.Ok();
}

bool ParticleFX::LoadEntity(Stream& stream)
{
    if (!CheckToken(stream, kSaveToken, kTokenFailParticleFX))
        return false;
    if (!Entity::LoadEntity(stream))
        return false;
    RecordReader in(stream);
    const uint32_t savedFlags = in.U32();
    const Vector3 p = in.Vec3();
    const Quaternion q = ReadQuaternion(in);
    const Settings settings = ReadSettings(in);
    const uint8_t fixed = in.U8();
    if (!in.Ok())
        return false;
    flags = savedFlags;
    position = p;
    rotation = q;
    ApplySettings(*this, settings);
    fixedTransform = fixed;
    if (!ReadEmitters(in))
        return false;
    UpdateEmitterTransforms(false);
    return true;
}

bool ParticleFX::SaveSpawnParams(Stream& stream)
{
    if (!Entity::SaveSpawnParams(stream))
        return false;
    RecordWriter out(stream);
    WriteSettings(out, *this);
    WriteEmitters(out);
    return out.Ok();
}

bool ParticleFX::LoadSpawnParams(Stream& stream)
{
    if (!Entity::LoadSpawnParams(stream))
        return false;
    RecordReader in(stream);
    const Settings settings = ReadSettings(in);
    if (!in.Ok())
        return false;
    ApplySettings(*this, settings);
    if (!ReadEmitters(in))
        return false;
    UpdateEmitterTransforms(false);
    return true;
}
