/*
 * Writes and reads a Model in three forms: the full entity record, the shorter state record and
 * the spawn parameters. Entity and state records share a tail in a fixed order: one visibility
 * byte per sub-mesh, the animation list, then the mixer channels, which name animations by list
 * index. Reading builds a map from each saved index to this mesh's index, so channels resolve even
 * when the two lists are ordered differently. Physics and ragdoll sections go through global
 * hooks. Each Load must read exactly what its Save wrote, field for field and in the same order.
 */
#include "core/SaveToken.h"
#include "core/Stream.h"
#include "core/StreamValue.h"
#include "fs/MemFile.h"
#include "models/AnimatedMesh.h"
#include "models/Animation.h"
#include "models/Model.h"
#include "models/RagdollHooks.h"
#include "world/PhysicsHooks.h"
#include "world/RecordReader.h"
#include "world/RecordWriter.h"

namespace {

// The channel block refers to animations by one byte; 255 stands for an
// animation that is not in the list (or cannot be named by a byte).
const int kNoAnimation = 255;
// One index byte plus the channel's own stream bytes. It is used both to check a channel count and
// to size the state record.
const int kChannelRecordBytes = 1 + AnimationChannel::kStreamBytes;
// Sixteen floats of four bytes each.
const int kMatrixBytes = 64;

} // namespace

void Model::WriteAnimations(Stream& stream)
{
    RecordWriter out(stream);
    const int count = mesh ? mesh->AnimCount() : 0;
    out.U32(static_cast<uint32_t>(count));
    // Index 0 is only counted, never written. Each later entry is a present byte, followed for a
    // present animation by its name, loop flag and movement-curve flags.
    for (int i = 1; i < count; i++) {
        Animation* a = mesh->GetAnim(i);
        out.U8(a ? 1 : 0);
        if (a) {
            out.Str(a->name);
            out.U8(a->loop);
            out.I32(static_cast<int32_t>(a->GetMovementCurveFlags()));
        }
    }
}

bool Model::ReadAnimations(Stream& stream, Array<int>& listed)
{
    uint32_t count;
    {
        RecordReader in(stream);
        count = in.U32();
        // Every entry after index 0 takes at least its present byte.
        if (!in.Ok() || (count > 1 && !in.Count(count - 1, 1)))
            return false;
    }
    // Where each saved index lives in this mesh's list: LoadAnim keeps an
    // animation the mesh already has where it is, so the saved index and
    // ours can differ. Index 0 is always "$ragdoll".
    listed.Reset(0);
    // listed[0] maps to 0, so channels on animation 0 still resolve after loading.
    listed.Push(0);
    for (uint32_t i = 1; i < count; i++) {
        RecordReader in(stream);
        // An absent entry pushes -1, keeping listed aligned with the saved indices.
        if (!in.U8()) {
            if (!in.Ok())
                return false;
            listed.Push(-1);
            continue;
        }
        String animName;
        in.Str(animName);
        const uint8_t loopFlag = in.U8();
        const uint32_t flags = static_cast<uint32_t>(in.I32());
        if (!in.Ok())
            return false;
        // LoadAnim gets the saved index as its slot, and listed stores what it returns. For
        // example, saved entry 3 naming an animation the mesh already holds at 5 stores 5 at
        // listed[3].
        const int index = LoadAnim(animName.c_str(), loopFlag, static_cast<int>(i));
        listed.Push(index);
        // Curve flags are applied again only to a loaded animation that had nonzero flags.
        if (index >= 0 && flags != 0)
            SetAnimMovementCurve(index, String("ROOOT"), flags);
    }
    return true;
}

