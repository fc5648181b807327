/*
 * Loads, saves and prepares skinned meshes and owns the animations attached to them. Load reads
 * the skeleton, then the sub-mesh count, then each sub-mesh's name, its own data and its lists of
 * bone influences. Save writes the same fields in the same order. Init works on the loaded data:
 * it scales the vertices, fills the box, builds the inverse bind matrices, creates buffers and
 * appends "$ragdoll". LoadAnim adds keyframe animations by name, and the destructor deletes every
 * entry of the list.
 */
#include "models/AnimatedMesh.h"

#include "core/DataFile.h"
#include "core/Stream.h"
#include "core/StreamValue.h"
#include "models/KeyframeAnimation.h"
#include "models/RagdollAnimation.h"
#include "render/materials/Material.h"
#include "world/RecordReader.h"
#include "world/RecordWriter.h"

#include <cstring>
#include <strings.h>

namespace {

// Smallest stored bone: an empty name count, the matrix and the child count.
const int64_t kMinBoneBytes = 4 + 64 + 1;
// Smallest stored sub-mesh: an empty name count and the Mesh record's counts.
const int64_t kMinSubMeshBytes = 4 + 4 * 8 + 4;
// A stored influence is a 16-bit bone index followed by a 32-bit weight.
const int64_t kInfluenceBytes = 6;

} // namespace

// Every list entry is deleted, including the null fillers LoadAnim adds, which delete ignores.
AnimatedMesh::~AnimatedMesh()
{
    for (int i = 0; i < animations.Count(); i++)
        delete animations[i];
    animations.Reset(0);
    ReleaseBuffers();
}

Object* AnimatedMesh::CreateInstance()
{
    return new AnimatedMesh();
}

Animation* AnimatedMesh::GetAnim(int i) const
{
    return i >= 0 && i < animations.Count() ? animations[i] : nullptr;
}

Stream& AnimatedMesh::Load(Stream& stream)
{
    // The mesh counts as broken until the very end, so every early return below leaves it marked.
    broken = true;
    {
        RecordReader in(stream);
        if (!in.Str(name))
            return stream;
        uint16_t roots = in.U16();
        uint32_t boneCount = in.U32();
        if (!in.Ok())
            return stream;
        skeleton.rootCount = roots;
        // The count is tested as signed, so a value with the top bit set reads no bones. Count
        // rejects any count whose minimum size, kMinBoneBytes per bone, exceeds the bytes left,
        // before any space is reserved.
        if (static_cast<int32_t>(boneCount) >= 1) {
            if (!in.Count(boneCount, kMinBoneBytes))
                return stream;
            Array<Bone> bones;
            bones.Reset(static_cast<int>(boneCount));
            for (uint32_t b = 0; b < boneCount; b++) {
                Bone bone;
                in.Str(bone.name);
                float m[16];
                for (float& f : m)
                    f = in.F32();
                bone.childCount = in.I8();
                if (!in.Ok())
                    return stream;
                // The sixteen floats are copied in row-major order, with element (r, c) at r * 4 +
                // c, which matches Matrix4's layout.
                memcpy(bone.local.Data(), m, sizeof(m));
                bone.absolute = bone.local;
                bones.Push(bone);
            }
            // The new bones replace the skeleton's list only after every one of them has been read
            // cleanly.
            skeleton.bones = std::move(bones);
        }
        // This fails when the child counts do not cover the bones, which also stops the load.
        if (!skeleton.BuildParents())
            return stream;
    }

    uint32_t subCount;
    {
        RecordReader in(stream);
        subCount = in.U32();
        if (!in.Ok())
            return stream;
        // Uses the same signed test and size check as the bones, at kMinSubMeshBytes per sub-mesh.
        if (static_cast<int32_t>(subCount) >= 1 && !in.Count(subCount, kMinSubMeshBytes))
            return stream;
    }
    const int bones = skeleton.bones.Count();
    for (int32_t s = 0; s < static_cast<int32_t>(subCount); s++) {
        SkinnedSubMesh sub;
        {
            RecordReader in(stream);
            if (!in.Str(sub.name))
                return stream;
        }
        // The sub-mesh reads its own geometry between its name and its influence lists.
        if (!sub.Load(stream))
            return stream;
        RecordReader in(stream);
        uint32_t lists = in.U32();
        if (!in.Ok())
            return stream;
        if (static_cast<int32_t>(lists) >= 1) {
            // Each list takes at least its own 4-byte count, which bounds lists by the bytes left.
            if (!in.Count(lists, 4))
                return stream;
            sub.influences.Reset(static_cast<int>(lists));
            for (uint32_t v = 0; v < lists; v++) {
                Array<BoneInfluence> list;
                uint32_t k = in.U32();
                if (!in.Ok())
                    return stream;
                if (static_cast<int32_t>(k) >= 1) {
                    if (!in.Count(k, kInfluenceBytes))
                        return stream;
                    list.Reset(static_cast<int>(k));
                    for (uint32_t j = 0; j < k; j++) {
                        BoneInfluence influence;
                        influence.bone = in.U16();
                        influence.weight = in.F32();
                        // A bone index at or past the bone count would point outside
                        // skeleton.bones, so it ends the load. With no bones, any influence fails.
                        if (!in.Ok() || influence.bone >= bones)
                            return stream;
                        list.Push(influence);
                    }
                }
                // A list with no influences is still pushed, so each list keeps its position.
                sub.influences.Push(list);
            }
        }
        subMeshes.Push(sub);
    }

    // Groups with no primitives are removed back to front, so RemoveAt does not shift indices
    // still to be visited. GetGroupIndexRange then sees only the groups that remain.
    for (int s = 0; s < subMeshes.Count(); s++) {
        SkinnedSubMesh& sub = subMeshes[s];
        for (int g = sub.groups.Count() - 1; g >= 0; g--)
            if (sub.groups[g].primitiveCount == 0)
                sub.groups.RemoveAt(g);
        sub.GetGroupIndexRange();
    }
    broken = false;
    return stream;
}