void Model::WriteChannels(Stream& stream)
{
    RecordWriter out(stream);
    out.U32(static_cast<uint32_t>(mixer.Count()));
    for (int c = 0; c < mixer.Count(); c++) {
        int index = kNoAnimation;
        // Linear search for the channel's animation. No index from 255 up is ever written, because
        // 255 marks "none".
        for (int i = 0; mesh && i < mesh->AnimCount() && i < kNoAnimation; i++) {
            if (mesh->GetAnim(i) == mixer[c].animation) {
                index = i;
                break;
            }
        }
        out.U8(static_cast<uint8_t>(index));
        // The channel's own bytes follow its index byte.
        mixer[c].Write(stream);
    }
}

bool Model::ReadChannels(Stream& stream, const Array<int>& listed)
{
    uint32_t count;
    {
        RecordReader in(stream);
        count = in.U32();
        // A rejected count returns before the mixer is reset, leaving the current channels in
        // place.
        if (!in.Ok() || !in.Count(count, kChannelRecordBytes))
            return false;
    }
    // From here on, a failure leaves the mixer partly rebuilt.
    mixer.Reset(0);
    for (uint32_t c = 0; c < count; c++) {
        uint8_t index;
        {
            RecordReader in(stream);
            index = in.U8();
            if (!in.Ok())
                return false;
        }
        AnimationChannel channel;
        if (!channel.Read(stream))
            return false;
        // A channel whose animation the saved list does not hold (255, past
        // the list, a null entry or a file that would not load) is dropped,
        // never followed.
        Animation* a = nullptr;
        // The saved byte is mapped through listed; for example, byte 3 with listed[3] == 5
        // attaches this mesh's animation 5.
        if (mesh && index != kNoAnimation && index < listed.Count())
            a = mesh->GetAnim(listed[index]);
        if (!a)
            continue;
        channel.animation = a;
        mixer.Push(channel);
    }
    return true;
}

bool Model::ReadVisibility(Stream& stream)
{
    RecordReader in(stream);
    // One byte per sub-mesh of the mesh. Bytes beyond subMeshStates are read and dropped, so the
    // stream still advances by the mesh's count.
    const int count = mesh ? mesh->SubMeshCount() : 0;
    for (int s = 0; s < count; s++) {
        const uint8_t visible = in.U8();
        if (!in.Ok())
            return false;
        if (s < subMeshStates.Count())
            subMeshStates[s].visible = visible;
    }
    return true;
}

bool Model::SaveEntity(Stream& stream)
{
    {
        RecordWriter out(stream);
        // Type, file, name, the scale the mesh was loaded with when there is one, and only bit
        // 0x80 of the flags.
        out.U32(ENTITY_MODEL);
        out.Str(fileName);
        out.Str(name);
        out.F32(mesh ? mesh->scale : scale);
        out.U8((flags & 0x80u) ? 0x80 : 0);
    }
    // The token sits between this header and the Entity base record; LoadEntity starts at the
    // token.
    if (!WriteToken(stream, kTokenModel))
        return false;
    if (!Entity::SaveEntity(stream))
        return false;
    {
        RecordWriter out(stream);
        out.Vec3(position);
        out.F32(rotation.x);
        out.F32(rotation.y);
        out.F32(rotation.z);
        out.F32(rotation.w);
        out.F32(blendAlpha);
        out.Str(materialName);
        out.U8(shadowEnabled ? 1 : 0);
        for (int s = 0; s < subMeshStates.Count(); s++)
            out.U8(subMeshStates[s].visible);
    }
    WriteAnimations(stream);
    WriteChannels(stream);
    {
        RecordWriter out(stream);
        // A presence byte comes first, and the hooks then write the physics object's own section.
        out.U8(physicsObject ? 1 : 0);
    }
    if (physicsObject && (!gPhysicsHooks || !gPhysicsHooks->SavePhysicsObject(physicsObject, stream)))
        return false;
    RecordWriter out(stream);
    // An active byte follows. When inactive, a holder byte is written and, with a holder, only its
    // collision groups; when active, the whole ragdoll is written.
    out.U8(ragdollActive ? 1 : 0);
    if (!ragdollActive) {
        out.U8(ragdollHolder ? 1 : 0);
        if (ragdollHolder)
            return gRagdollHooks && gRagdollHooks->SaveRagdollCollisionGroups(ragdollHolder, stream);
        return true;
    }
    // An active ragdoll without a holder has no section to write.
    return ragdollHolder && gRagdollHooks && gRagdollHooks->SaveRagdoll(ragdollHolder, stream);
}

bool Model::LoadEntity(Stream& stream)
{
    if (!CheckToken(stream, kTokenModel, kTokenFailModel))
        return false;
    if (!Entity::LoadEntity(stream))
        return false;
    {
        RecordReader in(stream);
        const Vector3 p = in.Vec3();
        const float qx = in.F32(), qy = in.F32(), qz = in.F32(), qw = in.F32();
        const float alpha = in.F32();
        String material;
        in.Str(material);
        const uint8_t shadow = in.U8();
        if (!in.Ok())
            return false;
        // The quaternion is built as (w, x, y, z) from the x, y, z, w order that SaveEntity wrote.
        SetPosRot(p, Quaternion(qw, qx, qy, qz));
        blendAlpha = alpha;
        // Kept as read; a renderer would also look the material up.
        materialName = material;
        // Loading can only turn a shadow on; a saved 0 leaves the current shadow state alone.
        if (shadow)
            CreateShadowMap(1);
    }
    Array<int> listed;
    if (!ReadVisibility(stream) || !ReadAnimations(stream, listed) || !ReadChannels(stream, listed))
        return false;

    // Any existing physics object is deleted first, so a Model saved without physics ends with
    // none.
    DeletePhysicsObject();
    {
        RecordReader in(stream);
        const uint8_t hasPhysics = in.U8();
        if (!in.Ok())
            return false;
        if (hasPhysics) {
            const int32_t kind = in.I32();
            const float size = in.F32();
            if (!in.Ok())
                return false;
            // Kind and size are read ahead of the hook's section because CreatePhysicsObject needs
            // them; the hook then reads the rest.
            CreatePhysicsObject(kind, size, -1, 1);
            if (!physicsObject || !gPhysicsHooks || !gPhysicsHooks->LoadPhysicsObject(physicsObject, stream))
                return false;
        }
    }

    uint8_t active;
    {
        RecordReader in(stream);
        active = in.U8();
        if (!in.Ok())
            return false;
        if (!active) {
            const uint8_t hasHolder = in.U8();
            if (!in.Ok())
                return false;
            // With a holder, only its collision groups are loaded. Without one, the ragdoll is
            // switched off and removed.
            if (hasHolder)
                return ragdollHolder && gRagdollHooks &&
                       gRagdollHooks->LoadRagdollCollisionGroups(ragdollHolder, stream);
            EnableRagdoll(0, 6);
            RemoveRagdoll();
            return true;
        }
    }
    // A ragdoll that is already active is switched off first. Animation 0 is then set with the
    // same call EnableGibRagdoll makes.
    if (ragdollActive)
        EnableRagdoll(0, 6);
    ragdollActive = 1;
    SetAnim(0, 0, 1.0f, 0.5f, 0);
    if (!ragdollHolder || !gRagdollHooks || !gRagdollHooks->LoadRagdoll(ragdollHolder, stream))
        return false;
    // The skeleton is updated only after the ragdoll state has loaded.
    UpdateSkeleton(jointMatrices, matrix);
    return true;
}