Stream& AnimatedMesh::Save(Stream& stream)
{
    {
        RecordWriter out(stream);
        out.Str(name);
        out.U16(skeleton.rootCount);
        out.U32(static_cast<uint32_t>(skeleton.bones.Count()));
        for (int b = 0; b < skeleton.bones.Count(); b++) {
            const Bone& bone = skeleton.bones[b];
            out.Str(bone.name);
            // The matrix goes through WriteValue on the stream itself, not through the record
            // writer.
            WriteValue(stream, bone.local);
            out.I8(bone.childCount);
        }
        out.U32(static_cast<uint32_t>(subMeshes.Count()));
    }
    for (int s = 0; s < subMeshes.Count(); s++) {
        SkinnedSubMesh& sub = subMeshes[s];
        {
            RecordWriter out(stream);
            out.Str(sub.name);
        }
        sub.Save(stream);
        RecordWriter out(stream);
        out.U32(static_cast<uint32_t>(sub.influences.Count()));
        for (int v = 0; v < sub.influences.Count(); v++) {
            const Array<BoneInfluence>& list = sub.influences[v];
            out.U32(static_cast<uint32_t>(list.Count()));
            for (int j = 0; j < list.Count(); j++) {
                out.U16(list[j].bone);
                out.F32(list[j].weight);
            }
        }
    }
    return stream;
}