bool Model::SaveState(Stream& stream)
{
    // The Entity's state fields, without the size field in front of them.
    uint8_t entityState[64];
    MemFile buffer;
    buffer.Attach(entityState, 0, false, static_cast<int>(sizeof(entityState)));
    Entity::SaveState(buffer);
    // The first 4 bytes the base wrote are its own size field, which is dropped here. For example,
    // a Tell of 40 gives 36 bytes, copied from offset 4.
    const int entityBytes = buffer.Tell() - 4;

    const int animations = mesh ? mesh->AnimCount() : 0;
    // The size must match what follows: the entity bytes, one byte per visibility state and 4 for
    // the animation count. Each listed animation adds its entry; for example, one named "run" adds
    // 1+4+3+1+4 = 13, while a null entry adds 1.
    int size = entityBytes + subMeshStates.Count() + 4;
    for (int i = 1; i < animations; i++) {
        Animation* a = mesh->GetAnim(i);
        size += a ? 1 + 4 + (a->name.Size() > 0 ? a->name.Size() : 0) + 1 + 4 : 1;
    }
    // 4 for the channel count, one record per channel and 1 for the ragdoll byte. An active
    // ragdoll adds 4 plus 64 bytes per joint.
    size += 4 + kChannelRecordBytes * mixer.Count() + 1;
    if (ragdollActive)
        size += 4 + kMatrixBytes * ragdollJoints.Count();

    {
        RecordWriter out(stream);
        out.U32(static_cast<uint32_t>(size));
        out.Bytes(entityState + 4, entityBytes);
        for (int s = 0; s < subMeshStates.Count(); s++)
            out.U8(subMeshStates[s].visible);
    }
    WriteAnimations(stream);
    WriteChannels(stream);
    RecordWriter out(stream);
    out.U8(ragdollActive ? 1 : 0);
    if (ragdollActive) {
        out.U32(static_cast<uint32_t>(ragdollJoints.Count()));
        for (int b = 0; b < ragdollJoints.Count(); b++)
            WriteValue(stream, ragdollJoints[b].matrix);
    }
    return true;
}

bool Model::LoadState(Stream& stream)
{
    if (!Entity::LoadState(stream))
        return false;
    Array<int> listed;
    if (!ReadVisibility(stream) || !ReadAnimations(stream, listed) || !ReadChannels(stream, listed))
        return false;
    RecordReader in(stream);
    const uint8_t active = in.U8();
    if (!in.Ok())
        return false;
    if (active) {
        // The joint count is checked at 64 bytes per joint before any matrix is read. Matrices
        // past ragdollJoints are read and discarded, so the stream stays in step with the writer.
        const uint32_t joints = in.U32();
        if (!in.Ok() || !in.Count(joints, kMatrixBytes))
            return false;
        for (uint32_t b = 0; b < joints; b++) {
            float m[16];
            for (float& f : m)
                f = in.F32();
            if (static_cast<int>(b) < ragdollJoints.Count())
                for (int i = 0; i < 16; i++)
                    ragdollJoints[static_cast<int>(b)].matrix.Data()[i] = m[i];
        }
        if (!in.Ok())
            return false;
    }
    return true;
}

bool Model::SaveSpawnParams(Stream& stream)
{
    RecordWriter out(stream);
    // A one-byte length, then that many raw bytes with no terminator; the same is done for the
    // name.
    const uint8_t fileLength = static_cast<uint8_t>(fileName.Length());
    out.U8(fileLength);
    out.Bytes(fileName.c_str(), fileLength);
    const uint8_t nameLength = static_cast<uint8_t>(name.Length());
    out.U8(nameLength);
    out.Bytes(name.c_str(), nameLength);
    out.F32(mesh ? mesh->scale : scale);
    out.U32(flags);
    out.F32(timeToDie);
    out.F32(fadeOutTime);
    out.I32(renderPass);
    out.F32(blendAlpha);
    out.Str(materialName);
    out.U8(shadowEnabled ? 1 : 0);
    return true;
}

bool Model::LoadSpawnParams(Stream& stream)
{
    // The base's result is not checked; its part of the record comes first.
    Entity::LoadSpawnParams(stream);
    RecordReader in(stream);
    const float alpha = in.F32();
    String material;
    in.Str(material);
    const uint8_t shadow = in.U8();
    // A short read here keeps the current values and still reports success.
    if (!in.Ok())
        return true;
    blendAlpha = alpha;
    materialName = material;
    if (shadow)
        CreateShadowMap(1);
    return true;
}