void AnimatedMesh::Init(float newScale, const char* newName)
{
    scale = newScale;
    meshName = String(newName ? newName : "");
    bounds.Reset();
    for (int s = 0; s < subMeshes.Count(); s++) {
        Array<MeshVertex>& vertices = subMeshes[s].vertices;
        // Scaling happens in place, so a second Init on the same mesh would scale the vertices
        // again. The box is grown over the scaled positions.
        for (int v = 0; v < vertices.Count(); v++) {
            vertices[v].x *= scale;
            vertices[v].y *= scale;
            vertices[v].z *= scale;
            bounds.AddPoint(Vector3(vertices[v].x, vertices[v].y, vertices[v].z));
        }
    }
    if (!bounds.min.IsValid())
        bounds.AddPoint(Vector3(0.0f, 0.0f, 0.0f));

    skeleton.BuildParents();
    skeleton.ComputeAbsolute(scale);
    // The bind pose's absolute matrices, built from an identity root, are inverted one by one. A
    // matrix with determinant exactly 0 becomes the identity.
    skeleton.inverseBind = skeleton.ComputeAbsoluteMatrices(Matrix4::Identity());
    for (int b = 0; b < skeleton.inverseBind.Count(); b++)
        skeleton.inverseBind[b] = skeleton.inverseBind[b].Inverse();

    CreateBuffers();
    // Without a renderer no sub-mesh has a material, and the pass stays 1.
    for (int s = 0; s < subMeshes.Count(); s++) {
        const Material* material = subMeshes[s].material;
        // Any sub-mesh whose first pass blends moves the whole mesh to pass 4. The passCount check
        // stops passes[0] from being read on a material that has no passes.
        if (material && material->passCount >= 1 && material->passes[0].renderState.GetBlend() != 0)
            renderPass = 4;
    }
    // "$ragdoll" takes the next free index, which is 0 only when the list was empty before.
    animations.Push(new RagdollAnimation(String("$ragdoll"), this));
}

int AnimatedMesh::FindAnim(const String& animName) const
{
    for (int i = 0; i < animations.Count(); i++) {
        const Animation* a = animations[i];
        // Names match without regard to case, so "Walk" finds "walk". Null entries are skipped.
        if (a && strcasecmp(a->name.Text(),
                            animName.Text()) == 0)
            return i;
    }
    return -1;
}

SkinnedSubMesh* AnimatedMesh::FindSubMesh(const String& subName)
{
    // Sub-mesh names must match exactly, unlike animation names.
    for (int i = 0; i < subMeshes.Count(); i++)
        if (subMeshes[i].name == subName)
            return &subMeshes[i];
    return nullptr;
}

int AnimatedMesh::LoadAnim(const String& animName, uint8_t loopFlag, int slot)
{
    // An animation already loaded is returned at its current index, whatever slot was asked for.
    const int found = FindAnim(animName);
    if (found >= 0)
        return found;
    // Slot 0 is "$ragdoll", which Models play by its index.
    if (slot == 0 || slot > kMaxAnimSlot)
        return -1;

    // For mesh "soldier" and animation "run", the path is ../Data/Models/soldier.run.ani.
    String path = String("../Data/Models/") + meshName + "." + animName + ".ani";
    Stream* stream = OpenDataFile(path.c_str(), "rb");
    if (!stream)
        return -1;
    char tag[4] = {};
    // The file must start with the four bytes "skel". The animation reads the rest of the file
    // after them.
    if (stream->Read(tag, 4) != 4 || memcmp(tag, "skel", 4) != 0) {
        delete stream;
        return -1;
    }
    KeyframeAnimation* animation = new KeyframeAnimation(animName, this);
    // The stream is closed either way, and a failed load deletes the animation, so nothing
    // half-read enters the list.
    const bool loaded = animation->Load(*stream, loopFlag, scale);
    delete stream;
    if (!loaded) {
        delete animation;
        return -1;
    }

    // A negative slot appends the animation, and the index returned is the one Push gives back.
    if (slot < 0)
        return animations.Push(animation);
    // Null entries pad the list up to the slot. Example: slot 3 with two entries pushes two nulls,
    // at indices 2 and 3.
    while (animations.Count() <= slot)
        animations.Push(nullptr);
    // An animation already in the slot moves to the end of the list, so the
    // channels and saves that refer to it still find it and it is freed with
    // the mesh.
    if (animations[slot])
        animations.Push(animations[slot]);
    animations[slot] = animation;
    return slot;
}
